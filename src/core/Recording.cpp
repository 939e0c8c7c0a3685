// Live and step recording: a played note written into the armed track. Live mode
// puts it on the nearest step of the running pattern, step mode on the step under
// the cursor, which then moves on.
//
// Runs on the audio thread for MIDI notes and on the message thread for the
// panel's; both hold seqLock only for the one step update.

#include "core/PluginProcessor.h"

#include <cmath>

using namespace tavi;

void TaviProcessor::recordNote (int note, float velocity) noexcept
{
    recordNoteAt (note, velocity, 0);
}

void TaviProcessor::recordNoteAt (int note, float velocity, int samplesBeforeEnd) noexcept
{
    const auto mode = recordMode.load();
    if (mode == RecordMode::grid || (mode == RecordMode::live && ! sequencerRunning.load()))
        return;

    const int t = juce::jlimit (0, kNumTracks - 1, recordTrack.load());
    const int n = juce::jlimit (0, 127, note - recordTranspose.load());
    // A hair above the product, so a MIDI velocity divided by 127 comes back whole.
    const float v = velocity >= 0.0f ? std::min (velocity, 1.0f) : 0.0f;
    const int vel = juce::jlimit (1, 127, (int) (v * 127.0f + 1.0e-3f));

    const juce::SpinLock::ScopedLockType lock (seqLock);
    auto& track = liveSeq.tracks[t];
    const int length = track.playedLength();

    int s = 0;
    if (mode == RecordMode::live)
    {
        double p = recordPosition.load();
        // Only the audio thread passes a distance: the clock below is its own.
        if (samplesBeforeEnd > 0 && sequencer.getSampleRate() > 0.0f && std::isfinite (lastClock.bpm))
            p -= samplesBeforeEnd * lastClock.bpm * stepsPerBeat (track.scale) / 60.0 / sequencer.getSampleRate();
        p = std::isfinite (p) ? std::fmod (p, (double) length) : 0.0;
        // Halves round up; the allowance, far below a sample, absorbs the clock's rounding.
        s = (int) std::floor (p + 0.5 + 1.0e-6);
    }
    else
    {
        s = stepCursor.load();
    }
    s = ((s % length) + length) % length;

    auto& step = track.steps[s];
    if (step.trig == 1)
    {
        for (auto& slot : step.notes)
        {
            if (slot < 0 || slot == n)
            {
                slot = (int8_t) n;
                break;
            }
        }
    }
    else
    {
        step.trig = 1;
        step.notes[0] = (int8_t) n;
        std::fill (std::begin (step.notes) + 1, std::end (step.notes), (int8_t) -1);
    }
    step.velocity = (uint8_t) vel;

    if (mode == RecordMode::step)
        stepCursor.store ((s + 1) % length);
}
