#include <cmath>

#include <gtest/gtest.h>

#include "Loudness.h"

using tavi::render::integratedLoudness;

namespace
{
// A stereo 997 Hz tone at `amplitude` for `seconds`, optionally followed by the same tone `tailDb` quieter.
juce::AudioBuffer<float> tone (double rate, float amplitude, double seconds, double tailSeconds = 0.0, float tailDb = 0.0f)
{
    const int n = (int) (rate * seconds), tail = (int) (rate * tailSeconds);
    juce::AudioBuffer<float> audio (2, n + tail);
    for (int i = 0; i < n + tail; ++i)
    {
        const float gain = i < n ? amplitude : amplitude * juce::Decibels::decibelsToGain (tailDb);
        const float x = gain * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate);
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }
    return audio;
}
} // namespace

TEST (Loudness, ATonesLoudnessFollowsItsLevelAtAnyRate)
{
    // 997 Hz in both channels reads as its level in dBFS: the K-weighting is about flat there.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        EXPECT_NEAR (integratedLoudness (tone (rate, 0.1f, 5.0), rate), -20.0, 0.1) << rate;
        EXPECT_NEAR (integratedLoudness (tone (rate, 0.5f, 5.0), rate), -6.02, 0.1) << rate;
    }
}

TEST (Loudness, QuietPassagesAndSilenceAreGatedOut)
{
    // 30 dB down is below the relative gate: only the loud half counts (ungated it would
    // read -23; the few blocks straddling the change still pull it down slightly).
    EXPECT_NEAR (integratedLoudness (tone (48000.0, 0.1f, 5.0, 5.0, -30.0f), 48000.0), -20.0, 0.2);
    // 6 dB down passes the gate and pulls the reading down.
    EXPECT_LT (integratedLoudness (tone (48000.0, 0.1f, 5.0, 5.0, -6.0f), 48000.0), -21.0);
    // Silence, or a clip shorter than one 400 ms block, has no loudness at all.
    EXPECT_TRUE (std::isinf (integratedLoudness (tone (48000.0, 0.0f, 2.0), 48000.0)));
    EXPECT_TRUE (std::isinf (integratedLoudness (tone (48000.0, 0.1f, 0.3), 48000.0)));
}
