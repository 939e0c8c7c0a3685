#pragma once

// Inline helpers for the voice's audio-side units (oscillators, pans). Pure
// functions without state: safe from any thread, never allocate, and written so
// that NaN inputs land on a finite value instead of reaching an integer
// conversion. The generic clamp and xorshift live in ControlMath.h.

#include "dsp/ControlMath.h"
#include "dsp/Lanes.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavi
{

// Fractional part in 0..1 (also for negative x); 0 for NaN and infinities.
// Truncation instead of std::floor, which is a library call on baseline x86-64.
inline float wrapPhase (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f)) // beyond 2^23 no fraction is left
        return 0.0f;

    float f = x - (float) static_cast<int32_t> (x);
    if (f < 0.0f)
        f += 1.0f;
    return f < 1.0f ? f : 0.0f;
}

// sin x for |x| <= pi/2 from its Taylor series to x^11, within 2e-7 (and relative
// accuracy near 0).
inline float sinQuarter (float x) noexcept
{
    const float x2 = x * x;
    float s = -2.50521083854417188e-8f;
    s = s * x2 + 2.75573192239858907e-6f;
    s = s * x2 - 1.98412698412698413e-4f;
    s = s * x2 + 8.33333333333333333e-3f;
    s = s * x2 - 1.66666666666666667e-1f;
    s = s * x2 + 1.0f;
    return x * s;
}

// sin (2 pi p) for a phase p in 0..1, within 2e-7: the quarter-wave series around
// the nearest zero crossing.
inline float sinTwoPi (float p) noexcept
{
    float x = p - 0.5f; // sin (2 pi p) = -sin (2 pi x), x in -0.5..0.5
    x = x > 0.25f ? 0.5f - x : (x < -0.25f ? -0.5f - x : x);
    return -sinQuarter (6.28318530717958648f * x);
}

// 2^x to about 2e-7 relative (3e-4 cents), branch-free so four-wide loops vectorise.
// Input clamped to -126..126 (NaN gives 2^-126).
inline float fastExp2 (float x) noexcept
{
    x = control::clamp (x, -126.0f, 126.0f);
    const float truncated = (float) static_cast<int32_t> (x);
    const float whole = truncated > x ? truncated - 1.0f : truncated;
    // 2^f = sqrt2 x e^u, u = (f - 0.5) ln 2 in +-0.347: the degree-6 Taylor series is within 1.2e-7.
    const float u = (x - whole - 0.5f) * 0.693147180559945f;
    float p = 1.0f / 720.0f;
    p = p * u + 1.0f / 120.0f;
    p = p * u + 1.0f / 24.0f;
    p = p * u + 1.0f / 6.0f;
    p = p * u + 0.5f;
    p = p * u + 1.0f;
    p = p * u + 1.0f;
    const auto bits = static_cast<uint32_t> (static_cast<int32_t> (whole) + 127) << 23;
    return p * 1.41421356237309505f * std::bit_cast<float> (bits);
}

// fastExp2 for four values at once, bit for bit the same as four scalar calls.
inline lanes::F4 fastExp2 (lanes::F4 x) noexcept
{
    using namespace lanes;
    x = clamp (x, splat (-126.0f), splat (126.0f));
    const F4 truncated = truncate (x);
    const F4 whole = select (x < truncated, truncated - splat (1.0f), truncated);
    const F4 u = (x - whole - splat (0.5f)) * splat (0.693147180559945f);
    F4 p = splat (1.0f / 720.0f);
    p = p * u + splat (1.0f / 120.0f);
    p = p * u + splat (1.0f / 24.0f);
    p = p * u + splat (1.0f / 6.0f);
    p = p * u + splat (0.5f);
    p = p * u + splat (1.0f);
    p = p * u + splat (1.0f);
    return p * splat (1.41421356237309505f) * powerOfTwo (whole);
}

// Two-sample polynomial band-limited step: the correction for a unit-height jump
// at phase 0 of a ramp x (0..1) that advances by dt per sample (invDt = 1 / dt,
// which the caller keeps with dt).
inline float polyBlep (float x, float dt, float invDt) noexcept
{
    if (x < dt)
    {
        const float t = x * invDt;
        return 2.0f * t - t * t - 1.0f;
    }

    if (x > 1.0f - dt)
    {
        const float t = (x - 1.0f) * invDt;
        return t * t + 2.0f * t + 1.0f;
    }

    return 0.0f;
}

// A source's pan s moved by the voice pan v. Moving toward v scales the distance
// left to that side, so the result stays in -1..1 and a source already hard on
// v's side stays there.
inline float combinePan (float source, float voice) noexcept
{
    return voice > 0.0f ? source + (1.0f - source) * voice
                        : source + (1.0f + source) * voice;
}

// Equal-power gains for a pan position in -1..1: left^2 + right^2 = 1.
inline float panGainLeft (float pan) noexcept { return std::sqrt (control::clamp ((1.0f - pan) * 0.5f, 0.0f, 1.0f)); }
inline float panGainRight (float pan) noexcept { return std::sqrt (control::clamp ((1.0f + pan) * 0.5f, 0.0f, 1.0f)); }

} // namespace tavi
