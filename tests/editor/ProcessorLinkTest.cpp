// The panel's seam to the processor: gestures a host can record, sequence edits
// under the lock, kit rows moved in the lock order, and one display snapshot per
// tick. The race test is meant for the ThreadSanitizer build, where any race fails.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "OfflineRender.h"
#include "PlayingThread.h"
#include "core/PluginProcessor.h"
#include "editor/ProcessorLink.h"

using namespace tavi;

namespace
{
// What a host hears of one parameter: gestures and values, in order.
struct HostEar : juce::AudioProcessorParameter::Listener
{
    // Each callback is recorded in the order it arrives, so the test can compare the exact
    // sequence of gestures and values.
    std::vector<juce::String> heard;
    void parameterValueChanged (int, float) override { heard.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { heard.push_back (starting ? "begin" : "end"); }
};
} // namespace

TEST (PanelLink, AKnobMoveReachesTheHostAsOneGesture)
{
    TaviProcessor p;
    ProcessorLink link (p);
    HostEar ear;
    // The listener is attached to the parameter object the link hands out, so it hears exactly
    // what a host would hear.
    link.parameter (pid::fACutoff)->addListener (&ear);

    link.beginGesture (pid::fACutoff);
    link.setParam (pid::fACutoff, 900.0f);
    link.setParam (pid::fACutoff, 1200.0f);
    link.endGesture (pid::fACutoff);
    link.setParamAsGesture (pid::fACutoff, 640.0f);
    link.parameter (pid::fACutoff)->removeListener (&ear);

    // The explicit begin and end wrap both setParam calls in a single gesture, while
    // setParamAsGesture produces its own begin, value and end.
    EXPECT_EQ (ear.heard, (std::vector<juce::String> { "begin", "value", "value", "end", "begin", "value", "end" }));
    EXPECT_NEAR (link.paramValue (pid::fACutoff), 640.0f, 1.0f);
    // Out-of-range indices are rejected: kNumParams gives nullptr and -1 reads as 0.
    EXPECT_EQ (link.parameter (kNumParams), nullptr);
    EXPECT_EQ (link.paramValue (-1), 0.0f);
}

TEST (PanelLink, StepsAreEditedInPlaceAndATryReadGivesUpWhileTheLockIsHeld)
{
    TaviProcessor p;
    ProcessorLink link (p);
    link.editSequence ([] (SeqData& seq) { seq.tracks[2].steps[5].trig = 1; });
    EXPECT_EQ (link.step (2, 5).trig, 1);
    // A step index of 500 lies past kNumSteps and is clamped to the last step.
    EXPECT_EQ (link.step (2, 500).trig, link.step (2, kNumSteps - 1).trig); // clamped

    bool read = false;
    {
        // Holding seqLock here stands in for the audio thread holding it. tryReadSequence must
        // then return false without calling the reader.
        const juce::SpinLock::ScopedLockType audioHoldsIt (p.seqLock);
        EXPECT_FALSE (link.tryReadSequence ([&read] (const SeqData&) { read = true; }));
    }
    EXPECT_FALSE (read);
    EXPECT_TRUE (link.tryReadSequence ([&read] (const SeqData& seq) { read = seq.tracks[2].steps[5].trig == 1; }));
    EXPECT_TRUE (read);
}

TEST (PanelLink, PastingASoundCopiesTheWholeRowAndTheArmedTrackShowsIt)
{
    TaviProcessor p;
    ProcessorLink link (p);
    link.armTrack (1);
    link.setParamAsGesture (pid::fACutoff, 700.0f);
    link.armTrack (4);
    link.setParamAsGesture (pid::fACutoff, 3100.0f);
    link.armTrack (2);

    const auto before = link.kitRow (4);
    // Pasting onto a track that is not armed copies its row, but the panel's value, which follows
    // the armed track, stays as it was.
    EXPECT_TRUE (link.pasteSound (1, 4)); // onto a track that is not armed: only its row
    EXPECT_EQ (link.kitRow (4)[pid::fACutoff], link.kitRow (1)[pid::fACutoff]);
    EXPECT_NE (link.paramValue (pid::fACutoff), link.kitRow (1)[pid::fACutoff]);

    // Pasting onto the armed track (2) updates the panel's value to the source row's 700 at once.
    EXPECT_TRUE (link.pasteSound (1, 2)); // onto the armed track: the panel follows at once
    EXPECT_NEAR (link.paramValue (pid::fACutoff), 700.0f, 1.0f);
    EXPECT_EQ (link.display().armedTrack, 2);

    // setKitRow puts back the row saved before the paste, and memcmp checks every float bit for
    // bit.
    link.setKitRow (4, before); // an undo puts the exact row back
    const auto after = link.kitRow (4);
    EXPECT_EQ (std::memcmp (after.data(), before.data(), sizeof (float) * kNumParams), 0);
    // Pasting a track onto itself is refused.
    EXPECT_FALSE (link.pasteSound (3, 3));
}

TEST (PanelLink, ThePanelReadsTheDisplayAndEditsStepsWhileTheAudioThreadPlays)
{
    TaviProcessor p;
    ProcessorLink link (p);
    // At 300 bpm the steps advance quickly, so the playhead is seen moving within the test's few
    // hundred ticks.
    render::SimulatedPlayHead head;
    head.bpm = 300.0;
    p.setPlayHead (&head);
    // No inputs, two outputs, 48 kHz and 128-sample blocks, all set up before the audio thread
    // starts.
    p.setPlayConfigDetails (0, 2, 48000.0, 128);
    p.prepareToPlay (48000.0, 128);
    link.setParamAsGesture (pid::seqOn, 1.0f);
    link.editSequence ([] (SeqData& seq) {
        // Even steps 0 to 14 of track 0 get trigs, with notes rising from 48 to 62.
        for (int i = 0; i < 16; i += 2)
        {
            seq.tracks[0].steps[i].trig = 1;
            seq.tracks[0].steps[i].notes[0] = (int8_t) (48 + i);
        }
    });
    link.setInternalPlay (true);

    // From here until stop(), process blocks run on another thread, concurrently with the panel
    // calls in the loop below.
    test::PlayingThread audio (p, 128);

    int changes = 0, dotsRead = 0;
    bool sawPlayhead = false, sawVoices = false;
    auto last = link.display();
    // The loop runs at least 600 ticks and keeps going until the audio thread has done 300 blocks,
    // so both threads overlap for long enough.
    for (int tick = 0; tick < 600 || audio.blocks() < 300; ++tick)
    {
        const auto now = link.display();
        // A tick counts as a change when the display snapshot differs from the previous one.
        changes += now == last ? 0 : 1;
        sawPlayhead = sawPlayhead || (now.sequencerRunning && now.playSteps[0] >= 0);
        sawVoices = sawVoices || now.activeVoices > 0;
        last = now;

        dotsRead += link.tryReadSequence ([] (const SeqData& seq) { (void) seq.tracks[0].length; }) ? 1 : 0;
        // A trig on track 1 is toggled on every tick through the locked edit, while the audio
        // thread reads the same sequence.
        link.editSequence ([tick] (SeqData& seq) { seq.tracks[1].steps[tick % 16].trig ^= 1; });
        if (tick % 10 == 0)
            link.setParamAsGesture (pid::fACutoff, 300.0f + (float) (tick % 50) * 60.0f);
        if (tick % 25 == 0)
            link.panelNoteOn (60 + tick % 12);
        if (tick % 25 == 12)
            link.panelNoteOff (60 + (tick - 12) % 12);
        if (tick % 40 == 0)
            link.pasteSound (0, 3);
        std::this_thread::yield();
    }
    // The audio thread is stopped before the play head is cleared, so no block can run while the
    // pointer is being changed; clearing it also means p no longer points at head when head goes
    // out of scope.
    audio.stop();
    p.setPlayHead (nullptr);

    EXPECT_TRUE (sawPlayhead);
    EXPECT_TRUE (sawVoices);
    EXPECT_GT (changes, 0);
    EXPECT_GT (dotsRead, 0);
}
