/*
 * Gives the voice code one four-lane float type, F4, and a lane mask type, M4, with the same set
 * of operations under every build, so a group of voices is written once. The preprocessor picks
 * SSE2 or NEON intrinsics where they exist; otherwise the lanes are plain arrays and each
 * operation runs per element, mostly through map. Comparisons and maskFromBools make masks, which
 * select, zeroWhere, any and all consume. The shared helpers at the end are built only from these
 * operations, so they behave the same on every path.
 */
#pragma once

// Four floats side by side, one per voice of a group: SSE2 on x86-64, NEON on
// arm64, a plain array anywhere else. Every operation is lane by lane and
// IEEE-exact, so a voice computes the same bits in whichever lane it runs.

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
  #include <emmintrin.h>
  // Tested by the #if below; when neither flag gets defined, the scalar branch is compiled.
  #define KOLT_LANES_SSE2 1
#elif defined(__ARM_NEON) || defined(__ARM_NEON__) || defined(_M_ARM64)
  #include <arm_neon.h>
  #define KOLT_LANES_NEON 1
#endif

// One operation to a line, the three forms side by side.
// clang-format off
namespace tavi::lanes
{

#if KOLT_LANES_SSE2

struct F4
{
    __m128 v;
};
struct M4 // all ones or all zeros per lane
{
    __m128 v;
};

inline F4 splat (float x) noexcept { return { _mm_set1_ps (x) }; }
// The unaligned load and store read and write four consecutive floats at any float address, lane 0
// first.
inline F4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
inline void store (float* p, F4 x) noexcept { _mm_storeu_ps (p, x.v); }
inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
// XOR with -0.0 flips only the sign bit, so 0 becomes -0 and a NaN stays a NaN, as scalar unary
// minus does.
inline F4 operator- (F4 a) noexcept { return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) }; }
inline M4 operator< (F4 a, F4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline M4 operator== (F4 a, F4 b) noexcept { return { _mm_cmpeq_ps (a.v, b.v) }; }
inline M4 operator| (M4 a, M4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }
inline M4 operator& (M4 a, M4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
// Inverts every bit, so a lane that was all ones becomes all zeros and the reverse.
inline M4 operator~ (M4 a) noexcept { return { _mm_xor_ps (a.v, _mm_castsi128_ps (_mm_set1_epi32 (-1))) }; }
// Keeps a where the mask is set and b elsewhere, as (m AND a) OR (NOT m AND b). With m set in lane
// 0 only, lane 0 comes from a and lanes 1 to 3 from b.
inline F4 select (M4 m, F4 a, F4 b) noexcept { return { _mm_or_ps (_mm_and_ps (m.v, a.v), _mm_andnot_ps (m.v, b.v)) }; }
inline F4 abs (F4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
// x > lo ? (x < hi ? x : hi) : lo, NaN to lo (max and min return their second operand when unordered).
inline F4 clamp (F4 x, F4 lo, F4 hi) noexcept { return { _mm_min_ps (_mm_max_ps (x.v, lo.v), hi.v) }; }
inline M4 maskFromBools (bool a, bool b, bool c, bool d) noexcept
{
    // _mm_set_epi32 takes the highest lane first, so d is passed first and a lands in lane 0.
    return { _mm_castsi128_ps (_mm_set_epi32 (d ? -1 : 0, c ? -1 : 0, b ? -1 : 0, a ? -1 : 0)) };
}
// movemask packs the four lanes' sign bits into bits 0 to 3. A full mask gives 15, the value all()
// tests for.
inline bool any (M4 m) noexcept { return _mm_movemask_ps (m.v) != 0; }
inline bool all (M4 m) noexcept { return _mm_movemask_ps (m.v) == 15; }
// Shuffle (2, 2, 0, 0) yields {x0, x0, x2, x2}.
inline F4 dupEven (F4 x) noexcept { return { _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (2, 2, 0, 0)) }; }
inline F4 lanesOf (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
// andnot clears the lanes whose mask is set and keeps the others unchanged.
inline F4 zeroWhere (M4 m, F4 x) noexcept { return { _mm_andnot_ps (m.v, x.v) }; }
inline F4 sqrt (F4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
// Toward zero, for |a| < 2^31.
inline F4 truncate (F4 a) noexcept { return { _mm_cvtepi32_ps (_mm_cvttps_epi32 (a.v)) }; }
// 2^n for whole numbers n in -126..127, built from the exponent bits.
inline F4 powerOfTwo (F4 n) noexcept
{
    // Truncates n, adds the exponent bias 127 and shifts it into the exponent field, leaving the
    // mantissa zero. For n = 3, 130 << 23 is the bit pattern of 8.0f.
    return { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n.v), _mm_set1_epi32 (127)), 23)) };
}

#elif KOLT_LANES_NEON

struct F4
{
    float32x4_t v;
};
struct M4
{
    uint32x4_t v;
};

inline F4 splat (float x) noexcept { return { vdupq_n_f32 (x) }; }
inline F4 load (const float* p) noexcept { return { vld1q_f32 (p) }; }
inline void store (float* p, F4 x) noexcept { vst1q_f32 (p, x.v); }
inline F4 operator+ (F4 a, F4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept { return { vdivq_f32 (a.v, b.v) }; }
// Flips the sign bit, as the SSE path does.
inline F4 operator- (F4 a) noexcept { return { vnegq_f32 (a.v) }; }
inline M4 operator< (F4 a, F4 b) noexcept { return { vcltq_f32 (a.v, b.v) }; }
inline M4 operator== (F4 a, F4 b) noexcept { return { vceqq_f32 (a.v, b.v) }; }
inline M4 operator| (M4 a, M4 b) noexcept { return { vorrq_u32 (a.v, b.v) }; }
inline M4 operator& (M4 a, M4 b) noexcept { return { vandq_u32 (a.v, b.v) }; }
inline M4 operator~ (M4 a) noexcept { return { vmvnq_u32 (a.v) }; }
inline F4 select (M4 m, F4 a, F4 b) noexcept { return { vbslq_f32 (m.v, a.v, b.v) }; }
inline F4 abs (F4 a) noexcept { return { vabsq_f32 (a.v) }; }
inline F4 clamp (F4 x, F4 lo, F4 hi) noexcept
{
    // Two selects in place of max and min. lo < x is false for a NaN, so a NaN comes out as lo,
    // matching the SSE clamp.
    return select (lo < x, select (x < hi, x, hi), lo);
}
inline M4 maskFromBools (bool a, bool b, bool c, bool d) noexcept
{
    // Each lane's word is all ones for true and zero for false, the mask form that the compare
    // instructions produce.
    const uint32_t bits[4] { a ? ~0u : 0u, b ? ~0u : 0u, c ? ~0u : 0u, d ? ~0u : 0u };
    return { vld1q_u32 (bits) };
}
// The largest lane is nonzero if any lane is set. In all() the smallest lane is nonzero only if
// every lane is set.
inline bool any (M4 m) noexcept { return vmaxvq_u32 (m.v) != 0; }
inline bool all (M4 m) noexcept { return vminvq_u32 (m.v) != 0; }
// Transposing x with itself gives {x0, x0, x2, x2}, the same lanes as the SSE dupEven.
inline F4 dupEven (F4 x) noexcept { return { vtrn1q_f32 (x.v, x.v) }; }
inline F4 lanesOf (float a, float b, float c, float d) noexcept
{
    const float v[4] { a, b, c, d };
    return { vld1q_f32 (v) };
}
// Clears the bits of x where m is set, working on the floats' integer view.
inline F4 zeroWhere (M4 m, F4 x) noexcept { return { vreinterpretq_f32_u32 (vbicq_u32 (vreinterpretq_u32_f32 (x.v), m.v)) }; }
inline F4 sqrt (F4 a) noexcept { return { vsqrtq_f32 (a.v) }; }
// vcvtq_s32_f32 rounds toward zero, so this matches the SSE truncate.
inline F4 truncate (F4 a) noexcept { return { vcvtq_f32_s32 (vcvtq_s32_f32 (a.v)) }; }
inline F4 powerOfTwo (F4 n) noexcept
{
    return { vreinterpretq_f32_s32 (vshlq_n_s32 (vaddq_s32 (vcvtq_s32_f32 (n.v), vdupq_n_s32 (127)), 23)) };
}

#else

struct F4
{
    float v[4];
};
struct M4
{
    bool v[4];
};

// Applies op to the two lanes at each index. One-argument operations pass a twice and ignore the
// second value.
template <typename Op>
inline F4 map (F4 a, F4 b, Op op) noexcept
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}
inline F4 splat (float x) noexcept { return { { x, x, x, x } }; }
inline F4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline void store (float* p, F4 x) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = x.v[i];
}
inline F4 operator+ (F4 a, F4 b) noexcept { return map (a, b, [] (float x, float y) { return x + y; }); }
inline F4 operator- (F4 a, F4 b) noexcept { return map (a, b, [] (float x, float y) { return x - y; }); }
inline F4 operator* (F4 a, F4 b) noexcept { return map (a, b, [] (float x, float y) { return x * y; }); }
inline F4 operator/ (F4 a, F4 b) noexcept { return map (a, b, [] (float x, float y) { return x / y; }); }
inline F4 operator- (F4 a) noexcept { return { { -a.v[0], -a.v[1], -a.v[2], -a.v[3] } }; }
inline M4 operator< (F4 a, F4 b) noexcept { return { { a.v[0] < b.v[0], a.v[1] < b.v[1], a.v[2] < b.v[2], a.v[3] < b.v[3] } }; }
inline M4 operator== (F4 a, F4 b) noexcept { return { { a.v[0] == b.v[0], a.v[1] == b.v[1], a.v[2] == b.v[2], a.v[3] == b.v[3] } }; }
inline M4 operator| (M4 a, M4 b) noexcept { return { { a.v[0] || b.v[0], a.v[1] || b.v[1], a.v[2] || b.v[2], a.v[3] || b.v[3] } }; }
inline M4 operator& (M4 a, M4 b) noexcept { return { { a.v[0] && b.v[0], a.v[1] && b.v[1], a.v[2] && b.v[2], a.v[3] && b.v[3] } }; }
inline M4 operator~ (M4 a) noexcept { return { { ! a.v[0], ! a.v[1], ! a.v[2], ! a.v[3] } }; }
inline F4 select (M4 m, F4 a, F4 b) noexcept
{
    return { { m.v[0] ? a.v[0] : b.v[0], m.v[1] ? a.v[1] : b.v[1], m.v[2] ? a.v[2] : b.v[2], m.v[3] ? a.v[3] : b.v[3] } };
}
inline F4 abs (F4 a) noexcept { return map (a, a, [] (float x, float) { return std::fabs (x); }); }
inline F4 clamp (F4 x, F4 lo, F4 hi) noexcept
{
    // Max with lo, then min with hi. a > b is false when a is NaN, so a NaN becomes lo, as on the
    // vector paths.
    return map (map (x, lo, [] (float a, float b) { return a > b ? a : b; }), hi,
                [] (float a, float b) { return a < b ? a : b; });
}
inline M4 maskFromBools (bool a, bool b, bool c, bool d) noexcept { return { { a, b, c, d } }; }
inline bool any (M4 m) noexcept { return m.v[0] || m.v[1] || m.v[2] || m.v[3]; }
inline bool all (M4 m) noexcept { return m.v[0] && m.v[1] && m.v[2] && m.v[3]; }
inline F4 dupEven (F4 x) noexcept { return { { x.v[0], x.v[0], x.v[2], x.v[2] } }; }
inline F4 lanesOf (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
inline F4 zeroWhere (M4 m, F4 x) noexcept { return select (m, splat (0.0f), x); }
inline F4 sqrt (F4 a) noexcept { return map (a, a, [] (float x, float) { return std::sqrt (x); }); }
inline F4 truncate (F4 a) noexcept
{
    // Converting to int32 drops the fraction toward zero, the same as the vector truncate.
    return map (a, a, [] (float x, float) { return static_cast<float> (static_cast<int32_t> (x)); });
}
inline F4 powerOfTwo (F4 n) noexcept
{
    // bit_cast reads the built exponent bits as a float, the same construction the vector paths
    // use.
    return map (n, n, [] (float x, float)
                { return std::bit_cast<float> (static_cast<uint32_t> (static_cast<int32_t> (x) + 127) << 23); });
}

#endif

// Lanes 0 .. 3 of a vector as plain floats.
inline void unpack (F4 x, float (&out)[4]) noexcept { store (out, x); }

// control::flushTiny lane by lane.
inline F4 flushTiny (F4 x) noexcept { return zeroWhere (abs (x) < splat (1.0e-15f), x); }

// True in lanes whose value is finite (x - x is 0 only then).
inline M4 isFinite (F4 x) noexcept { return (x - x) == splat (0.0f); }

} // namespace tavi::lanes
// clang-format on
