#include "voice/Wavetables.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace tavi;
using namespace tavi::test;

namespace
{

// Harmonics 0..1024 of one 2048-sample table, as complex amplitudes.
std::vector<std::complex<double>> harmonics (const float* table)
{
    std::vector<std::complex<double>> x (table, table + Wavetables::kTableSize);
    fft (x);
    x.resize ((size_t) Wavetables::kMaxHarmonic + 1);
    return x;
}

} // namespace

TEST (Wavetables, EveryLevelHoldsItsFramesSpectrumUpToItsTopHarmonic)
{
    const auto& bank = Wavetables::get();
    std::vector<float> amps;

    for (int wave = 4; wave < 8; ++wave)
    {
        for (int frame = 0; frame < Wavetables::kNumFrames; ++frame)
        {
            Wavetables::spectrum (wave, frame, amps);
            const auto full = harmonics (bank.table (wave, frame, 0));

            // Level 0 carries the recipe's harmonics in proportion, each at the phase
            // pi k^2 / 1024 that spreads their peaks, and peaks at exactly 1.
            const auto loudest = (size_t) std::distance (amps.begin(), std::max_element (amps.begin(), amps.end()));
            const double scale = std::abs (full[loudest]) / amps[loudest];
            for (size_t k = 1; k < amps.size(); ++k)
            {
                const double phase = std::numbers::pi * (double) (k * k) / 1024.0;
                const auto expected = scale * amps[k] * std::complex<double> (std::cos (phase), std::sin (phase));
                ASSERT_LT (std::abs (full[k] - expected), 1.0e-4 * std::abs (full[loudest])) << "wave " << wave << " frame " << frame << " harmonic " << k;
            }

            const float* level0 = bank.table (wave, frame, 0);
            float peak = 0.0f;
            for (int i = 0; i < Wavetables::kTableSize; ++i)
                peak = std::max (peak, std::abs (level0[i]));
            EXPECT_NEAR (peak, 1.0f, 1.0e-6f) << "wave " << wave << " frame " << frame;

            // Level L keeps harmonics 1 .. 1024 >> L at the same loudness and nothing above.
            for (int level = 1; level < Wavetables::kNumLevels; ++level)
            {
                const auto h = harmonics (bank.table (wave, frame, level));
                const size_t top = (size_t) (Wavetables::kMaxHarmonic >> level);
                for (size_t k = 1; k < h.size(); ++k)
                    ASSERT_LT (std::abs (h[k] - (k <= top ? full[k] : 0.0)), 1.0e-5 * std::abs (full[loudest]))
                        << "wave " << wave << " frame " << frame << " level " << level << " harmonic " << k;
            }
        }
    }
}

TEST (Wavetables, RecipesGiveEachFrameItsCharacter)
{
    std::vector<float> a;

    // Organ: drawbars in 3 dB steps, 8 = 1; frame 6 is (8, 6, 8, 8, 6, 8, 4, 4, 4).
    Wavetables::spectrum (6, 0, a);
    EXPECT_FLOAT_EQ (a[1], 1.0f);
    EXPECT_EQ (std::count_if (a.begin(), a.end(), [] (float v) { return v != 0.0f; }), 1);
    Wavetables::spectrum (6, 6, a);
    EXPECT_NEAR (a[3], std::pow (10.0, -6.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (a[10], std::pow (10.0, -12.0 / 20.0), 1.0e-6);
    EXPECT_FLOAT_EQ (a[8], 1.0f);
    EXPECT_FLOAT_EQ (a[5], 0.0f);

    // Bell: the partial peak moves from the fundamental (frame 0) to harmonic 40 (frame 7).
    Wavetables::spectrum (5, 0, a);
    EXPECT_NEAR (a[1], 1.8f, 1.0e-6f);
    Wavetables::spectrum (5, 7, a);
    EXPECT_EQ (std::max_element (a.begin() + 3, a.end()) - a.begin(), 40);
    EXPECT_NEAR (a[40], 0.6f, 1.0e-6f);
    EXPECT_FLOAT_EQ (a[97], 0.0f);

    // Digi: a 20 % pulse has no fifth harmonic; frame 4 lifts every second harmonic 4 times.
    Wavetables::spectrum (7, 3, a);
    EXPECT_NEAR (a[5], 0.0f, 1.0e-6f);
    EXPECT_NEAR (a[1], std::sin (std::numbers::pi * 0.2), 1.0e-6);
    Wavetables::spectrum (7, 4, a);
    EXPECT_NEAR (a[2] / a[3], (1.0 / 2) / (0.25 / 3), 1.0e-5);

    // Vox: each vowel's strongest harmonic of 110 Hz sits next to its first formant.
    const double firstFormant[] = { 730, 530, 270, 300, 300, 570, 650, 500 };
    for (int frame = 0; frame < 8; ++frame)
    {
        Wavetables::spectrum (4, frame, a);
        const auto strongest = (double) (std::max_element (a.begin(), a.end()) - a.begin());
        EXPECT_LT (std::abs (strongest - firstFormant[frame] / 110.0), 1.0) << "vowel " << frame;
        EXPECT_FLOAT_EQ (a[65], 0.0f);
    }
}
