#pragma once

// The space reverb's vector helpers: a sine of four phases, the eight-point
// Hadamard mix and the four-point reads of a register's worth of delay lines.
// Pure functions without state, inlined into the per-sample code of the bank and
// the stereo network; whatever thread runs those runs these.
//
// Heavy on juce_dsp, so only the translation units that run the reverb include it
// (through SpaceBankProcess.h and SpaceStereoProcess.h), not the engine's header.

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace tavi::vorel
{

using Vec = juce::dsp::SIMDRegister<float>;

inline constexpr uint32_t kSignBit = 0x80000000u, kMagnitudeBits = 0x7fffffffu;

// The hand-written SSE below works on four lanes, the register's width unless the
// build targets AVX2 (then the register code runs alone).
#if JUCE_USE_SSE_INTRINSICS && ! defined(__AVX2__)
  #define VOREL_SSE 1
#else
  #define VOREL_SSE 0
#endif

// sin for phases in 0..2 pi, a register at a time: folded onto 0..pi/2, where the
// series to x^11 is exact to 6e-8. Written with the register's own operations because
// the compiler will not turn a scalar compare into vector code by itself.
forcedinline Vec sineOfPhase (Vec phase) noexcept
{
    const auto pi = Vec::expand (std::numbers::pi_v<float>);
    const auto t = phase - pi;
    const auto a = t & kMagnitudeBits; // |t| in one operation; the register's abs takes four
    const auto x = Vec::min (a, pi - a);
    // The odd series in Estrin's form: short dependency chains, as these sit on the
    // per-sample critical path.
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    const auto x8 = x4 * x4;
    const auto low = x2 * (-1.0f / 6.0f) + 1.0f;
    const auto mid = x2 * (-1.0f / 5040.0f) + 1.0f / 120.0f;
    const auto high = x2 * (-1.0f / 39916800.0f) + 1.0f / 362880.0f;
    const auto s = x * (low + x4 * mid + x8 * high);
    // s >= +0, negated where t > 0. Adding zero turns the -0 that the sign flip makes
    // of s = +0 back into the +0 that 0 - s gave.
    return (s ^ (Vec::greaterThan (t, Vec::expand (0.0f)) & kSignBit)) + 0.0f;
}

// The sines of up to four phases (0..2 pi) at once. The arrays span a whole register,
// which is wider than four under AVX.
struct Sines
{
    alignas (sizeof (Vec)) float value[Vec::SIMDNumElements];

    Sines (float a, float b, float c = 0.0f, float d = 0.0f) noexcept
    {
        alignas (sizeof (Vec)) const float phases[Vec::SIMDNumElements] { a, b, c, d };
        sineOfPhase (Vec::fromRawArray (phases)).copyToRawArray (value);
    }
};

// Hadamard transform of eight values, Sylvester order (unnormalised), with the
// same additions in the same order however it is computed.
#if VOREL_SSE
forcedinline void hadamard8 (__m128 low, __m128 high, __m128& outLow, __m128& outHigh) noexcept
{
    const __m128 signOdd = _mm_castsi128_ps (_mm_setr_epi32 (0, (int) kSignBit, 0, (int) kSignBit));
    const __m128 signHigh = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, (int) kSignBit, (int) kSignBit));
    auto fourPoint = [&] (__m128 v) {
        // Pairs (0, 1), (2, 3), then (0, 2), (1, 3); a + (-b) is a - b to the bit.
        v = _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)),
                        _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1)), signOdd));
        return _mm_add_ps (_mm_movelh_ps (v, v), _mm_xor_ps (_mm_movehl_ps (v, v), signHigh));
    };
    const __m128 a = fourPoint (low);
    const __m128 b = fourPoint (high);
    outLow = _mm_add_ps (a, b);
    outHigh = _mm_sub_ps (a, b);
}
#else
forcedinline void butterfly (float& a, float& b) noexcept
{
    const float sum = a + b;
    b = a - b;
    a = sum;
}

forcedinline void hadamard8 (const float* in, float* m) noexcept
{
    std::copy (in, in + 8, m);
    butterfly (m[0], m[1]);
    butterfly (m[2], m[3]);
    butterfly (m[4], m[5]);
    butterfly (m[6], m[7]);
    butterfly (m[0], m[2]);
    butterfly (m[1], m[3]);
    butterfly (m[4], m[6]);
    butterfly (m[5], m[7]);
    butterfly (m[0], m[4]);
    butterfly (m[1], m[5]);
    butterfly (m[2], m[6]);
    butterfly (m[3], m[7]);
}
#endif

// The four interpolation points of a register's worth of lines, one register per
// point: lane k holds buffer[start[k] + point].
struct LinePoints
{
    Vec p0, p1, p2, p3;
};

forcedinline LinePoints readPoints (const float* buffer, const int* start) noexcept
{
#if VOREL_SSE
    // A line's four points are adjacent: one unaligned load each, then a transpose.
    __m128 r0 = _mm_loadu_ps (buffer + start[0]);
    __m128 r1 = _mm_loadu_ps (buffer + start[1]);
    __m128 r2 = _mm_loadu_ps (buffer + start[2]);
    __m128 r3 = _mm_loadu_ps (buffer + start[3]);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    return { Vec::fromNative (r0), Vec::fromNative (r1), Vec::fromNative (r2), Vec::fromNative (r3) };
#else
    constexpr size_t lanes = Vec::SIMDNumElements;
    alignas (32) float points[4][lanes];
    for (size_t k = 0; k < lanes; ++k)
        for (size_t p = 0; p < 4; ++p)
            points[p][k] = buffer[start[k] + (int) p];
    return { Vec::fromRawArray (points[0]), Vec::fromRawArray (points[1]), Vec::fromRawArray (points[2]),
             Vec::fromRawArray (points[3]) };
#endif
}

} // namespace tavi::vorel
