/*
 * Checks that the sequencer starts and ends notes on exact samples, and that it applies locks,
 * slides, key transpose, sequencer switching and mutes. Each test builds a SeqPlayer, edits
 * liveSeq between blocks and then plays on; SeqPlayer's watch records each voice's start sample
 * (taken from its age) and each release, and the tests compare these with expected samples. At the
 * default 48 kHz and 120 BPM a sixteenth step is 6000 samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SeqPlayer.h"
#include "voice/SignalAnalysis.h"

using namespace tavi;
using tavi::test::SeqPlayer;


// With one-sample blocks: the roll's hits fall every 6000 / 4 = 1500 samples; step 1 is swung to
// 6000 + 0.1 * 6000 = 6600; step 2 moves from 12000 back by six 24ths (1500) to 10500. The gate is
// 80 % of 6000 = 4800, so step 1 ends at 11400 and step 2 at 15300; each roll hit ends a sample
// before the next, and the last one ends at 4800.
TEST (SequencerPlayback, TheWorkedExampleStartsAndEndsNotesToTheSample)
{
    SeqPlayer s;
    s.writeWorkedExample();
    s.play (16000, { 1 });

    EXPECT_EQ (s.startTimes(), (std::vector<long> { 0, 1500, 3000, 4500, 6600, 10500 }));
    std::sort (s.releases.begin(), s.releases.end());
    EXPECT_EQ (s.releases, (std::vector<long> { 1499, 2999, 4499, 4800, 11400, 15300 }));
}

TEST (SequencerPlayback, NoteStartsKeepTheirSampleAtOtherRatesTemposAndBlockSizes)
{
    struct Case
    {
        double rate, bpm;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        { 44100.0, 137.0, { 333, 1, 517 } },
        { 44100.0, 137.0, { 1207 } }, // the roll's hits fall on block edges
        { 48000.0, 120.0, { 300 } },  // every step falls on a block edge
    };

    for (const auto& c : cases)
    {
        SeqPlayer s (c.rate, 1500, c.bpm);
        s.writeWorkedExample();
        // t is the sixteenth in samples, e.g. 44100 * 60 / (137 * 4) ≈ 4828.5; 3.3 * t covers the
        // start of step 2.
        const double t = c.rate * 60.0 / (c.bpm * 4.0);
        s.play ((long) (3.3 * t), c.sizes);

        // The small epsilon keeps a product that should be an integer from flooring to the integer
        // below it.
        const auto first = [t] (double v) { return (long) std::floor (v * t + 1e-6); };
        const auto hit = [t] (int k) { return (long) (t / 4.0 * k); };
        EXPECT_EQ (s.startTimes(), (std::vector<long> { 0, hit (1), hit (2), hit (3), first (1.0 + (0.6f - 0.5f)), first (1.75) }))
            << c.rate << " Hz " << c.bpm << " BPM, blocks of " << c.sizes[0];
    }
}

TEST (SequencerPlayback, TwoTracksWithDifferentLocksSoundSideBySideWithTheirOwnSounds)
{
    SeqPlayer s;
    const float panelPan = s.raw (pid::pan);
    // Both notes last 16 steps and both spreads are locked to 0, so only the pan locks place the
    // two notes, one at each end of the range.
    s.trig (0, 0, 48, 16.0f).setLock (pid::pan, s.rangeStart (pid::pan)); // C3 hard left
    s.trig (1, 0, 61, 16.0f).setLock (pid::pan, s.rangeEnd (pid::pan));   // C#4 hard right
    for (int track : { 0, 1 })
        s.step (track, 0).setLock (pid::spread, 0.0f);
    s.play (36000);

    const auto tail = [&s] (bool right) {
        auto x = s.tail (0.05, right);
        x.resize (32768);
        return test::Spectrum (x, 48000.0);
    };
    const auto left = tail (false), right = tail (true);
    const double c3 = 130.81, cSharp4 = 277.18;
    EXPECT_GT (test::toDb (left.amplitude (c3) / left.amplitude (cSharp4)), 30.0);
    EXPECT_GT (test::toDb (right.amplitude (cSharp4) / right.amplitude (c3)), 30.0);
    // The locks shape only the voices; the panel's pan parameter is left as it was.
    EXPECT_FLOAT_EQ (s.raw (pid::pan), panelPan);
}

TEST (SequencerPlayback, ALockTrigRetunesOnlyItsOwnTracksSoundingNotesAtItsStep)
{
    SeqPlayer s;
    s.trig (2, 0, 48, 16.0f);
    s.trig (3, 0, 60, 16.0f);
    auto& locks = s.step (3, 4);
    locks.lockTrig = 1;
    locks.setLock (pid::fACutoff, 300.0f);

    // Returns the cutoff of the first recorded voice started on the track, or -1 if none has
    // started.
    const auto cutoffOfTrack = [&s] (int track) {
        for (const auto& start : s.starts)
            if (start.track == track)
                return s.voice (start.voice).params().filterA.cutoff;
        return -1.0f;
    };

    // Four 6000-sample blocks end exactly at the start of step 4, so the lock trig has not been
    // reached yet; one more sample reaches it.
    s.play (4 * 6000, { 6000 });
    const float before = cutoffOfTrack (2);
    EXPECT_NE (cutoffOfTrack (3), 300.0f);
    EXPECT_EQ (cutoffOfTrack (3), before);

    s.play (1);
    EXPECT_FLOAT_EQ (cutoffOfTrack (3), 300.0f);
    EXPECT_EQ (cutoffOfTrack (2), before);
    // A lock trig retunes sounding voices but starts no note.
    EXPECT_EQ (s.starts.size(), 2u); // nothing new started
}

TEST (SequencerPlayback, EffectLocksHoldUntilTheirTrackPlaysAgainOrTheSequencerStops)
{
    SeqPlayer s;
    const float panel = s.raw (pid::eqDrive);
    const float x = s.rangeStart (pid::eqDrive) + 0.25f * (s.rangeEnd (pid::eqDrive) - s.rangeStart (pid::eqDrive));
    const float y = s.rangeStart (pid::eqDrive) + 0.75f * (s.rangeEnd (pid::eqDrive) - s.rangeStart (pid::eqDrive));
    s.trig (2, 1, 60).setLock (pid::eqDrive, x);
    s.trig (5, 2, 64).setLock (pid::eqDrive, y); // another track takes it over
    s.trig (2, 3, 60);                           // track 2 again: not its lock any more
    s.trig (5, 4, 60);                           // track 5 again: the lock ends

    const auto driveAtStep = [&] (int step) {
        // Plays on from the current total to the middle of the given step; steps must be asked for
        // in rising order.
        s.play (step * 6000L + 3000 - s.total);
        return ProcessorTestAccess::effectParams (s.processor)[pid::eqDrive];
    };
    EXPECT_FLOAT_EQ (driveAtStep (0), panel);
    EXPECT_FLOAT_EQ (driveAtStep (1), x);
    EXPECT_FLOAT_EQ (driveAtStep (2), y);
    // Track 2's lockless trig at step 3 leaves track 5's lock in force; track 5's own lockless
    // trig at step 4 ends it.
    EXPECT_FLOAT_EQ (driveAtStep (3), y);
    EXPECT_FLOAT_EQ (driveAtStep (4), panel);

    // Copying step 1 into step 5 brings back track 2's lock, so that stopping the host can then be
    // shown to restore the panel value.
    s.step (2, 5) = s.step (2, 1);
    EXPECT_FLOAT_EQ (driveAtStep (5), x);
    s.head.playing = false;
    s.play (256);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::effectParams (s.processor)[pid::eqDrive], panel);
}

TEST (SequencerPlayback, ASlideGlidesTheLastSequencerVoiceAndStartsANoteWhenNoneSounds)
{
    SeqPlayer s;
    s.trig (0, 0, 60).slide = 1; // nothing sounds yet: a normal note
    s.trig (0, 1, 67).slide = 1;
    s.set (pid::glideTime, 100.0f);
    s.play (6000 + 100);

    ASSERT_EQ (s.synth().countActiveVoices(), 1);
    ASSERT_EQ (s.starts.size(), 2u);
    // Both starts are on one voice: the slide resets that voice's age without taking a second
    // voice.
    EXPECT_EQ (s.starts[0].voice, s.starts[1].voice);
    const auto& v = s.voice (s.starts[1].voice);
    EXPECT_EQ (v.note, 67);
    EXPECT_TRUE (v.isHeld());
    // The offset starts at -7 semitones (60 − 67) and is still between that and 0 after 100
    // samples.
    EXPECT_LT (v.glideOffset, -1.0f); // still on its way up from 60
    EXPECT_GT (v.glideOffset, -7.0f);
}

// A sliding chord: each note glides from one of its track's sounding voices, newest
// first and one voice per note; notes beyond them start voices of their own. Another
// track's voice is never taken.
TEST (SequencerPlayback, EachNoteOfASlidingChordGlidesFromAVoiceOfItsOwn)
{
    struct Case
    {
        std::vector<int> before, after;
        int gliding;
    };
    // Three notes onto three all glide; one onto three glides one and starts two fresh; three onto
    // one glides one, and the two left over are released when step 0 ends.
    const Case cases[] = {
        { { 60, 64, 67 }, { 62, 65, 69 }, 3 },
        { { 60 }, { 62, 65, 69 }, 1 },
        { { 60, 64, 67 }, { 72 }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.before.size() << " notes, then " << c.after.size());
        SeqPlayer s;
        s.set (pid::glideTime, 100.0f);
        const auto chord = [&s] (int index, const std::vector<int>& notes, float length) -> Step& {
            auto& step = s.trig (0, index, notes[0], length);
            for (size_t n = 1; n < notes.size(); ++n)
                step.notes[n] = (int8_t) notes[n];
            return step;
        };
        chord (0, c.before, 1.0f); // ends as the slide starts: a voice left over is released
        chord (1, c.after, 2.0f).slide = 1;
        s.trig (1, 1, 40, 2.0f); // another track, sounding at the slide

        s.play (6000 + 100);
        std::vector<int> notes, startedOnStep1;
        // Every track-0 start from sample 6000 on, gliding or fresh, belongs to step 1, so there
        // must be one per note of the new chord.
        for (const auto& start : s.starts)
            if (start.track == 0 && start.at >= 6000)
                startedOnStep1.push_back (start.voice);

        int gliding = 0, fresh = 0;
        for (int i = 0; i < Synth::kNumVoices; ++i)
        {
            const auto& v = s.voice (i);
            if (! v.isHeld() || v.track != 0)
                continue;
            notes.push_back (v.note);
            gliding += v.glideOffset != 0.0f ? 1 : 0;
            fresh += v.glideOffset == 0.0f ? 1 : 0;
        }
        std::sort (notes.begin(), notes.end());
        EXPECT_EQ (notes, c.after);
        EXPECT_EQ (gliding, c.gliding);
        EXPECT_EQ (fresh, (int) c.after.size() - c.gliding);
        EXPECT_EQ (startedOnStep1.size(), c.after.size());

        // Track 1's note 40 must sound on a fresh voice of its own, with no glide taken from track
        // 0.
        int otherTrack = 0;
        for (int i = 0; i < Synth::kNumVoices; ++i)
            if (const auto& v = s.voice (i); v.isActive() && v.track == 1)
                otherTrack += v.note == 40 && v.glideOffset == 0.0f ? 1 : 0;
        EXPECT_EQ (otherTrack, 1);
    }
}

TEST (SequencerPlayback, KeysTransposeStartAndStopTheSequencerWhileItsOwnClockRuns)
{
    SeqPlayer s;
    s.head.playing = false;
    s.set (pid::seqKeyFollow, 1.0f);
    s.trig (0, 0, 126);
    s.trig (0, 1, 60);

    s.play (6000);
    // With the host stopped, the sequencer's own clock runs only while a key is held.
    EXPECT_TRUE (s.starts.empty()); // no host, no PLAY, no key: silent

    s.block ({ { 0, SeqPlayer::on (64) } });
    // block() does not advance total, unlike play(), so it is advanced here.
    s.total += s.blockSize;
    s.play (7000);
    ASSERT_EQ (s.starts.size(), 2u);
    // Key 64 is four above 60, so it transposes by +4: 126 becomes 130, which is clamped to 127,
    // and 60 becomes 64.
    EXPECT_EQ (s.starts[0].note, 127); // 126 + 4, clamped
    EXPECT_EQ (s.starts[1].note, 64);
    EXPECT_EQ (s.starts[1].at - s.starts[0].at, 6000);
    EXPECT_EQ (s.processor.playSteps[0].load(), 1);

    s.block ({ { 0, SeqPlayer::off (64) } });
    s.play (256);
    // Releasing the only key stops the sequencer and clears the track's play position.
    EXPECT_EQ (s.processor.playSteps[0].load(), -1);
    EXPECT_FALSE (s.processor.sequencerRunning.load());
}

TEST (SequencerPlayback, SwitchingTheSequencerOnReleasesNotesPlayedLiveButNotItsOwn)
{
    SeqPlayer s;
    s.set (pid::seqOn, 0.0f);
    s.block ({ { 0, SeqPlayer::on (50) } });
    ASSERT_TRUE (s.voice (0).isHeld());

    s.set (pid::seqOn, 1.0f);
    s.trig (0, 0, 70, 16.0f);
    s.play (512);
    for (int i = 0; i < Synth::kNumVoices; ++i)
    {
        const auto& v = s.voice (i);
        if (v.isActive())
        {
            // The live note 50 must have been released, while the sequencer's 16-step note 70 is
            // still held.
            EXPECT_EQ (v.isHeld(), v.source == Voice::sequencer) << i;
        }
    }
}

TEST (SequencerPlayback, AMutedTrackLetsItsNoteRingAndStaysSilentUntilUnmuted)
{
    SeqPlayer s;
    s.trig (0, 0, 60, 3.0f);
    s.trig (0, 1, 62);
    s.play (3000);
    // The mute comes in the middle of step 0, so step 0's three-step note keeps sounding.
    s.processor.toggleMute (0);
    s.play (9000); // step 1 passes muted
    EXPECT_EQ (s.starts.size(), 1u);
    EXPECT_TRUE (s.voice (s.starts[0].voice).isHeld()); // the long note still sounds
    // The muted track still advances: it stands on step 1 but starts nothing there.
    EXPECT_EQ (s.processor.playSteps[0].load(), 1);

    s.processor.toggleMute (0);
    // Plays to 100 samples past the start of the second round; step 0 starts once the track is
    // unmuted.
    s.play (16 * 6000 + 100 - s.total);
    EXPECT_EQ (s.starts.size(), 2u); // the next round's step 0
}
