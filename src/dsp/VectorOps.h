#pragma once

// The few vector routines the audio callback needs, in one place so each platform
// can use its fastest implementation. JUCE's FloatVectorOperations already maps to
// the platform's vector library where there is one (Accelerate on macOS).

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavi::vec
{

inline void clear (float* dst, int n) noexcept { juce::FloatVectorOperations::clear (dst, n); }

inline void scale (float* dst, float gain, int n) noexcept { juce::FloatVectorOperations::multiply (dst, gain, n); }

// dst = (a + b) * gain
inline void addScaled (float* dst, const float* a, const float* b, float gain, int n) noexcept
{
    juce::FloatVectorOperations::add (dst, a, b, n);
    juce::FloatVectorOperations::multiply (dst, gain, n);
}

inline void copy (float* dst, const float* src, int n) noexcept { juce::FloatVectorOperations::copy (dst, src, n); }

} // namespace tavi::vec
