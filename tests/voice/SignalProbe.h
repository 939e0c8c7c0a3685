#pragma once

// Measurements for the voice unit tests: feed a unit a sine and read back
// levels, not sample values.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace tavi::probe
{

constexpr double kTwoPi = 6.283185307179586;

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

// Renders a sine of the given frequency and amplitude through process for
// settle + measure samples and returns the measured stretch.
inline std::vector<float> renderSine (const std::function<float (float)>& process, double frequency, double sampleRate,
                                      float amplitude, int settle, int measure)
{
    std::vector<float> out;
    out.reserve ((size_t) measure);
    for (int i = 0; i < settle + measure; ++i)
    {
        const float y = process (amplitude * (float) std::sin (kTwoPi * frequency * i / sampleRate));
        if (i >= settle)
            out.push_back (y);
    }
    return out;
}

inline double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}

// Amplitude of one frequency component (Goertzel over the whole buffer).
inline double amplitudeAt (const std::vector<float>& x, double frequency, double sampleRate)
{
    const double w = kTwoPi * frequency / sampleRate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x)
    {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (double) x.size();
}

// Harmonics 2..5 against the fundamental, in dB.
inline double harmonicsDb (const std::vector<float>& x, double fundamental, double sampleRate)
{
    double harmonics = 0.0;
    for (int h = 2; h <= 5; ++h)
        harmonics += std::pow (amplitudeAt (x, h * fundamental, sampleRate), 2.0);
    return toDb (std::sqrt (harmonics) / amplitudeAt (x, fundamental, sampleRate));
}

// Deterministic white noise in -1..1.
struct Noise
{
    uint32_t state = 0x12345678u;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (int32_t) state * (1.0f / 2147483648.0f);
    }
};

} // namespace tavi::probe
