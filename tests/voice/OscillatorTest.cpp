#include "voice/Oscillator.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace tavi;
using namespace tavi::test;

namespace
{

std::vector<float> render (Wave wave, float hz, float shape, int n, float rate = 48000.0f)
{
    Oscillator osc;
    osc.prepare (rate);
    std::vector<float> out ((size_t) n);
    for (auto& y : out)
        y = osc.process (hz, wave, shape, 0.0f);
    return out;
}

// Amplitudes of harmonics 1..count relative to the fundamental, after a settling time.
std::vector<double> harmonicRatios (Wave wave, float hz, float shape, int count, float rate = 48000.0f)
{
    const auto out = render (wave, hz, shape, 65536 + 16384, rate);
    const Spectrum s ({ out.begin() + 16384, out.end() }, rate);
    std::vector<double> ratios;
    for (int k = 1; k <= count; ++k)
        ratios.push_back (s.amplitude (k * hz) / s.amplitude (hz));
    return ratios;
}

double mean (const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float v : x)
        sum += v;
    return sum / (double) x.size();
}

} // namespace

TEST (Oscillator, AnalogueWavesCarryTheirHarmonicSeries)
{
    struct Case
    {
        Wave wave;
        float shape;
        double h2, h3, h4, h5; // relative to the fundamental
        const char* name;
    };
    // The pulse at shape 2/9 is 25 % wide: every fourth harmonic vanishes.
    const Case cases[] = { { Wave::saw, 0.5f, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, "saw" },
                           { Wave::square, 0.5f, 0.0, 1.0 / 3, 0.0, 1.0 / 5, "square" },
                           { Wave::square, 2.0f / 9.0f, 0.70711, 1.0 / 3, 0.0, 1.0 / 5, "pulse 25 %" },
                           { Wave::tri, 0.5f, 0.0, 1.0 / 9, 0.0, 1.0 / 25, "tri" },
                           { Wave::sine, 0.5f, 0.0, 0.0, 0.0, 0.0, "sine" } };

    for (const auto& c : cases)
    {
        const auto r = harmonicRatios (c.wave, 440.0f, c.shape, 5);
        const double expected[] = { c.h2, c.h3, c.h4, c.h5 };
        for (int k = 2; k <= 5; ++k)
            EXPECT_NEAR (r[(size_t) k - 1], expected[k - 2], 0.01 + 0.03 * expected[k - 2]) << c.name << ", harmonic " << k;
    }
}

TEST (Oscillator, PulseWidthStaysBetweenFiveAndNinetyFivePercent)
{
    // The mean of a +-1 pulse of width w is 2w - 1.
    struct Case
    {
        float shape, width;
    };
    const Case cases[] = { { 0.0f, 0.05f }, { -3.0f, 0.05f }, { 0.5f, 0.5f }, { 1.0f, 0.95f }, { 4.0f, 0.95f } };

    for (const auto& c : cases)
    {
        const double width = (mean (render (Wave::square, 431.0f, c.shape, 48000)) + 1.0) / 2.0;
        EXPECT_NEAR (width, c.width, 1.5e-3) << "shape " << c.shape;
    }
}

TEST (Oscillator, StaircaseStepsVanishOnceTheyOutrunTheRate)
{
    // At 192 kHz the 256 steps per cycle sound at 330 Hz (256 f0 = 0.44 of the rate)
    // and are dropped at 350 Hz (0.47).
    const auto harmonicDb = [] (Wave wave, float hz, int k, int reference) {
        const auto out = render (wave, hz, 0.5f, 65536 + 4096, 192000.0f);
        const Spectrum s ({ out.begin() + 4096, out.end() }, 192000.0);
        return toDb (s.amplitude (k * hz) / s.amplitude (reference * hz));
    };

    // A 256-step saw has no component at 256 f0, where a plain saw has one as strong
    // as its neighbour.
    EXPECT_LT (harmonicDb (Wave::saw, 330.0f, 256, 255), -30.0);
    EXPECT_NEAR (harmonicDb (Wave::saw, 350.0f, 256, 255), 0.0, 1.0);

    // The steps image the triangle's fundamental around 256 f0 (about -48 dB); a smooth
    // triangle's 255th harmonic lies near -96 dB.
    EXPECT_GT (harmonicDb (Wave::tri, 330.0f, 255, 1), -60.0);
    EXPECT_LT (harmonicDb (Wave::tri, 350.0f, 255, 1), -85.0);

    // The triangle's steps are level: it climbs only at the step edges, so over a cycle
    // it travels about twice its peak-to-peak (a little more for the leak) and not the
    // three times a ramp-within-each-step would.
    Oscillator tri;
    tri.prepare (192000.0f);
    double travel = 0.0, lo = 0.0, hi = 0.0;
    float previous = 0.0f;
    for (int i = 0; i < 384000; ++i)
    {
        const float y = tri.process (100.0f, Wave::tri, 0.5f, 0.0f);
        if (i >= 192000)
        {
            travel += std::abs (y - previous);
            lo = std::min (lo, (double) y);
            hi = std::max (hi, (double) y);
        }
        previous = y;
    }
    EXPECT_LT (travel / (100.0 * 2.0 * (hi - lo)), 1.4);
}

TEST (Oscillator, WavetableShapeSweepsTheFrames)
{
    // Digi frame 7 lifts every eighth harmonic to four times its neighbours' 1/k level;
    // frame 6 every sixth.
    const auto eighth = harmonicRatios (Wave::digi, 187.0f, 1.0f, 8);
    EXPECT_NEAR (eighth[7] / eighth[6], (1.0 / 8) / (0.25 / 7), 0.05);

    const auto sixth = harmonicRatios (Wave::digi, 187.0f, 6.0f / 7.0f, 8);
    EXPECT_NEAR (sixth[5] / sixth[4], (1.0 / 6) / (0.25 / 5), 0.05);
    EXPECT_NEAR (sixth[7] / sixth[6], 7.0 / 8.0, 0.05);

    // Halfway between two frames is their average (shape 0.5 lies between frames 3 and 4).
    for (const auto wave : { Wave::vox, Wave::bell, Wave::organ, Wave::digi })
    {
        for (int a = 0; a < 7; ++a)
        {
            const auto mid = render (wave, 220.0f, ((float) a + 0.5f) / 7.0f, 1000);
            const auto lower = render (wave, 220.0f, (float) a / 7.0f, 1000);
            const auto upper = render (wave, 220.0f, (float) (a + 1) / 7.0f, 1000);
            for (size_t i = 0; i < mid.size(); ++i)
                ASSERT_NEAR (mid[i], 0.5f * (lower[i] + upper[i]), 1.0e-5f) << "wave " << (int) wave << ", frames " << a << " and " << a + 1 << ", sample " << i;
        }
    }
}

TEST (Oscillator, TableWavesHoldNothingAboveNyquist)
{
    for (const auto wave : { Wave::vox, Wave::bell, Wave::organ, Wave::digi })
    {
        for (const float hz : { 523.0f, 2637.0f, 7040.0f })
        {
            const auto out = render (wave, hz, 1.0f, 65536);
            const Spectrum s (out, 48000.0);
            EXPECT_LT (s.inharmonicDb (hz, 20.0, 24000.0), -60.0) << "wave " << (int) wave << ", " << hz << " Hz";
        }
    }
}

TEST (Oscillator, PhaseModulationLeavesTheRunningPhaseAlone)
{
    Oscillator plain, modulated;
    plain.prepare (48000.0f);
    modulated.prepare (48000.0f);
    for (int i = 0; i < 1000; ++i)
    {
        plain.process (330.0f, Wave::saw, 0.5f, 0.0f);
        modulated.process (330.0f, Wave::saw, 0.5f, 0.37f * std::sin ((float) i));
        ASSERT_EQ (plain.getPhase(), modulated.getPhase());
        ASSERT_EQ (plain.hasWrapped(), modulated.hasWrapped());
    }

    // A quarter-cycle offset turns a sine into a cosine.
    Oscillator sine;
    sine.prepare (48000.0f);
    EXPECT_NEAR (sine.process (100.0f, Wave::sine, 0.5f, 0.25f), 1.0f, 1.0e-6f);
}

TEST (Oscillator, ExtremeInputsGiveFiniteBoundedOutput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float frequencies[] = { 0.0f, -440.0f, 23990.0f, 24000.0f, 1.0e9f, inf, nan };
    const float shapes[] = { -5.0f, 0.0f, 1.0f, 7.0f, nan };
    const float phaseMods[] = { 0.0f, -3.7f, 1.0e9f, nan };

    for (int w = 0; w < 8; ++w)
    {
        for (const float hz : frequencies)
        {
            for (const float shape : shapes)
            {
                for (const float pm : phaseMods)
                {
                    Oscillator osc;
                    osc.prepare (48000.0f);
                    float peak = 0.0f;
                    for (int i = 0; i < 3000; ++i)
                    {
                        const float y = osc.process (hz, toWave (w), shape, pm);
                        ASSERT_TRUE (std::isfinite (y)) << "wave " << w << ", " << hz << " Hz, shape " << shape << ", pm " << pm;
                        peak = std::max (peak, std::abs (y));
                    }
                    EXPECT_LE (peak, 2.5f) << "wave " << w << ", " << hz << " Hz, shape " << shape << ", pm " << pm;
                }
            }
        }
    }
}
