/*
 * Checks the step sequencer's event timing and rules through Harness, which calls process block by
 * block and stores each returned event at its absolute sample. With followHost set, the harness
 * acts as a host clock whose beat position is startPpq plus the elapsed samples converted at the
 * tempo; otherwise the sequencer runs on its own clock. At 48 kHz and 120 BPM a step at the
 * default scale lasts 6000 samples, and most expected times are built from that. The cases cover
 * swing, micro timing, retrig hits and gates, polymeter, round conditions, chance, muting,
 * velocity, chords, lock-only trigs, stopping, host locating, zero tempo and event caps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sequencer/Sequencer.h"

using namespace tavi;

namespace
{

// Runs the sequencer block by block and keeps every event at its absolute sample.
struct Harness
{
    // One output event and the absolute sample it lands on, the block's start plus its offset.
    struct Timed
    {
        long at;
        SeqEvent e;
    };

    // Sequencing and play are both on from the start, so the first block already advances steps.
    explicit Harness (double sampleRate = 48000.0, double tempo = 120.0) : rate (sampleRate)
    {
        sequencer.prepare (sampleRate);
        settings.on = true;
        settings.play = true;
        clock.bpm = tempo;
    }

    // Blocks cycle through the given sizes until `samples` are done.
    void run (long samples, std::vector<int> sizes = { 256 })
    {
        for (size_t b = 0; samples > 0; ++b)
        {
            const int n = (int) std::min<long> (samples, sizes[b % sizes.size()]);
            block (n);
            samples -= n;
        }
    }

    int block (int n)
    {
        if (followHost)
        {
            clock.playing = true;
            // Elapsed samples become beats: at 48000 Hz and 120 BPM, 24000 samples add one beat to
            // startPpq.
            clock.ppq = startPpq + (double) total / rate * clock.bpm / 60.0;
        }
        SeqEvent out[Sequencer::kMaxEvents];
        const int count = sequencer.process (seq, settings, clock, n, out);
        for (int i = 0; i < count; ++i)
        {
            // Every event must fall inside its block; max(n, 1) lets a zero-length block keep
            // offset 0.
            EXPECT_GE (out[i].offset, 0);
            EXPECT_LT (out[i].offset, std::max (n, 1));
            events.push_back ({ total + out[i].offset, out[i] });
        }
        total += n;
        return count;
    }

    // Times of note ons or offs, sorted; track -2 takes every track, and events with note -1,
    // which lock-only trigs send, are left out.
    std::vector<long> times (bool on, int track = -2) const
    {
        std::vector<long> result;
        for (const auto& t : events)
            if (t.e.on == on && t.e.note >= 0 && (track == -2 || t.e.track == track))
                result.push_back (t.at);
        std::sort (result.begin(), result.end()); // events come in discovery order
        return result;
    }

    Step& step (int track, int index) { return seq.tracks[track].steps[index]; }

    // Samples per step: 48000 × 60 / (120 × 4) = 6000 at the default scale, whose four steps a
    // beat the expected times bear out.
    double samplesPerStep (int scale = 1) const { return rate * 60.0 / (clock.bpm * stepsPerBeat (scale)); }

    double rate;
    bool followHost = false;
    double startPpq = 0.0;
    long total = 0;
    Sequencer sequencer;
    SeqData seq;
    SeqSettings settings;
    HostClock clock;
    std::vector<Timed> events;
};

// Step 0: a 1/4 retrig of four hits; step 1: swung; step 2: six 24ths early.
void writeTimingPattern (Harness& h)
{
    h.settings.swing = 0.6f;
    h.settings.gate = 0.8f;
    auto& roll = h.step (0, 0);
    roll.trig = 1;
    roll.retrigRate = 4;
    roll.retrigHits = 4;
    h.step (0, 1).trig = 1;
    h.step (0, 2).trig = 1;
    h.step (0, 2).micro = -6;
}

} // namespace

TEST (Sequencer, TheWorkedExamplePlaysToTheSampleAt48kHzAnd120Bpm)
{
    // Block sizes of 256, 300, 1 and 4096 must all give the same sample-exact times.
    for (const auto& sizes : { std::vector<int> { 256 }, { 300 }, { 1 }, { 4096 } })
    {
        Harness h;
        writeTimingPattern (h);
        h.run (16000, sizes);

        // Step 0's four hits start every 1500 samples, each ending one sample before the next and
        // the last at the 0.8 gate, 4800; step 1 swings 0.1 step to 6600, ending 11400; step 2
        // moves 6/24 = 0.25 step early, from 12000 to 10500, ending 15300.
        EXPECT_EQ (h.times (true), (std::vector<long> { 0, 1500, 3000, 4500, 6600, 10500 })) << sizes[0];
        EXPECT_EQ (h.times (false), (std::vector<long> { 1499, 2999, 4499, 4800, 11400, 15300 })) << sizes[0];
    }
}

TEST (Sequencer, EventTimesDoNotDependOnBlockSizesOrTheClock)
{
    struct Case
    {
        double rate, bpm;
        std::vector<int> sizes;
        bool host;
    };
    const Case cases[] = {
        { 44100.0, 137.0, { 333 }, false },
        { 44100.0, 137.0, { 1, 999, 64, 4801 }, true },
        { 48000.0, 120.0, { 300 }, true }, // steps land exactly on block edges
        { 96000.0, 90.0, { 17, 512 }, true },
    };

    for (const auto& c : cases)
    {
        Harness h (c.rate, c.bpm);
        h.followHost = c.host;
        writeTimingPattern (h);
        const double t = h.samplesPerStep();
        // 3.3 steps cover step 2 and its note-off, which lands near 1.75 + 0.8 = 2.55 steps.
        h.run ((long) (3.3 * t), c.sizes);

        // Each step's first sample, then its hits, from the stated timing rules.
        const auto first = [t] (double v) { return (long) std::floor (v * t + 1e-6); };
        // Swing 0.6 delays step 1 by 0.1 step and six 24ths pull step 2 a quarter step early; the
        // added 1e-6 stops floating error from pushing floor a whole sample low.
        const long f0 = 0, f1 = first (1.0 + (0.6f - 0.5f)), f2 = first (2.0 - 0.25);
        const double interval = t / 4.0;
        const long gate = (long) (0.8f * 1.0 * t);
        std::vector<long> ons, offs;
        for (int k = 0; k < 4; ++k)
        {
            ons.push_back (f0 + (long) (interval * k));
            // Each of the first three hits ends the sample before the next begins; the fourth ends
            // at the step's gate.
            offs.push_back (k < 3 ? f0 + (long) (interval * k) + (long) interval - 1 : f0 + gate);
        }
        ons.insert (ons.end(), { f1, f2 });
        offs.insert (offs.end(), { f1 + gate, f2 + gate });

        EXPECT_EQ (h.times (true), ons) << c.rate << " Hz, " << c.bpm << " BPM, host " << c.host;
        EXPECT_EQ (h.times (false), offs) << c.rate << " Hz, " << c.bpm << " BPM, host " << c.host;
    }
}

TEST (Sequencer, SwingMovesOnlyOddSteps)
{
    // Swing s moves step 1 by s - 0.5 steps: 0.6 gives 6600 and 0.75 gives 7500, while the even
    // step 2 stays at 12000.
    const std::pair<float, long> cases[] = { { 0.5f, 6000 }, { 0.6f, 6600 }, { 0.75f, 7500 } };
    for (const auto& [swing, expected] : cases)
    {
        Harness h;
        h.settings.swing = swing;
        h.step (0, 1).trig = 1;
        h.step (0, 2).trig = 1;
        h.run (13000);
        EXPECT_EQ (h.times (true), (std::vector<long> { expected, 12000 })) << swing;
    }
}

TEST (Sequencer, AnEarlyFirstStepFiresAtTheEndOfThePreviousRound)
{
    Harness h;
    h.followHost = true;
    h.startPpq = 3.5; // step 14 of a sixteen-step bar
    h.step (0, 0).trig = 1;
    h.step (0, 0).micro = -6;
    // From beat 3.5 the bar wraps after two steps, at 12000; step 0, a quarter step early, fires
    // at 1.75 steps, 10500, still inside the old round.
    h.run (12000);

    ASSERT_EQ (h.events.size(), 1u); // its note-off is still to come
    EXPECT_EQ (h.events[0].e.step, 0);
    EXPECT_EQ (h.events[0].at, (long) (1.75 * 6000));
}

TEST (Sequencer, TracksOfSixteenAndTwelveStepsMeetAgainAfterFortyEight)
{
    Harness h;
    h.seq.tracks[1].length = 12;
    h.step (0, 0).trig = 1;
    h.step (1, 0).trig = 1;
    // 49 steps are run so the shared start at step 48, the least common multiple of 16 and 12, is
    // included.
    h.run (49 * 6000);

    EXPECT_EQ (h.times (true, 0), (std::vector<long> { 0, 16 * 6000, 32 * 6000, 48 * 6000 }));
    EXPECT_EQ (h.times (true, 1), (std::vector<long> { 0, 12 * 6000, 24 * 6000, 36 * 6000, 48 * 6000 }));
}

TEST (Sequencer, ConditionsPlayTheAthOfEveryBRoundsCountingModulo128)
{
    struct Case
    {
        int a, b;
    };
    for (const auto& c : { Case { 1, 3 }, Case { 3, 3 }, Case { 0, 3 }, Case { 2, 4 }, Case { 5, 0 } })
    {
        Harness h;
        h.seq.tracks[0].length = 1; // one round per step
        auto& step = h.step (0, 0);
        step.trig = 1;
        // The condition packs a into the high four bits and b into the low four.
        step.condition = (uint8_t) (c.a << 4 | c.b);
        const int rounds = 200;
        // Stops 100 samples short of round 200 so its start is not counted.
        h.run (rounds * 6000L - 100);

        std::vector<long> expected;
        for (int round = 0; round < rounds; ++round)
            if (c.b == 0 || (round % 128) % c.b == (c.b + c.a - 1) % c.b)
                expected.push_back (round * 6000L);
        EXPECT_EQ (h.times (true), expected) << c.a << ":" << c.b;
    }
}

TEST (Sequencer, ChanceZeroNeverPlaysButCountsItsRounds)
{
    Harness h;
    h.seq.tracks[0].length = 1;
    h.step (0, 0).trig = 1;
    h.step (0, 0).chance = 0;
    h.run (10 * 6000 - 100);

    EXPECT_TRUE (h.events.empty());
    // Ten rounds are counted although none played.
    EXPECT_EQ (h.sequencer.roundCounter (0, 0), 10);
}

TEST (Sequencer, AMutedTrackMovesOnButFreezesItsConditionCycle)
{
    Harness h;
    h.seq.tracks[0].length = 1;
    h.step (0, 0).trig = 1;
    h.step (0, 0).condition = 1 << 4 | 3; // rounds 0, 3, 6, ...
    h.run (2 * 6000);                     // rounds 0 and 1; 0 plays
    h.seq.tracks[0].on = 0;
    h.run (5 * 6000);
    // A one-step track shows step 0 while muted, and its round count stays at the 2 reached before
    // muting.
    EXPECT_EQ (h.sequencer.currentStep (0), 0);
    EXPECT_EQ (h.sequencer.roundCounter (0, 0), 2);
    h.seq.tracks[0].on = 1;
    h.run (4 * 6000); // rounds 2, 3 (plays), 4, 5

    // Unmuting resumes round 2 at 7 × 6000, so round 3 plays at 8 × 6000.
    EXPECT_EQ (h.times (true), (std::vector<long> { 0, 8 * 6000 }));
}

TEST (Sequencer, VelocityFollowsAccentAndRetrigDecay)
{
    struct Case
    {
        uint8_t velocity, accent, rate, hits;
        int8_t decay;
        std::vector<float> gains;
    };
    // Accent lifts velocity 1 to full; a decay of -6 roughly halves each later hit; a positive
    // decay cannot rise above 1.
    const Case cases[] = {
        { 1, 1, 0, 0, 0, { 1.0f } },
        { 127, 0, 4, 4, -6, { 1.0f, 0.501f, 0.251f, 0.126f } },
        { 127, 0, 4, 3, 6, { 1.0f, 1.0f, 1.0f } },
        { 127, 0, 4, 0, 0, { 1.0f } },        // no hits set: one hit
        { 127, 0, 40, 2, 0, { 1.0f, 1.0f } }, // a rate above 8 acts as 1/16
    };

    for (const auto& c : cases)
    {
        Harness h;
        auto& step = h.step (0, 0);
        step.trig = 1;
        step.velocity = c.velocity;
        step.accent = c.accent;
        step.retrigRate = c.rate;
        step.retrigHits = c.hits;
        step.retrigDecay = c.decay;
        h.run (6000);

        std::vector<float> gains;
        for (const auto& t : h.events)
            if (t.e.on)
                gains.push_back (t.e.velocity);
        ASSERT_EQ (gains.size(), c.gains.size());
        for (size_t i = 0; i < gains.size(); ++i)
            EXPECT_NEAR (gains[i], c.gains[i], 0.001f);
        if (c.rate == 40)
        {
            // Rate 40 acting as 1/16 puts the second hit 6000 / 16 = 375 samples in.
            EXPECT_EQ (h.times (true)[1], 375);
        }
    }
}

TEST (Sequencer, ChordsTransposeAndClampToTheMidiRange)
{
    Harness h;
    h.settings.transpose = 4;
    auto& step = h.step (0, 0);
    step.trig = 1;
    step.notes[0] = 60;
    step.notes[1] = -1; // an empty slot may sit between notes
    step.notes[2] = 126;
    step.notes[3] = 0;
    h.run (6000);

    std::vector<int> notes;
    for (const auto& t : h.events)
        if (t.e.on)
            notes.push_back (t.e.note);
    // Transposed by 4: 60 gives 64, 126 gives 130 clamped to 127, 0 gives 4, and the -1 slot sends
    // nothing.
    EXPECT_EQ (notes, (std::vector<int> { 64, 127, 4 }));
}

TEST (Sequencer, LockTrigsFireOnlyWithLocks)
{
    Harness h;
    h.step (0, 0).lockTrig = 1;
    h.step (0, 1).lockTrig = 1;
    h.step (0, 1).setLock (pid::fACutoff, 500.0f);
    h.run (7000);

    // Step 0 is a lock trig with no locks and sends nothing; step 1 sends a single on event with
    // note -1 and no note-off.
    ASSERT_EQ (h.events.size(), 1u);
    EXPECT_EQ (h.events[0].at, 6000);
    EXPECT_EQ (h.events[0].e.note, -1);
    EXPECT_EQ (h.events[0].e.step, 1);
    EXPECT_TRUE (h.events[0].e.on);
}

TEST (Sequencer, StoppingDeliversPendingNoteOffsAtOnceAndDropsPendingNoteOns)
{
    Harness h;
    auto& roll = h.step (0, 0);
    roll.trig = 1;
    roll.retrigRate = 4;
    roll.retrigHits = 4;
    h.run (2000); // the first hit has ended, the second is sounding

    h.settings.play = false;
    const auto before = h.events.size();
    // At 2000 samples hit 2, which began at 1500, is sounding and hits 3 and 4 wait; stopping
    // sends all three offs at the block start and none of the waiting ons.
    EXPECT_EQ (h.block (256), 3); // the offs of hits 2, 3 and 4; their ons are dropped
    for (auto i = before; i < h.events.size(); ++i)
    {
        EXPECT_FALSE (h.events[i].e.on);
        EXPECT_EQ (h.events[i].at, 2000);
    }
    EXPECT_EQ (h.sequencer.pendingCount(), 0);
    // A current step of -1 marks the track as stopped.
    EXPECT_EQ (h.sequencer.currentStep (0), -1);

    // Starting again on the own clock begins at step 0.
    h.settings.play = true;
    h.block (256);
    EXPECT_EQ (h.events.back().e.step, 0);
    // Play restarts at the start of the next block, sample 2256.
    EXPECT_EQ (h.events.back().at, 2256);
}

TEST (Sequencer, TheHostPositionPlacesEveryTrackAndLocatingMovesThem)
{
    Harness h;
    h.followHost = true;
    h.startPpq = 1.0; // beat 2: step 4 of a 1/16 track, step 8 of a 1/32 track
    h.seq.tracks[1].scale = 2;
    h.step (0, 4).trig = 1;
    h.step (1, 8).trig = 1;
    h.step (0, 9).trig = 1;
    h.block (64);
    EXPECT_EQ (h.sequencer.currentStep (0), 4);
    EXPECT_EQ (h.sequencer.currentStep (1), 8);
    // The two steps under the start position both fire in the first block; step 9 of track 0 is
    // still ahead.
    EXPECT_EQ (h.times (true).size(), 2u);

    // Sets startPpq so the next block begins at beat 2.25, step 9 of a four-steps-a-beat track.
    h.startPpq = 2.25 - (double) h.total / 24000.0; // the host jumps to step 9
    h.block (64);
    EXPECT_EQ (h.sequencer.currentStep (0), 9);
}

TEST (Sequencer, NoTempoNoSteps)
{
    Harness h (48000.0, 0.0);
    h.step (0, 0).trig = 1;
    h.step (0, 1).trig = 1;
    h.run (48000);
    // At 0 BPM the sequencer counts as running yet never reaches a step.
    EXPECT_TRUE (h.sequencer.isRunning());
    EXPECT_EQ (h.times (true).size(), 0u);
}

TEST (Sequencer, FloodedBlocksStayWithinTheEventCaps)
{
    // 300 BPM, 128-step tracks at scale 2, four-note chords, sixteen hits at rate 8 and
    // sixteen-step lengths on every step flood each block with events.
    Harness h (48000.0, 300.0);
    for (auto& track : h.seq.tracks)
    {
        track.length = 128;
        track.scale = 2;
        for (auto& step : track.steps)
        {
            step.trig = 1;
            step.notes[1] = 62;
            step.notes[2] = 64;
            step.notes[3] = 67;
            step.retrigRate = 8;
            step.retrigHits = 16;
            step.length = 16.0f;
        }
    }
    for (int b = 0; b < 200; ++b)
        EXPECT_LE (h.block (4096), Sequencer::kMaxEvents);
    EXPECT_LE (h.sequencer.pendingCount(), Sequencer::kMaxEvents);
}
