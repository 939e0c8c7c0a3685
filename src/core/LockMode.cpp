// Parameter locks written through the ordinary parameters. While lock mode holds a
// step, the panel shows that step's sound and each knob turned becomes a lock on
// it, while the instrument keeps playing the sound saved in lockBackup. In live
// recording with the sequencer running, knob moves are also written as locks onto
// the step the armed track is playing.
//
// enterLockMode, leaveLockMode and removeLock run on the message thread;
// parameterChanged runs on whichever thread moved the parameter (the audio thread
// for host automation) and only takes seqLock for the short step update.

#include "core/PluginProcessor.h"
#include "persistence/PresetManager.h"
#include "dsp/Thresholds.h"

#include <cmath>

using namespace tavi;

// The track whose step is held: the seqTrack of the sound that keeps playing.
int TaviProcessor::heldTrack() const noexcept
{
    const float value = lockMode.load() ? lockBackup[pid::seqTrack] : paramValuePtrs[pid::seqTrack]->load();
    return juce::jlimit (0, kNumTracks - 1, (int) value);
}

void TaviProcessor::enterLockMode (int step)
{
    if (lockStep.load() >= 0)
        leaveLockMode();

    {
        const juce::SpinLock::ScopedLockType lock (lockBackupLock);
        for (int i = 0; i < kNumParams; ++i)
            lockBackup[i] = paramValuePtrs[(size_t) i]->load();
    }
    lockMode.store (true);
    lockStep.store (juce::jlimit (0, kNumSteps - 1, step));

    Step held;
    {
        const juce::SpinLock::ScopedLockType lock (seqLock);
        held = liveSeq.tracks[heldTrack()].steps[lockStep.load()];
    }

    // Each change comes back through parameterChanged and rewrites its own lock
    // with the parameter's (perhaps quantised) value.
    for (int l = 0; l < juce::jlimit (0, kMaxLocks, (int) held.lockCount); ++l)
    {
        const int p = held.lockParam[l];
        if (p < 0 || p >= kNumParams || ! std::isfinite (held.lockValue[l]))
            continue;
        if (auto* param = parameters.getParameter (paramId (p)))
            param->setValueNotifyingHost (param->convertTo0to1 (held.lockValue[l]));
    }
}

void TaviProcessor::leaveLockMode()
{
    if (lockStep.load() < 0)
        return;

    lockStep.store (-1);
    suppressLockWrites.store (true);
    for (int i = 0; i < kNumParams; ++i)
    {
        if (std::abs (paramValuePtrs[(size_t) i]->load() - lockBackup[i]) <= kSameValue)
            continue;
        if (auto* param = parameters.getParameter (paramId (i)))
            param->setValueNotifyingHost (param->convertTo0to1 (lockBackup[i]));
    }
    suppressLockWrites.store (false);
    lockMode.store (false);
}

void TaviProcessor::removeLock (int step, int paramIndex)
{
    if (step < 0 || step >= kNumSteps)
        return;

    {
        const juce::SpinLock::ScopedLockType lock (seqLock);
        liveSeq.tracks[heldTrack()].steps[step].removeLock (paramIndex);
    }

    // The held step shows the sound again where its lock was.
    if (step == lockStep.load() && paramIndex >= 0 && paramIndex < kNumParams)
    {
        if (auto* param = parameters.getParameter (paramId (paramIndex)))
        {
            suppressLockWrites.store (true);
            param->setValueNotifyingHost (param->convertTo0to1 (lockBackup[paramIndex]));
            suppressLockWrites.store (false);
        }
    }
}

void TaviProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (suppressLockWrites.load() || PresetManager::isWritingPreset())
        return;

    const int index = paramIndex (parameterID);
    if (index < 0 || index > kLastLockableParam)
        return;

    int step = lockStep.load();
    if (step < 0)
    {
        if (recordMode.load() != RecordMode::live || ! sequencerRunning.load())
            return;
        step = armedPlayStep.load();
        if (step < 0 || step >= kNumSteps)
            return;
    }

    const int track = heldTrack();
    const juce::SpinLock::ScopedLockType lock (seqLock);
    auto& target = liveSeq.tracks[track].steps[step];
    target.setLock (index, newValue);
    if (target.trig == 0 && target.lockTrig == 0)
        target.lockTrig = 1; // a lock on an empty step makes it a lock trig
}
