#pragma once

// Inline helpers on control values, shared by the voice's control units
// (envelopes, LFOs, matrix, filter control) and the sampler. Pure functions on
// values: safe from any thread.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tavi::control
{

// Clamp that maps NaN to the lower bound, so a bad modulation value cannot
// reach a coefficient. Written as two selects so it compiles to maxss/minss
// instead of a branch (lo <= hi).
inline constexpr float clamp (float x, float lo, float hi) noexcept
{
    const float atLeastLo = x > lo ? x : lo;
    return atLeastLo < hi ? atLeastLo : hi;
}

inline constexpr float clamp01 (float x) noexcept { return clamp (x, 0.0f, 1.0f); }

// max(0, x), NaN -> 0.
inline constexpr float floorZero (float x) noexcept { return x > 0.0f ? x : 0.0f; }

// 32-bit xorshift (13, 17, 5).
inline constexpr uint32_t xorshift (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The generator's word read as a signed 32-bit integer times 2^-31: -1..1.
inline constexpr float bipolar (uint32_t bits) noexcept
{
    return static_cast<float> (static_cast<int32_t> (bits)) * (1.0f / 2147483648.0f);
}

// Octaves from middle C: the "Key" source and filter key tracking.
inline constexpr float keyOctaves (int note) noexcept
{
    return static_cast<float> (note - 60) * (1.0f / 12.0f);
}

// Values this small only ever come from a decaying state; zeroing them keeps
// the arithmetic out of subnormal numbers, which are slow on x86.
inline float flushTiny (float x) noexcept
{
    return std::abs (x) < 1.0e-15f ? 0.0f : x;
}

// Bitwise equality (so -0 differs from 0 and NaN equals itself), as one OR of
// XORs over 32-bit words: no library call and no early exit, so the per-sample
// "did anything change" checks stay inline and vectorise.
template <typename T>
inline bool sameBits (const T& a, const T& b) noexcept
{
    static_assert (std::is_trivially_copyable_v<T> && sizeof (T) % 4 == 0);
    const auto* pa = reinterpret_cast<const unsigned char*> (&a);
    const auto* pb = reinterpret_cast<const unsigned char*> (&b);
    uint32_t diff = 0;
    for (std::size_t i = 0; i < sizeof (T); i += 4)
    {
        uint32_t x, y;
        std::memcpy (&x, pa + i, 4);
        std::memcpy (&y, pb + i, 4);
        diff |= x ^ y;
    }
    return diff == 0;
}

} // namespace tavi::control
