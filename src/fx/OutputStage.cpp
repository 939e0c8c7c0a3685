/*
 * Provides the final output helpers: master gain from decibels, in-place scaling with peak and RMS
 * measurement, the copy into the host buffer, and the meter's fall.
 */
#include "fx/OutputStage.h"

#include <cmath>

#include "dsp/Thresholds.h"
#include "dsp/VectorOps.h"

namespace tavi
{

float masterGain (float volumeDb) noexcept
{
    // From -59.9 dB down the gain is exactly zero; -6 dB gives about 0.501.
    return volumeDb > -59.9f ? std::pow (10.0f, volumeDb / 20.0f) : 0.0f;
}

OutputLevels applyMasterVolume (float* left, float* right, int n, float volumeDb) noexcept
{
    const float gain = masterGain (volumeDb);
    vec::scale (left, gain, n);
    vec::scale (right, gain, n);

    OutputLevels levels;
    double sumL = 0.0, sumR = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float l = left[i], r = right[i];
        levels.peakLeft = std::max (levels.peakLeft, std::abs (l));
        levels.peakRight = std::max (levels.peakRight, std::abs (r));
        sumL += (double) l * l;
        sumR += (double) r * r;
    }

    // An empty block leaves the RMS at zero rather than dividing by zero.
    if (n > 0)
    {
        levels.rmsLeft = (float) std::sqrt (sumL / n);
        levels.rmsRight = (float) std::sqrt (sumR / n);
    }
    return levels;
}

void writeToHost (juce::AudioBuffer<float>& host, const float* left, const float* right, int n) noexcept
{
    const int channels = host.getNumChannels();
    if (channels >= 2)
    {
        vec::copy (host.getWritePointer (0), left, n);
        vec::copy (host.getWritePointer (1), right, n);
    }
    else if (channels == 1)
    {
        vec::addScaled (host.getWritePointer (0), left, right, 0.5f, n);
    }
}

float nextMeterLevel (float previousDb, const OutputLevels& levels) noexcept
{
    const float peak = std::max (levels.peakLeft, levels.peakRight);
    const float level = peak <= kSilence ? -60.0f : 20.0f * std::log10 (peak);
    // For example, a meter at -10 dB over a silent block falls to -10.5 dB, and it reaches -60 dB
    // after 100 such blocks.
    return std::max (previousDb - 0.5f, level);
}

} // namespace tavi
