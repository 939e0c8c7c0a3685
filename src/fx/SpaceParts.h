#pragma once

// Small building blocks of the space reverb: index wrapping for its circular
// buffers, one-pole filters that cache their coefficient against the frequency,
// and the comb-like diffusion stage. Audio thread only, owned by vorel::Engine and
// its parts; buffers are sized in prepare.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace tavi::vorel
{

inline constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
inline constexpr float kHalfPi = 0.5f * std::numbers::pi_v<float>;

// The alignment of arrays that the vector code loads whole registers from: the
// register's width, 32 bytes where the build targets AVX2.
#if defined(__AVX2__)
inline constexpr std::size_t kVectorAlign = 32;
#else
inline constexpr std::size_t kVectorAlign = 16;
#endif

// Samples past the end of each circular buffer that repeat its start, so the
// interpolating reads never wrap between their points.
inline constexpr int kGuard = 3;

inline float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

inline int wrapIndex (int i, int length) noexcept
{
    if (i < 0)
        i += length;
    else if (i >= length)
        i -= length;
    return i;
}

// For an index known to lie in -length .. length - 1: one mask, no branch.
inline int wrapBelow (int i, int length) noexcept
{
    return i + (length & (i >> 31));
}

inline void fillZero (std::vector<float>& v) noexcept { std::fill (v.begin(), v.end(), 0.0f); }

// A coefficient is recomputed only when the frequency moved by more than this.
inline constexpr float kFrequencyTolerance = 0.001f;

struct OnePoleLow
{
    float state = 0.0f;
    float coeff = 0.0f;
    float frequency = -1.0f;
    double rate = 0.0; // the coefficient is for this rate: a new one needs a new coefficient

    void setFrequency (float hz, double sampleRate) noexcept
    {
        if (std::abs (hz - frequency) > kFrequencyTolerance || sampleRate != rate)
        {
            frequency = hz;
            rate = sampleRate;
            coeff = (float) (1.0 - std::exp (-2.0 * std::numbers::pi * (double) hz / sampleRate));
        }
    }

    float process (float x) noexcept
    {
        state += (x - state) * coeff;
        return state;
    }

    void clear() noexcept { state = 0.0f; }
};

struct OnePoleHigh
{
    float previousInput = 0.0f;
    float state = 0.0f;
    float coeff = 0.0f;
    float frequency = -1.0f;
    double rate = 0.0; // the coefficient is for this rate: a new one needs a new coefficient

    void setFrequency (float hz, double sampleRate) noexcept
    {
        if (std::abs (hz - frequency) > kFrequencyTolerance || sampleRate != rate)
        {
            frequency = hz;
            rate = sampleRate;
            coeff = (float) std::exp (-2.0 * std::numbers::pi * (double) hz / sampleRate);
        }
    }

    float process (float x) noexcept
    {
        state = coeff * (state + x - previousInput);
        previousInput = x;
        return state;
    }

    void clear() noexcept { state = previousInput = 0.0f; }
};

// A feedback comb whose output is the delayed sample minus the input. Not the
// textbook all-pass: the direct term keeps full weight, which thickens transients.
struct DiffusionStage
{
    std::vector<float> buffer;
    int length = 1; // the buffer's size, kept to spare the per-sample wrap a size computation
    int index = 0;
    float gain = 0.0f;

    void prepare (double sampleRate, double lengthMs, float stageGain)
    {
        buffer.assign ((size_t) std::max (1L, std::lround (sampleRate * lengthMs / 1000.0)), 0.0f);
        length = (int) buffer.size();
        gain = stageGain;
        index = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        index = 0;
    }

    float process (float x) noexcept
    {
        const float d = buffer[(size_t) index];
        buffer[(size_t) index] = gain * d + x;
        if (++index == length)
            index = 0;
        return d - x;
    }
};

// Two stages in series.
struct DiffusionChain
{
    DiffusionStage first, second;

    void clear() noexcept
    {
        first.clear();
        second.clear();
    }

    float process (float x) noexcept { return second.process (first.process (x)); }
};

} // namespace tavi::vorel
