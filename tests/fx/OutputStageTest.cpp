/*
 * Checks the output stage's free functions. masterGain turns decibels into a linear gain with a
 * mute floor. applyMasterVolume scales both channels in place and returns their peak and RMS.
 * writeToHost fills a host buffer of one or more channels. nextMeterLevel smooths a meter reading
 * from one block's levels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx/OutputStage.h"

using namespace tavi;

TEST (OutputStage, MasterGainFollowsDecibelsAndMutesFromMinus59Point9)
{
    struct Case
    {
        float db, gain;
    };
    // -12 dB gives 10^(-12/20) = 0.25119 and +24 dB gives 15.849. Both -60 and -59.9 mute to
    // exactly 0, while -59.8 stays audible.
    const Case cases[] = { { -60.0f, 0.0f }, { -59.9f, 0.0f }, { 0.0f, 1.0f }, { -12.0f, 0.25118864f }, { 24.0f, 15.848932f } };
    for (const auto& c : cases)
        EXPECT_NEAR (masterGain (c.db), c.gain, 1.0e-5f) << c.db << " dB";

    EXPECT_GT (masterGain (-59.8f), 0.0f);
}

TEST (OutputStage, VolumeScalesBothChannelsAndReportsPeakAndRms)
{
    const int n = 4800;
    std::vector<float> left ((size_t) n), right ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        left[(size_t) i] = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 100.0f * (float) i / 48000.0f);
        right[(size_t) i] = -0.25f;
    }

    // -6 dB gives g ≈ 0.501. 4800 samples is ten whole cycles of 100 Hz, so the left RMS is the
    // peak over √2. The constant right side has peak equal to RMS, and the peak is reported as a
    // magnitude.
    const auto levels = applyMasterVolume (left.data(), right.data(), n, -6.0f);
    const float g = std::pow (10.0f, -6.0f / 20.0f);

    EXPECT_NEAR (levels.peakLeft, 0.5f * g, 1.0e-4f);
    EXPECT_NEAR (levels.rmsLeft, 0.5f * g / std::sqrt (2.0f), 1.0e-4f);
    EXPECT_NEAR (levels.peakRight, 0.25f * g, 1.0e-6f);
    EXPECT_NEAR (levels.rmsRight, 0.25f * g, 1.0e-6f);
    EXPECT_NEAR (right[100], -0.25f * g, 1.0e-6f);
}

TEST (OutputStage, EmptyBlockMeasuresSilence)
{
    float l = 0.0f, r = 0.0f;
    // A block of zero samples reports zeros rather than anything left over from earlier.
    const auto levels = applyMasterVolume (&l, &r, 0, 0.0f);
    EXPECT_EQ (levels.rmsLeft, 0.0f);
    EXPECT_EQ (levels.peakRight, 0.0f);
}

TEST (OutputStage, StereoGetsBothChannelsMonoGetsTheirAverage)
{
    const float left[] = { 1.0f, 0.5f, -1.0f };
    const float right[] = { 0.0f, 0.5f, 1.0f };

    // The buffer is cleared first, so a third channel that writeToHost leaves alone reads back as
    // zero.
    juce::AudioBuffer<float> stereoPlus (3, 3);
    stereoPlus.clear();
    writeToHost (stereoPlus, left, right, 3);
    EXPECT_EQ (stereoPlus.getSample (0, 2), -1.0f);
    EXPECT_EQ (stereoPlus.getSample (1, 2), 1.0f);
    EXPECT_EQ (stereoPlus.getMagnitude (2, 0, 3), 0.0f) << "a third channel stays silent";

    juce::AudioBuffer<float> mono (1, 3);
    writeToHost (mono, left, right, 3);
    // Mono is the average of the two sides: (1 + 0)/2 = 0.5, (0.5 + 0.5)/2 = 0.5, and (-1 + 1)/2 =
    // 0.
    EXPECT_FLOAT_EQ (mono.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (mono.getSample (0, 1), 0.5f);
    EXPECT_FLOAT_EQ (mono.getSample (0, 2), 0.0f);
}

TEST (OutputStage, MeterRisesAtOnceAndFallsHalfADecibelPerBlock)
{
    OutputLevels loud;
    loud.peakRight = 0.5f;
    // From -60 dB, one loud block jumps straight to 20·log10(0.5), about -6.02 dB.
    const float risen = nextMeterLevel (-60.0f, loud);
    EXPECT_NEAR (risen, 20.0f * std::log10 (0.5f), 1.0e-4f);

    OutputLevels silent;
    float level = 0.0f;
    for (int block = 1; block <= 10; ++block)
    {
        level = nextMeterLevel (level, silent);
        EXPECT_FLOAT_EQ (level, -0.5f * (float) block);
    }

    // Falling 0.5 dB per block would pass -100 dB by the end, but the level stops at -60.
    for (int block = 0; block < 200; ++block)
        level = nextMeterLevel (level, silent);
    EXPECT_EQ (level, -60.0f);
}
