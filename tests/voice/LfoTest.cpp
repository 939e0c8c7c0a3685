/*
 * Checks the Lfo and its routing helpers, driving each Lfo with one process call per sample after
 * prepare. Counting cycles checks that rate modulation scales the rate, and whole-cycle statistics
 * plus takePhase probes check each wave's shape and orientation. Sample-and-hold must keep its
 * value between wraps and draw fresh, uniform-looking values at each wrap. Further tests cover the
 * linear fade-in from startFadeIn, voices kept in step by taking one global phase that
 * advancePhase moves on, and a held value redrawn only when a taken phase wraps, before
 * lfo1Output, lfo2Output and lfoTargets are checked for depth clamping and destination scaling.
 */
#include "voice/Lfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tavi;

namespace
{

Lfo prepared (float rate)
{
    Lfo l;
    l.prepare (rate);
    return l;
}

// One process call per sample with fixed rate, rate modulation and wave; the Lfo keeps its phase
// afterwards, so consecutive renders continue where the last one stopped.
std::vector<float> render (Lfo& l, int samples, float rateHz, LfoWave wave, float rateMod = 0.0f)
{
    std::vector<float> out ((size_t) samples);
    for (auto& v : out)
        v = l.process (rateHz, rateMod, wave);
    return out;
}

} // namespace

TEST (Lfo, RateAndRateModulationSetTheCyclesPerSecond)
{
    struct Case
    {
        float hostRate, rateHz, rateMod, cyclesPerSecond;
    };
    // The cases show rate modulation multiplying the rate by 4 to the power of the modulation: 2
    // Hz with +0.5 gives 4, with -0.5 gives 1, and 0.5 Hz with +1 gives 2.
    const Case cases[] = {
        { 44100.0f, 1.0f, 0.0f, 1.0f },
        { 48000.0f, 5.5f, 0.0f, 5.5f },
        { 96000.0f, 20.0f, 0.0f, 20.0f },
        { 48000.0f, 2.0f, 0.5f, 4.0f },
        { 48000.0f, 2.0f, -0.5f, 1.0f },
        { 48000.0f, 0.5f, 1.0f, 2.0f },
        { 48000.0f, 0.01f, 0.0f, 0.01f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rateHz << " Hz, rate mod " << c.rateMod << " at " << c.hostRate);
        auto l = prepared (c.hostRate);
        // At 0.01 Hz ten seconds is only a tenth of a cycle, so slow cases run a hundred seconds
        // to cover at least one whole cycle.
        const int seconds = c.cyclesPerSecond < 0.5f ? 100 : 10;
        int wraps = 0;
        float previous = l.getPhase();
        for (int i = 0; i < seconds * (int) c.hostRate; ++i)
        {
            l.process (c.rateHz, c.rateMod, LfoWave::sine);
            // A drop in phase marks a wrap; whole wraps plus the final phase give the cycles run,
            // which holds only if prepare leaves the phase at 0.
            wraps += l.getPhase() < previous;
            previous = l.getPhase();
        }
        EXPECT_NEAR (wraps + l.getPhase(), c.cyclesPerSecond * (float) seconds, 0.001f * c.cyclesPerSecond * (float) seconds);
    }
}

TEST (Lfo, WavesHaveTheirShapeAndOrientation)
{
    struct Case
    {
        LfoWave wave;
        double rms;
        float atPhase[4]; // at 0, 0.25, 0.5, 0.75
    };
    const Case cases[] = {
        { LfoWave::sine, std::sqrt (0.5), { 0.0f, 1.0f, 0.0f, -1.0f } },
        { LfoWave::triangle, std::sqrt (1.0 / 3.0), { -1.0f, 0.0f, 1.0f, 0.0f } },
        { LfoWave::square, 1.0, { 1.0f, 1.0f, -1.0f, -1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.wave);
        auto l = prepared (48000.0f);
        // 4 Hz over 48000 samples at 48 kHz is exactly four cycles, so the mean is 0 and the RMS
        // is the whole-period value: sqrt(1/2) for sine, sqrt(1/3) for triangle, 1 for square.
        const auto out = render (l, 48000, 4.0f, c.wave);
        double sum = 0.0, squares = 0.0;
        for (float v : out)
        {
            sum += v;
            squares += (double) v * v;
        }
        EXPECT_NEAR (sum / 48000.0, 0.0, 1.0e-3);
        EXPECT_NEAR (std::sqrt (squares / 48000.0), c.rms, 2.0e-3);
        EXPECT_NEAR (*std::max_element (out.begin(), out.end()), 1.0f, 1.0e-3f);
        EXPECT_NEAR (*std::min_element (out.begin(), out.end()), -1.0f, 1.0e-3f);

        for (int q = 0; q < 4; ++q)
        {
            // The sample right after takePhase must show that exact phase: a 1 Hz step at 48 kHz
            // moves the sine by about 1.3e-4, well outside the 1e-5 tolerance, so process reports
            // the phase it holds before advancing.
            l.takePhase ((float) q * 0.25f);
            EXPECT_NEAR (l.process (1.0f, 0.0f, c.wave), c.atPhase[q], 1.0e-5f) << "phase " << q * 0.25f;
        }
    }
}

TEST (Lfo, SampleAndHoldHoldsForACycleAndDrawsAtEachWrap)
{
    auto l = prepared (48000.0f);
    const int period = 4800; // 10 Hz
    render (l, period, 10.0f, LfoWave::sampleHold);

    std::vector<float> held;
    int changesInsideCycles = 0;
    for (int cycle = 0; cycle < 400; ++cycle)
    {
        const auto out = render (l, period, 10.0f, LfoWave::sampleHold);
        // Two samples at each block edge are skipped, since accumulating 10/48000 per sample can
        // put the wrap, and its new draw, a sample early or late.
        for (size_t i = 2; i + 2 < out.size(); ++i)
            changesInsideCycles += out[i] != out[i - 1];
        // The mid-cycle sample lies far from any wrap and stands for that cycle's held value.
        held.push_back (out[period / 2]);
    }
    EXPECT_EQ (changesInsideCycles, 0);

    // Successive values differ and spread over -1..1 like uniform noise.
    double sum = 0.0, squares = 0.0;
    int repeats = 0;
    for (size_t i = 0; i < held.size(); ++i)
    {
        EXPECT_LE (std::abs (held[i]), 1.0f);
        sum += held[i];
        squares += (double) held[i] * held[i];
        repeats += i > 0 && held[i] == held[i - 1];
    }
    EXPECT_EQ (repeats, 0);
    EXPECT_NEAR (sum / 400.0, 0.0, 0.1);
    // A uniform draw on -1..1 has mean 0 and RMS sqrt(1/3), about 0.577.
    EXPECT_NEAR (std::sqrt (squares / 400.0), std::sqrt (1.0 / 3.0), 0.06);
}

TEST (Lfo, DelayFadesTheOutputInLinearly)
{
    auto l = prepared (48000.0f);
    l.startFadeIn (1.0f);
    // A one-second delay at 48 kHz spreads the fade over 48000 samples; the square is ±1, so each
    // output's magnitude is the fade level itself.
    const auto out = render (l, 48100, 3.0f, LfoWave::square);

    for (int i : { 0, 4799, 11999, 23999, 35999 })
        EXPECT_NEAR (std::abs (out[(size_t) i]), (float) (i + 1) / 48000.0f, 1.0e-5f) << "sample " << i;
    EXPECT_LT (std::abs (out[47997]), 1.0f);
    EXPECT_EQ (std::abs (out[48000]), 1.0f);
    EXPECT_EQ (l.getFadeLevel(), 1.0f);

    // A new note fades in again; without a delay it starts at full depth.
    l.startFadeIn (0.5f);
    // A half-second delay is 24000 samples, so the first step of the new fade is 1/24000.
    EXPECT_NEAR (std::abs (l.process (3.0f, 0.0f, LfoWave::square)), 1.0f / 24000.0f, 1.0e-7f);
    l.startFadeIn (0.0f);
    EXPECT_EQ (std::abs (l.process (3.0f, 0.0f, LfoWave::square)), 1.0f);
}

TEST (Lfo, VoicesTakingTheGlobalPhaseRunInStepWithIt)
{
    const float hostRate = 44100.0f, rateHz = 3.7f;
    auto a = prepared (hostRate);
    auto b = prepared (hostRate);
    render (a, 1234, 1.0f, LfoWave::triangle); // different histories, different phases
    render (b, 777, 9.0f, LfoWave::triangle);
    ASSERT_NE (a.getPhase(), b.getPhase());

    float global = 0.6f;
    for (int block = 0; block < 50; ++block)
    {
        // Block lengths cycle through 64, 101, 138, 175 and 212 samples, so phase steps of several
        // sizes are compared.
        const int n = 64 + 37 * (block % 5);
        a.takePhase (global);
        b.takePhase (global);
        // After taking the same phase, the different histories must not matter: both blocks are
        // identical sample for sample.
        EXPECT_EQ (render (a, n, rateHz, LfoWave::triangle), render (b, n, rateHz, LfoWave::triangle));
        // advancePhase moves the global phase by n × rate / host rate and wraps it into 0..1; the
        // voice's own phase after n samples must agree.
        global = Lfo::advancePhase (global, n, rateHz, hostRate);
        EXPECT_NEAR (a.getPhase(), global, 1.0e-4f);
    }

    // Phase 0.25 on the global clock is the sine's crest for every voice.
    a.takePhase (0.25f);
    EXPECT_NEAR (a.process (rateHz, 0.0f, LfoWave::sine), 1.0f, 1.0e-6f);

    // 0.9 + 4410 × 1.5 / 44100 = 0.9 + 0.15 = 1.05, which wraps to 0.05.
    EXPECT_NEAR (Lfo::advancePhase (0.9f, 4410, 1.5f, hostRate), 0.05f, 1.0e-5f);
}

TEST (Lfo, APhaseTakenFromBehindDrawsANewHeldValueOnlyWhenItWrapped)
{
    auto l = prepared (48000.0f);
    l.takePhase (0.9f);
    const float held = l.getHeldValue();

    l.takePhase (0.5f); // half a cycle back or less: a small correction
    EXPECT_EQ (l.getHeldValue(), held);
    l.takePhase (0.95f);
    l.takePhase (0.1f); // the global clock wrapped
    // Going from 0.95 to 0.1 is more than half a cycle back, so it counts as a forward wrap of
    // 0.15 and draws a fresh value.
    EXPECT_NE (l.getHeldValue(), held);
}

TEST (LfoRouting, DepthsClampAndDestinationsScale)
{
    // lfo1Output scales the wave by depth plus depth modulation, clamped to 0..1: 0.5 × 0.4 = 0.2,
    // 0.5 × min(1.3, 1) = 0.5, and 0.3 - 0.5 clamps to 0.
    EXPECT_FLOAT_EQ (lfo1Output (0.5f, 0.4f, 0.0f), 0.2f);
    EXPECT_FLOAT_EQ (lfo1Output (0.5f, 0.8f, 0.5f), 0.5f); // depth capped at 100 %
    EXPECT_FLOAT_EQ (lfo1Output (0.5f, 0.3f, -0.5f), 0.0f);
    // lfo2Output adds depth, depth modulation, mod wheel and aftertouch times its amount before
    // scaling: in the second case 0.1 + 0.1 + 0.5 × 0.6 = 0.5, times -1.
    EXPECT_FLOAT_EQ (lfo2Output (-1.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f), -0.25f); // the mod wheel alone brings vibrato
    EXPECT_FLOAT_EQ (lfo2Output (-1.0f, 0.1f, 0.1f, 0.0f, 0.5f, 0.6f), -0.5f);   // aftertouch x its amount

    struct Case
    {
        int32_t dest1, dest2;
        LfoTargets expected;
    };
    // With LFO 1 at 0.5 and LFO 2 at -1, the cases give each destination's scale: index 0 is
    // pitch, 2 semitones for LFO 1 and 0.5 for LFO 2; index 1 is shape (0.5) for LFO 1 but cutoff
    // (1.5 octaves) for LFO 2; index 2 is LFO 1's cutoff at 3 octaves; index 3 scales amplitude by
    // 1 + 0.5 × output.
    const Case cases[] = {
        { 0, 0, { 2.0f * 0.5f + 0.5f * -1.0f, 0.0f, 0.0f, 1.0f } },
        { 1, 1, { 0.0f, 0.25f, -1.5f, 1.0f } },
        { 2, 1, { 0.0f, 0.0f, 1.5f - 1.5f, 1.0f } },
        { 3, 0, { -0.5f, 0.0f, 0.0f, 1.25f } },
        { 7, 9, { 0.0f, 0.0f, 0.0f, 1.0f } }, // unknown destinations do nothing
    };
    for (const auto& c : cases)
    {
        const auto t = lfoTargets (c.dest1, 0.5f, c.dest2, -1.0f);
        EXPECT_FLOAT_EQ (t.pitchSemitones, c.expected.pitchSemitones) << c.dest1 << "/" << c.dest2;
        EXPECT_FLOAT_EQ (t.shapeOffset, c.expected.shapeOffset) << c.dest1 << "/" << c.dest2;
        EXPECT_FLOAT_EQ (t.cutoffOctaves, c.expected.cutoffOctaves) << c.dest1 << "/" << c.dest2;
        EXPECT_FLOAT_EQ (t.ampFactor, c.expected.ampFactor) << c.dest1 << "/" << c.dest2;
    }
}
