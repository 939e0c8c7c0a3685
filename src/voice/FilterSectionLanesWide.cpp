// The ladder kernel eight lanes wide in one AVX2 register. This file alone is built
// for AVX2 (and FMA) on x86-64; the rest of the instrument stays on the baseline and
// calls in here only after a processor check at start-up. Nothing here may be
// shared with baseline code: the kernel and the vector type have internal linkage,
// and no inline function of a shared header is used, so the linker can never pick
// a copy built for this target in the baseline's place.
//
// No fused multiply-adds: every product is rounded as in the four-wide kernel, so
// a voice sounds the same bits at either width.

#include "FilterSectionLanes.h"

#if defined(__AVX2__)

  #include <immintrin.h>

namespace tavi
{
namespace
{

struct F8
{
    __m256 v;
};
struct M8
{
    __m256 v;
};

// clang-format off
inline F8 operator+ (F8 a, F8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
inline F8 operator- (F8 a, F8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
inline F8 operator* (F8 a, F8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
inline F8 operator/ (F8 a, F8 b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
inline F8 operator- (F8 a) noexcept { return { _mm256_xor_ps (a.v, _mm256_set1_ps (-0.0f)) }; }
inline M8 operator< (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ) }; }
inline M8 operator== (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_EQ_OQ) }; }
inline M8 operator& (M8 a, M8 b) noexcept { return { _mm256_and_ps (a.v, b.v) }; }
inline M8 operator~ (M8 a) noexcept { return { _mm256_xor_ps (a.v, _mm256_castsi256_ps (_mm256_set1_epi32 (-1))) }; }
inline F8 select (M8 m, F8 a, F8 b) noexcept { return { _mm256_blendv_ps (b.v, a.v, m.v) }; }
inline F8 abs (F8 a) noexcept { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
// As the four-wide clamp: NaN goes to lo (max and min return their second operand when unordered).
inline F8 clamp (F8 x, F8 lo, F8 hi) noexcept { return { _mm256_min_ps (_mm256_max_ps (x.v, lo.v), hi.v) }; }
inline F8 zeroWhere (M8 m, F8 x) noexcept { return { _mm256_andnot_ps (m.v, x.v) }; }
inline bool any (M8 m) noexcept { return _mm256_movemask_ps (m.v) != 0; }
inline bool all (M8 m) noexcept { return _mm256_movemask_ps (m.v) == 0xFF; }
inline void store (float* p, F8 x) noexcept { _mm256_storeu_ps (p, x.v); }
// clang-format on

namespace ladder
{
template <typename V>
struct Vec;

template <>
struct Vec<F8>
{
    using Mask = M8;
    static constexpr int width = 8;
    static F8 splat (float x) noexcept { return { _mm256_set1_ps (x) }; }
    static F8 load (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
    static M8 mask (const bool* b) noexcept
    {
        const auto bit = [b] (int i) { return b[i] ? -1 : 0; };
        return { _mm256_castsi256_ps (_mm256_setr_epi32 (bit (0), bit (1), bit (2), bit (3), bit (4), bit (5), bit (6), bit (7))) };
    }
};
} // namespace ladder

} // namespace
} // namespace tavi

  #include "LadderKernel.h"

namespace tavi::wideLanes
{

bool built() noexcept
{
    return true;
}

void run (FilterLanes& lanes, LadderLaneState& ladders, int steps, int factor, const int (&uniformMode)[2]) noexcept
{
    ladder::runLanesOf<F8> (lanes, ladders, 0, steps, factor, uniformMode);
}

} // namespace tavi::wideLanes

#else

namespace tavi::wideLanes
{

bool built() noexcept
{
    return false;
}

void run (FilterLanes&, LadderLaneState&, int, int, const int (&)[2]) noexcept {}

} // namespace tavi::wideLanes

#endif
