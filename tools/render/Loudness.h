#pragma once

// Measurements of rendered audio for the listening checks.

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavi::render
{

// Integrated loudness in LUFS after ITU-R BS.1770-4: K-weighting (a high shelf and a
// high pass), mean square over 400 ms blocks overlapping by 75 %, an absolute gate at
// -70 LUFS and a relative gate 10 LU below the absolutely gated level. Every channel
// weighs 1 (left and right). Minus infinity when no block passes the gates.
double integratedLoudness (const juce::AudioBuffer<float>& audio, double sampleRate);

// The power-weighted mean frequency of the mono sum, over 2048-sample frames.
double spectralCentroid (const juce::AudioBuffer<float>& audio, double sampleRate);

} // namespace tavi::render
