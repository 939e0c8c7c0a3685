/*
 * Tests the processor's per-track sounds and its pattern slots through SeqPlayer. Arming a track
 * loads its stored row of parameter values into the panel, and audio blocks write turned knobs
 * back into the armed row. A pattern chosen while playing waits for track 0 to come round. These
 * tests count 6000 samples per step, so sixteen steps end at 16·6000.
 */
#include <gtest/gtest.h>

#include "SeqPlayer.h"

using namespace tavi;
using tavi::test::SeqPlayer;

namespace
{
float kitValue (TaviProcessor& p, int track, int index)
{
    // kit is written by the audio thread as well, so reads take kitLock.
    const juce::SpinLock::ScopedLockType lock (p.kitLock);
    return p.kit[track][index];
}
} // namespace

TEST (Kit, ArmingTracksInTurnBringsBackEachTracksOwnSound)
{
    SeqPlayer s;
    const float volume = s.raw (pid::volume);
    const float cutoff = s.raw (pid::fACutoff);

    s.processor.armTrack (3);
    s.set (pid::fACutoff, 500.0f);
    s.set (pid::volume, -6.0f);
    // The row is filled during an audio block, not by set() itself.
    s.play (256); // the audio thread stores the turned knob in track 3's row
    EXPECT_FLOAT_EQ (kitValue (s.processor, 3, pid::fACutoff), 500.0f);

    s.processor.armTrack (1);
    EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), cutoff);
    EXPECT_FLOAT_EQ (s.raw (pid::seqTrack), 1.0f);
    // Volume is not part of a kit row, so arming track 1 leaves it at −6.
    EXPECT_FLOAT_EQ (s.raw (pid::volume), -6.0f); // the instrument's, not a track's

    s.processor.armTrack (3);
    EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), 500.0f);
    EXPECT_EQ (s.processor.armedTrack.load(), 3);
    (void) volume;
}

TEST (Kit, ArmingTheArmedTrackOnlyReassertsTheTrackParameter)
{
    SeqPlayer s;
    s.processor.armTrack (2);
    s.set (pid::fACutoff, 700.0f); // not yet stored by an audio block
    s.set (pid::seqTrack, 5.0f);
    // Re-arming the armed track loads nothing, so the unstored 700 stays and only seqTrack goes
    // back to 2.
    s.processor.armTrack (2);
    EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), 700.0f);
    EXPECT_FLOAT_EQ (s.raw (pid::seqTrack), 2.0f);

    // 99 is clamped to 7, the last of the eight tracks.
    s.processor.armTrack (99); // clamped to the last track
    EXPECT_EQ (s.processor.armedTrack.load(), 7);
}

TEST (Patterns, ChoosingWhileStoppedSwitchesAtOnceAndANewPatternKeepsTheSounds)
{
    SeqPlayer s;
    s.head.playing = false;
    s.trig (0, 0, 60);
    s.processor.armTrack (4);
    s.set (pid::fACutoff, 640.0f);

    s.processor.selectPattern (18); // B03
    EXPECT_EQ (s.processor.currentPattern.load(), 18);
    EXPECT_EQ (s.processor.queuedPattern.load(), -1);
    EXPECT_EQ (patternName (s.processor.currentPattern.load()), "B03");
    EXPECT_TRUE (s.step (0, 0).isEmpty());                              // a new pattern starts empty
    EXPECT_FLOAT_EQ (kitValue (s.processor, 4, pid::fACutoff), 640.0f); // with the current sounds
    EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), 640.0f);

    // B03's track 4 gets its own sound; A01 keeps the one it had.
    s.set (pid::fACutoff, 2000.0f);
    // A01 comes back with its step and its own 640, while B03 kept the 2000 that was live when it
    // was left.
    s.processor.selectPattern (0);
    EXPECT_EQ (s.step (0, 0).trig, 1);
    EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), 640.0f);
    s.processor.selectPattern (18);
    EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), 2000.0f);

    // 128 is past the last pattern, so the call changes nothing.
    s.processor.selectPattern (128); // beyond the last pattern: nothing
    EXPECT_EQ (s.processor.currentPattern.load(), 18);
}

TEST (Patterns, AChoiceWhilePlayingWaitsForTrackOneToComeRoundAndLandsOnThatSample)
{
    // 333 and 1000 don't divide 6000, so the switch has to land on its exact sample inside a
    // block.
    for (const int blockSize : { 333, 256, 1000 })
    {
        SeqPlayer s (48000.0, blockSize);
        s.head.playing = false;
        s.processor.armTrack (4);

        // Pattern 1: note 72 on step 0, track 0's sound with a low cutoff; track 4 brighter.
        s.processor.selectPattern (1);
        s.trig (0, 0, 72);
        {
            const juce::SpinLock::ScopedLockType lock (s.processor.kitLock);
            s.processor.kit[0][pid::fACutoff] = 250.0f;
            s.processor.kit[4][pid::fACutoff] = 3000.0f;
        }
        s.processor.applyKitToParams();
        s.processor.selectPattern (0);
        s.trig (0, 0, 48);
        s.trig (0, 8, 50);

        s.head.playing = true;
        // Stops 77 samples into step 5, then queues pattern 1 for track 0's turn at step 16.
        s.play (5 * 6000 + 77, { blockSize });
        s.processor.selectPattern (1);
        EXPECT_EQ (s.processor.queuedPattern.load(), 1);
        EXPECT_EQ (s.processor.currentPattern.load(), 0);

        s.play (16 * 6000 + 500 - s.total, { blockSize });
        EXPECT_EQ (s.processor.currentPattern.load(), 1);
        EXPECT_EQ (s.processor.queuedPattern.load(), -1);

        ASSERT_EQ (s.starts.size(), 3u) << blockSize;
        EXPECT_EQ (s.starts[1].note, 50);
        EXPECT_EQ (s.starts[2].note, 72);
        // The third start is pattern 1's note 72, on sample 16·6000, playing track 0's row with
        // cutoff 250.
        EXPECT_EQ (s.starts[2].at, 16 * 6000) << blockSize;
        EXPECT_FLOAT_EQ (s.voice (s.starts[2].voice).params().filterA.cutoff, 250.0f);

        // The panel follows on the next timer tick: pattern 1's track 4.
        EXPECT_TRUE (s.processor.kitPending.load());
        s.processor.timerCallback();
        EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), 3000.0f);
        EXPECT_FALSE (s.processor.kitPending.load());
    }
}

TEST (Patterns, ChoosingTheCurrentPatternCancelsTheQueuedOne)
{
    SeqPlayer s;
    s.trig (0, 0, 60);
    s.play (1000);
    s.processor.selectPattern (5);
    EXPECT_EQ (s.processor.queuedPattern.load(), 5);
    s.processor.selectPattern (0);
    EXPECT_EQ (s.processor.queuedPattern.load(), -1);
    s.play (17 * 6000);
    EXPECT_EQ (s.processor.currentPattern.load(), 0);
}

TEST (Patterns, TheTurnFollowsTrackOnesLengthWhateverTheOtherTracksDo)
{
    SeqPlayer s (48000.0, 512);
    s.processor.liveSeq.tracks[0].length = 12;
    s.processor.liveSeq.tracks[1].length = 16;
    s.trig (1, 0, 60);
    s.play (13 * 6000);
    s.processor.selectPattern (3);
    // Track 0 has length 12, so it turns at steps 12 and 24; track 1's turn at step 16 must not
    // switch.
    s.play (17 * 6000 - s.total); // past track 1's turn at step 16
    EXPECT_EQ (s.processor.queuedPattern.load(), 3);
    EXPECT_EQ (s.processor.currentPattern.load(), 0);
    s.play (24 * 6000 - 10 - s.total);
    EXPECT_EQ (s.processor.currentPattern.load(), 0);
    // Ten samples before step 24 nothing has switched; these 20 cross it.
    s.play (20); // track 0 comes round the second time at step 24
    EXPECT_EQ (s.processor.currentPattern.load(), 3);
}

TEST (Patterns, StashingCopiesTheLivePatternAndTheArmedSoundIntoItsSlot)
{
    SeqPlayer s;
    s.trig (3, 7, 65);
    s.set (pid::fACutoff, 900.0f);
    s.processor.stashLivePattern();

    const auto& slot = *s.processor.patternSlots[0];
    EXPECT_EQ (slot.seq.tracks[3].steps[7].trig, 1);
    // Row 0 holds the knob turned while track 0 was armed; slot 1 stays empty.
    EXPECT_FLOAT_EQ (slot.kit[0][pid::fACutoff], 900.0f);
    EXPECT_EQ (s.processor.patternSlots[1], nullptr);
}
