#pragma once

// The last steps of the audio callback: master volume, the meter figures and the
// copy into the host's buffer (stereo, or folded to mono). Pure functions on
// buffers, so they can be checked with any signal.

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavi
{

struct OutputLevels
{
    float peakLeft = 0.0f, peakRight = 0.0f; // magnitude after the volume
    float rmsLeft = 0.0f, rmsRight = 0.0f;
};

// gain = 10^(dB / 20), and silence from -59.9 dB down.
float masterGain (float volumeDb) noexcept;

// Scales left and right by the master gain in place and measures them.
OutputLevels applyMasterVolume (float* left, float* right, int n, float volumeDb) noexcept;

// Two or more channels get left and right (further channels stay as they are);
// one channel gets (left + right) / 2.
void writeToHost (juce::AudioBuffer<float>& host, const float* left, const float* right, int n) noexcept;

// The meter falls by at most 0.5 dB per block and rests at -60 dB.
float nextMeterLevel (float previousDb, const OutputLevels& levels) noexcept;

} // namespace tavi
