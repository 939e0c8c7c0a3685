// The processor's kit, pattern and mute commands. They run on the message thread
// (the timer, the editor, state restore) except swapPattern, which the audio thread
// also calls at the turn of a pattern.

#include "core/PluginProcessor.h"
#include "dsp/Thresholds.h"

#include <cmath>

using namespace tavi;

// Storing the panel's sound: the armed row takes the parameters' values, or the
// sound saved when lock mode put a step's locks on the panel.
void TaviProcessor::storePanelSoundInArmedRow()
{
    const int track = armedTrack.load();
    if (track < 0 || track >= kNumTracks)
        return;

    const bool locked = lockMode.load();
    float values[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        values[i] = locked ? lockBackup[i] : paramValuePtrs[(size_t) i]->load();

    const juce::SpinLock::ScopedLockType lock (kitLock);
    for (int i = 0; i < kNumParams; ++i)
        if (isTrackParam (i))
            kit[track][i] = values[i];
}

// Only parameters that differ are touched, so the host records no automation for
// the rest; none of these changes is a lock.
void TaviProcessor::pushRowToParams (const float* row)
{
    const bool suppressed = suppressLockWrites.exchange (true);

    for (int i = 0; i < kNumParams; ++i)
    {
        if (! isTrackParam (i) || std::abs (paramValuePtrs[(size_t) i]->load() - row[i]) <= kSameValue)
            continue;

        if (auto* param = parameters.getParameter (paramId (i)))
            param->setValueNotifyingHost (param->convertTo0to1 (row[i]));
    }

    suppressLockWrites.store (suppressed);
}

void TaviProcessor::applyKitToParams()
{
    const int track = armedTrack.load();
    if (track < 0 || track >= kNumTracks)
        return;

    float row[kNumParams];
    {
        const juce::SpinLock::ScopedLockType lock (kitLock);
        std::copy (std::begin (kit[track]), std::end (kit[track]), row);
    }

    pushRowToParams (row);
    kitPending.store (false);
}

void TaviProcessor::armTrack (int track)
{
    track = juce::jlimit (0, kNumTracks - 1, track);
    auto* seqTrackParam = parameters.getParameter (paramId (pid::seqTrack));

    if (track != armedTrack.load())
    {
        storePanelSoundInArmedRow();
        // While the rows move, the audio thread must not store a half-switched panel.
        armedTrack.store (-1);

        float row[kNumParams];
        {
            const juce::SpinLock::ScopedLockType lock (kitLock);
            std::copy (std::begin (kit[track]), std::end (kit[track]), row);
        }
        pushRowToParams (row);
        armedTrack.store (track);
    }

    seqTrackParam->setValueNotifyingHost (seqTrackParam->convertTo0to1 ((float) track));
}

void TaviProcessor::stashLivePattern()
{
    const int current = currentPattern.load();
    if (current < 0 || current >= kNumPatterns)
        return;

    if (patternSlots[(size_t) current] == nullptr)
    {
        auto slot = std::make_unique<PatternSlot>();
        const juce::SpinLock::ScopedLockType lock (seqLock);
        if (patternSlots[(size_t) current] == nullptr)
            patternSlots[(size_t) current] = std::move (slot);
    }

    storePanelSoundInArmedRow();

    const juce::SpinLock::ScopedLockType seq (seqLock);
    const juce::SpinLock::ScopedLockType kitGuard (kitLock);
    auto& slot = *patternSlots[(size_t) current];
    slot.seq = liveSeq;
    std::copy (&kit[0][0], &kit[0][0] + kNumTracks * kNumParams, &slot.kit[0][0]);
}

// Both threads: the message thread while the sequencer is stopped, the audio
// thread at the sample where track 1 comes round.
bool TaviProcessor::swapPattern (int index) noexcept
{
    const juce::SpinLock::ScopedLockType seq (seqLock);
    const juce::SpinLock::ScopedLockType kitGuard (kitLock);

    const int current = currentPattern.load();
    const bool possible = index >= 0 && index < kNumPatterns && index != current
                       && current >= 0 && current < kNumPatterns
                       && patternSlots[(size_t) index] != nullptr && patternSlots[(size_t) current] != nullptr;

    // Only the choice this swap served leaves the queue; a newer one stays.
    int served = index;
    queuedPattern.compare_exchange_strong (served, -1);

    if (! possible)
        return false;

    auto& from = *patternSlots[(size_t) current];
    auto& to = *patternSlots[(size_t) index];
    from.seq = liveSeq;
    std::copy (&kit[0][0], &kit[0][0] + kNumTracks * kNumParams, &from.kit[0][0]);
    liveSeq = to.seq;
    std::copy (&to.kit[0][0], &to.kit[0][0] + kNumTracks * kNumParams, &kit[0][0]);

    currentPattern.store (index);
    kitPending.store (true);
    return true;
}

void TaviProcessor::replacePatternSlots (PatternSlots& slots, int current)
{
    current = juce::jlimit (0, kNumPatterns - 1, current);
    bool stash = false;
    {
        const juce::SpinLock::ScopedLockType seq (seqLock);
        const juce::SpinLock::ScopedLockType kitGuard (kitLock);
        // Pointer swaps only: the old slots are freed by the caller, after the locks.
        for (int i = 0; i < kNumPatterns; ++i)
            std::swap (patternSlots[(size_t) i], slots[(size_t) i]);
        queuedPattern.store (-1);
        currentPattern.store (current);

        if (auto& slot = patternSlots[(size_t) current])
        {
            liveSeq = slot->seq;
            std::copy (&slot->kit[0][0], &slot->kit[0][0] + kNumTracks * kNumParams, &kit[0][0]);
        }
        else
        {
            stash = true;
        }
    }

    patternLoads.fetch_add (1);

    // No stored pattern to play: what is live becomes the current pattern.
    if (stash)
    {
        auto slot = std::make_unique<PatternSlot>();
        {
            const juce::SpinLock::ScopedLockType seq (seqLock);
            patternSlots[(size_t) current] = std::move (slot);
        }
        stashLivePattern();
    }
}

void TaviProcessor::startFromOnePattern()
{
    PatternSlots none;
    replacePatternSlots (none, 0);
}

void TaviProcessor::editLiveSequence (const std::function<void (SeqData&)>& edit)
{
    const juce::SpinLock::ScopedLockType lock (seqLock);
    edit (liveSeq);
}

void TaviProcessor::editKit (const std::function<void (KitImage&)>& edit)
{
    const juce::SpinLock::ScopedLockType lock (kitLock);
    edit (kit);
}

void TaviProcessor::setKitRow (int track, const float* values)
{
    track = juce::jlimit (0, kNumTracks - 1, track);
    {
        // Sequence first, as every command that needs both: a pattern switch takes
        // the same pair, so a row never lands in a pattern that is being swapped out.
        const juce::SpinLock::ScopedLockType seq (seqLock);
        const juce::SpinLock::ScopedLockType kitGuard (kitLock);
        std::copy (values, values + kNumParams, kit[track]);
    }

    if (track == armedTrack.load())
    {
        armedTrack.store (-1);
        armTrack (track); // finding no armed track, it loads the row into the panel
    }
}

bool TaviProcessor::pasteSound (int sourceTrack, int targetTrack)
{
    const int source = juce::jlimit (0, kNumTracks - 1, sourceTrack);
    const int target = juce::jlimit (0, kNumTracks - 1, targetTrack);
    if (source == target)
        return false;

    storePanelSoundInArmedRow(); // the source may be the armed track, turned since
    float row[kNumParams];
    {
        const juce::SpinLock::ScopedLockType lock (kitLock);
        std::copy (std::begin (kit[source]), std::end (kit[source]), row);
    }
    setKitRow (target, row);
    return true;
}

void TaviProcessor::selectPattern (int index)
{
    if (index < 0 || index >= kNumPatterns)
        return;

    if (index == currentPattern.load())
    {
        queuedPattern.store (-1);
        return;
    }

    if (patternSlots[(size_t) index] == nullptr)
    {
        // A new pattern starts empty but keeps the current sounds.
        auto slot = std::make_unique<PatternSlot>();
        storePanelSoundInArmedRow();
        const juce::SpinLock::ScopedLockType seq (seqLock);
        {
            const juce::SpinLock::ScopedLockType kitGuard (kitLock);
            std::copy (&kit[0][0], &kit[0][0] + kNumTracks * kNumParams, &slot->kit[0][0]);
        }
        if (patternSlots[(size_t) index] == nullptr)
            patternSlots[(size_t) index] = std::move (slot);
    }

    stashLivePattern();
    queuedPattern.store (index);

    if (! sequencerRunning.load())
    {
        swapPattern (index);
        applyKitToParams();
    }
}

void TaviProcessor::toggleMute (int track)
{
    const juce::SpinLock::ScopedLockType lock (seqLock);
    auto& on = liveSeq.tracks[juce::jlimit (0, kNumTracks - 1, track)].on;
    on = (uint8_t) (on ^ 1);
}

void TaviProcessor::panelNoteOn (int note, float)
{
    // Panel notes always play at the same velocity.
    constexpr float velocity = 0.85f;
    recordNote (note, velocity);
    const int n = note >= 0 && note <= 126 ? note : 127;
    const juce::SpinLock::ScopedLockType lock (panelNoteLock);
    panelNotes.emplace_back (n, velocity);
}

void TaviProcessor::panelNoteOff (int note)
{
    const int n = note >= 0 && note <= 126 ? note : 127;
    const juce::SpinLock::ScopedLockType lock (panelNoteLock);
    panelNotes.emplace_back (n, -1.0f);
}
