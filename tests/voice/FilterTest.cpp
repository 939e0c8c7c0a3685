#include "voice/Filter.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using namespace tavi;
using namespace tavi::probe;

namespace
{

const FilterMode kAllModes[] = { FilterMode::lp24, FilterMode::bp12, FilterMode::bp6, FilterMode::hp12 };

const char* modeName (FilterMode m)
{
    switch (m)
    {
        case FilterMode::lp24: return "LP 24";
        case FilterMode::bp12: return "BP 12";
        case FilterMode::bp6: return "BP 6";
        case FilterMode::hp12: return "HP 12";
    }
    return "?";
}

// The ladder's own input gain, the pass-band level at resonance 0.
const double kPassBandDb = toDb (1.2058823);

// Small-signal gain in dB of a fresh filter for a sine at frequency.
double gainDb (FilterMode mode, double cutoff, float resonance, double frequency, double rate, float amplitude = 0.01f)
{
    Filter f;
    f.prepare ((float) rate);
    const auto out = renderSine ([&] (float x) { return f.process (x, (float) cutoff, resonance, mode); },
                                 frequency, rate, amplitude, (int) rate / 2, (int) rate / 2);
    return toDb (rms (out) / (amplitude / std::sqrt (2.0)));
}

} // namespace

TEST (FilterResponse, EachModeHasItsSlopesAndLevelAtCutoff)
{
    // Per mode: level at the cutoff against the pass band, and the slope in dB per
    // octave below (fc/16 -> fc/8) and above (4 fc -> 8 fc), those of the
    // four-pole prototype. At 96 kHz the coefficient's warping stays small.
    struct Case
    {
        FilterMode mode;
        double atCutoffDb, lowSlope, highSlope;
    };
    const Case cases[] = {
        { FilterMode::lp24, -12.04, 0.0, 24.0 },
        { FilterMode::bp12, -12.04, 12.0, 12.0 },
        { FilterMode::bp6, -12.68, 6.0, 6.0 },
        { FilterMode::hp12, -6.02, 12.0, 0.0 },
    };

    const double rate = 96000.0, fc = 1000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (modeName (c.mode));
        const auto at = [&] (double f) { return gainDb (c.mode, fc, 0.0f, f, rate); };

        EXPECT_NEAR (at (fc) - kPassBandDb, c.atCutoffDb, 0.5);
        EXPECT_NEAR (at (fc / 8) - at (fc / 16), c.lowSlope, 1.0);
        EXPECT_NEAR (at (4 * fc) - at (8 * fc), c.highSlope, 1.5);
    }

    // The low-pass keeps its pass band, the high-pass its top.
    EXPECT_NEAR (gainDb (FilterMode::lp24, fc, 0.0f, fc / 16, rate), kPassBandDb, 0.2);
    EXPECT_NEAR (gainDb (FilterMode::hp12, fc, 0.0f, fc * 16, rate), kPassBandDb, 0.2);
}

TEST (FilterResponse, CutoffLevelHoldsAcrossRatesAndOversampling)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 192000.0 })
        for (double fc : { 200.0, 2000.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, cutoff " << fc);
            EXPECT_NEAR (gainDb (FilterMode::lp24, fc, 0.0f, fc, rate) - kPassBandDb, -12.04, 0.5);
            EXPECT_LT (gainDb (FilterMode::lp24, fc, 0.0f, 8 * fc, rate), kPassBandDb - 60.0);
        }
}

TEST (FilterResonance, LowPassPeaksAtCutoffAndSingsAtFullResonance)
{
    const double rate = 48000.0, fc = 1000.0;
    const auto at = [&] (float res, double f) { return gainDb (FilterMode::lp24, fc, res, f, rate); };

    // The peak rises with resonance and sits at the cutoff.
    EXPECT_GT (at (0.5f, fc) - at (0.5f, fc / 16), 3.0);
    EXPECT_GT (at (0.8f, fc) - at (0.8f, fc / 16), 15.0);
    double peakFreq = 0.0, peakDb = -1000.0;
    for (double f = 0.7 * fc; f <= 1.4 * fc; f += 0.02 * fc)
        if (const double g = at (0.8f, f); g > peakDb)
        {
            peakDb = g;
            peakFreq = f;
        }
    EXPECT_NEAR (peakFreq, fc, 0.08 * fc);

    // At full resonance a single click keeps ringing, at the cutoff, and bounded.
    Filter f;
    f.prepare ((float) rate);
    f.process (0.1f, (float) fc, 1.0f, FilterMode::lp24);
    int crossings = 0;
    float previous = 0.0f, peak = 0.0f;
    for (int i = 0; i < 3 * (int) rate; ++i)
    {
        const float y = f.process (0.0f, (float) fc, 1.0f, FilterMode::lp24);
        if (i >= 2 * (int) rate)
        {
            crossings += (previous < 0.0f) != (y < 0.0f);
            peak = std::max (peak, std::abs (y));
        }
        previous = y;
    }
    EXPECT_NEAR (crossings / 2.0, fc, 0.1 * fc);
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (peak, 4.0f);
}

TEST (FilterResonance, FeedbackAtTheCutoffMatchesTheLinearLadderInEveryMode)
{
    // At the cutoff each prewarped one-pole is the analogue one at s = j:
    // low-pass L = 1 / (1 + j), high-pass P = j / (1 + j). A small signal keeps the
    // saturation linear, so the gain is |out| / |1 + 4.4 res x tap| with the mode's
    // stage products. Every tap is -1/4 there, so every mode peaks as LP 24 does.
    using C = std::complex<double>;
    const C L = 1.0 / C (1.0, 1.0), P = C (0.0, 1.0) / C (1.0, 1.0);
    struct Case
    {
        FilterMode mode;
        C tap, out;
    };
    const Case cases[] = {
        { FilterMode::lp24, L * L * L * L, L * L * L * L },
        { FilterMode::bp12, -P * P * L * L, P * P * L * L },
        { FilterMode::bp6, -0.5 * P * L, 0.3125 * P * L + 0.6875 * P * L * L * L },
        { FilterMode::hp12, -P * P * L * L, P * P },
    };

    for (const auto& c : cases)
        for (float res : { 0.5f, 0.85f })
        {
            SCOPED_TRACE (testing::Message() << modeName (c.mode) << ", resonance " << res);
            const double expected = toDb (std::abs (c.out / (1.0 + 4.4 * res * c.tap)) / std::abs (c.out));
            const double measured = gainDb (c.mode, 1000.0, res, 1000.0, 48000.0, 0.001f)
                                  - gainDb (c.mode, 1000.0, 0.0f, 1000.0, 48000.0, 0.001f);
            EXPECT_NEAR (measured, expected, 0.2);
        }
}

TEST (FilterResonance, EveryModePeaksMoreAsResonanceRisesAndSingsAtTheTop)
{
    const double rate = 48000.0, fc = 1000.0;
    for (auto mode : kAllModes)
    {
        SCOPED_TRACE (modeName (mode));

        // The level at the cutoff climbs with every step of resonance.
        double previous = gainDb (mode, fc, 0.0f, fc, rate);
        for (int step = 1; step <= 10; ++step)
        {
            const float res = 0.1f * (float) step;
            const double level = gainDb (mode, fc, res, fc, rate);
            EXPECT_GT (level, previous + 0.5) << "resonance " << res;
            previous = level;
        }

        // A click dies away below the point where LP 24 starts to sing and rings on at
        // the cutoff, bounded, at full resonance.
        const auto ringAfterClick = [&] (float res, int& crossings) {
            Filter f;
            f.prepare ((float) rate);
            f.process (0.1f, (float) fc, res, mode);
            float previousY = 0.0f, peak = 0.0f;
            crossings = 0;
            for (int i = 0; i < 3 * (int) rate; ++i)
            {
                const float y = f.process (0.0f, (float) fc, res, mode);
                if (i >= 2 * (int) rate)
                {
                    crossings += (previousY < 0.0f) != (y < 0.0f);
                    peak = std::max (peak, std::abs (y));
                }
                previousY = y;
            }
            return peak;
        };
        int crossings = 0;
        EXPECT_LT (ringAfterClick (0.85f, crossings), 1.0e-4f);
        const float ringing = ringAfterClick (1.0f, crossings);
        EXPECT_GT (ringing, 0.1f);
        EXPECT_LT (ringing, 4.0f);
        EXPECT_NEAR (crossings / 2.0, fc, 0.1 * fc);
    }
}

TEST (FilterDrive, DrivingTheInputAddsHarmonics)
{
    // Drive is gain into the ladder. Each stage's slight bend makes even
    // harmonics in every mode; with resonance the feedback saturation adds odd ones.
    const double rate = 48000.0, f0 = 200.0;
    const float drive24 = std::pow (10.0f, 24.0f / 20.0f);
    const auto render = [&] (float drive, float res, FilterMode mode) {
        Filter f;
        f.prepare ((float) rate);
        return renderSine ([&] (float x) { return f.process (x * drive, 8000.0f, res, mode); }, f0, rate, 0.25f, 4800, 48000);
    };
    const auto harmonicDb = [&] (const std::vector<float>& out, int h) {
        return toDb (amplitudeAt (out, h * f0, rate) / amplitudeAt (out, f0, rate));
    };

    for (auto mode : kAllModes)
    {
        SCOPED_TRACE (modeName (mode));
        const double clean = harmonicsDb (render (1.0f, 0.5f, mode), f0, rate);
        const double driven = harmonicsDb (render (drive24, 0.5f, mode), f0, rate);
        EXPECT_LT (clean, -45.0);
        EXPECT_GT (driven, clean + 20.0);
    }

    const auto plain = render (drive24, 0.0f, FilterMode::lp24);
    const auto resonant = render (drive24, 0.5f, FilterMode::lp24);
    EXPECT_GT (harmonicDb (plain, 2), -35.0);
    EXPECT_GT (harmonicDb (resonant, 3), -30.0);
    EXPECT_GT (harmonicDb (resonant, 3), harmonicDb (plain, 3) + 30.0);
}

TEST (FilterStability, FullResonanceDriveAndExtremeCutoffsStayFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cutoffs[] = { -100.0f, 0.0f, 5.0f, 20000.0f, 1.0e9f, inf, -inf, nan };
    const float drive = std::pow (10.0f, 24.0f / 20.0f);

    for (double rate : { 44100.0, 176400.0 })
        for (auto mode : kAllModes)
        {
            SCOPED_TRACE (testing::Message() << modeName (mode) << " at " << rate);
            Filter f;
            f.prepare ((float) rate);
            Noise noise;
            float peak = 0.0f;
            bool finite = true;

            for (float cutoff : cutoffs)
                for (int i = 0; i < 4000; ++i)
                {
                    const float y = f.process (noise.next() * drive, cutoff, 1.0f, mode);
                    finite = finite && std::isfinite (y);
                    peak = std::max (peak, std::abs (y));
                }

            // A cutoff jumping anywhere every sample.
            for (int i = 0; i < 20000; ++i)
            {
                const float y = f.process (noise.next() * drive, 20000.0f * std::abs (noise.next()), 1.0f, mode);
                finite = finite && std::isfinite (y);
                peak = std::max (peak, std::abs (y));
            }

            EXPECT_TRUE (finite);
            EXPECT_LT (peak, 1000.0f);
        }
}

TEST (FilterStability, MinutesOfSilenceAfterASoundSettleToExactZero)
{
    // A decaying state must reach zero rather than crawl through subnormal
    // numbers, which stall x86 processors.
    const float rate = 48000.0f;
    for (auto mode : kAllModes)
    {
        SCOPED_TRACE (modeName (mode));
        Filter f;
        f.prepare (rate);
        Noise noise;
        for (int i = 0; i < 4800; ++i)
            f.process (noise.next(), 300.0f, 0.85f, mode);

        int subnormal = 0;
        float last = 1.0f;
        for (int i = 0; i < 3 * 60 * (int) rate; ++i)
        {
            last = f.process (0.0f, 300.0f, 0.85f, mode);
            subnormal += std::fpclassify (last) == FP_SUBNORMAL;
        }

        EXPECT_EQ (subnormal, 0);
        EXPECT_EQ (last, 0.0f);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ (f.getStage (s), 0.0f);
    }
}

TEST (FilterStability, ANonFiniteInputIsDroppedAndTheFilterRecovers)
{
    Filter f, fresh;
    f.prepare (48000.0f);
    fresh.prepare (48000.0f);

    f.process (1.0f, 1000.0f, 0.7f, FilterMode::lp24);
    EXPECT_EQ (f.process (std::numeric_limits<float>::quiet_NaN(), 1000.0f, 0.7f, FilterMode::lp24), 0.0f);
    EXPECT_EQ (f.process (std::numeric_limits<float>::infinity(), 1000.0f, 0.7f, FilterMode::lp24), 0.0f);

    // Afterwards it runs as a filter that just started.
    for (int i = 0; i < 100; ++i)
    {
        const float x = std::sin ((float) i * 0.1f);
        EXPECT_EQ (f.process (x, 1000.0f, 0.7f, FilterMode::lp24), fresh.process (x, 1000.0f, 0.7f, FilterMode::lp24));
    }
}

TEST (FilterCoefficient, CutoffIsClampedAndOnlyRecomputedWhenItMoves)
{
    struct Case
    {
        float rate, requested, effective;
    };
    const Case cases[] = {
        { 44100.0f, 0.0f, Filter::kMinCutoff },
        { 44100.0f, -50.0f, Filter::kMinCutoff },
        { 44100.0f, 20000.0f, 17646.0f },
        { 176400.0f, 30000.0f, 17646.0f },
        { 32000.0f, 20000.0f, 0.49f * 32000.0f },
        { 48000.0f, 1234.5f, 1234.5f },
    };
    for (const auto& c : cases)
    {
        Filter f;
        f.prepare (c.rate);
        f.process (0.0f, c.requested, 0.0f, FilterMode::lp24);
        EXPECT_FLOAT_EQ (f.getCutoff(), c.effective) << c.requested << " Hz at " << c.rate;
    }

    // Moves under 0.1 % keep the coefficient; note on keeps it too.
    Filter f;
    f.prepare (48000.0f);
    f.process (0.0f, 1000.0f, 0.0f, FilterMode::lp24);
    f.process (0.0f, 1000.9f, 0.0f, FilterMode::lp24);
    EXPECT_EQ (f.getCutoff(), 1000.0f);
    f.reset();
    EXPECT_EQ (f.getCutoff(), 1000.0f);
    f.process (0.0f, 998.9f, 0.0f, FilterMode::lp24);
    EXPECT_EQ (f.getCutoff(), 998.9f);

    // A new rate forgets it.
    f.prepare (96000.0f);
    EXPECT_LT (f.getCutoff(), 0.0f);
}

TEST (FilterPair, IdenticalInputsLetTheRightFilterCopyTheLeft)
{
    Filter left, right;
    left.prepare (48000.0f);
    right.prepare (48000.0f);
    Noise noise;

    const auto run = [&] (bool mono) {
        bool outputsMatch = true;
        for (int i = 0; i < 2000; ++i)
        {
            const float l = noise.next();
            const float r = mono ? l : noise.next();
            float outL = 0.0f, outR = 0.0f;
            Filter::processPair (left, right, l, r, 800.0f, 0.6f, FilterMode::bp6, outL, outR);
            outputsMatch = outputsMatch && outL == outR;
        }
        return outputsMatch;
    };

    EXPECT_TRUE (run (true));
    EXPECT_TRUE (left == right);

    EXPECT_FALSE (run (false));
    EXPECT_FALSE (left == right);

    // Back to mono: the right side snaps to the left's state at once.
    EXPECT_TRUE (run (true));
    EXPECT_TRUE (left == right);
}
