#include "FilterSectionLanes.h"

#include "dsp/Lanes.h"

#include <cstdint>
#include <initializer_list>

namespace tavi
{

void FilterLanes::clearLane (int lane, int first, int last, int factor) noexcept
{
    for (int step = first; step < last; ++step)
    {
        for (int k = step * factor; k < (step + 1) * factor; ++k)
            left[k][lane] = right[k][lane] = 0.0f;
        gA[step][lane] = gB[step][lane] = kA[step][lane] = kB[step][lane] = 0.0f;
        driveA[step][lane] = driveB[step][lane] = levelA[step][lane] = levelB[step][lane] = blend[step][lane] = 0.0f;
    }
}

void FilterLanes::repeatStep (int lane, int from, int first, int last) noexcept
{
    for (auto* row : { gA, gB, kA, kB, driveA, driveB, levelA, levelB, blend })
        for (int step = first; step < last; ++step)
            row[step][lane] = row[from][lane];
}

namespace
{

using lanes::F4;
using lanes::M4;

// Eight lanes as two four-wide vectors: where the processor has nothing wider, the
// two halves' serial chains still interleave in one loop.
struct F8x2
{
    F4 lo, hi;
};
struct M8x2
{
    M4 lo, hi;
};

// clang-format off
inline F8x2 operator+ (F8x2 a, F8x2 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline F8x2 operator- (F8x2 a, F8x2 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline F8x2 operator* (F8x2 a, F8x2 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
inline F8x2 operator/ (F8x2 a, F8x2 b) noexcept { return { a.lo / b.lo, a.hi / b.hi }; }
inline F8x2 operator- (F8x2 a) noexcept { return { -a.lo, -a.hi }; }
inline M8x2 operator< (F8x2 a, F8x2 b) noexcept { return { a.lo < b.lo, a.hi < b.hi }; }
inline M8x2 operator== (F8x2 a, F8x2 b) noexcept { return { a.lo == b.lo, a.hi == b.hi }; }
inline M8x2 operator& (M8x2 a, M8x2 b) noexcept { return { a.lo & b.lo, a.hi & b.hi }; }
inline M8x2 operator~ (M8x2 a) noexcept { return { ~a.lo, ~a.hi }; }
inline F8x2 select (M8x2 m, F8x2 a, F8x2 b) noexcept { return { select (m.lo, a.lo, b.lo), select (m.hi, a.hi, b.hi) }; }
inline F8x2 abs (F8x2 a) noexcept { return { abs (a.lo), abs (a.hi) }; }
inline F8x2 clamp (F8x2 x, F8x2 lo, F8x2 hi) noexcept { return { clamp (x.lo, lo.lo, hi.lo), clamp (x.hi, lo.hi, hi.hi) }; }
inline F8x2 zeroWhere (M8x2 m, F8x2 x) noexcept { return { zeroWhere (m.lo, x.lo), zeroWhere (m.hi, x.hi) }; }
inline bool any (M8x2 m) noexcept { return any (m.lo | m.hi); }
inline bool all (M8x2 m) noexcept { return all (m.lo & m.hi); }
inline void store (float* p, F8x2 x) noexcept { store (p, x.lo); store (p + 4, x.hi); }
// clang-format on

} // namespace

namespace
{
namespace ladder
{
template <typename V>
struct Vec;

template <>
struct Vec<F4>
{
    using Mask = M4;
    static constexpr int width = 4;
    static F4 splat (float x) noexcept { return lanes::splat (x); }
    static F4 load (const float* p) noexcept { return lanes::load (p); }
    static M4 mask (const bool* b) noexcept { return lanes::maskFromBools (b[0], b[1], b[2], b[3]); }
};

template <>
struct Vec<F8x2>
{
    using Mask = M8x2;
    static constexpr int width = 8;
    static F8x2 splat (float x) noexcept { return { lanes::splat (x), lanes::splat (x) }; }
    static F8x2 load (const float* p) noexcept { return { lanes::load (p), lanes::load (p + 4) }; }
    static M8x2 mask (const bool* b) noexcept { return { Vec<F4>::mask (b), Vec<F4>::mask (b + 4) }; }
};
} // namespace ladder
} // namespace
} // namespace tavi

#include "LadderKernel.h"

namespace tavi
{
namespace
{

using namespace lanes;
using ladder::LadderLanes;
using ladder::ShapeLanes;
using ladder::StepLanes;

#if defined(__x86_64__) || defined(_M_X64)
  #if defined(__GNUC__) || defined(__clang__)
bool processorHasWideLanes() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
  #else
bool processorHasWideLanes() noexcept
{
    return false;
}
  #endif
#else
bool processorHasWideLanes() noexcept
{
    return false;
}
#endif

// Read once at start-up, before any audio runs.
const bool wideAvailable = wideLanes::built() && processorHasWideLanes();
bool useWide = wideAvailable;

// A lone voice in parallel routing: its four ladders fill the four lanes (A left,
// A right, B left, B right) instead of one lane of up to four vectors. Each lane's
// arithmetic is the same as in the voice-per-lane layout.
template <int Mode>
void runAlone (FilterLanes& lanes, int lane, int steps, int factor, LadderLanes<F4>& st, const ShapeLanes<F4>& shape) noexcept
{
    const M4 rightLanes = maskFromBools (false, true, false, true);

    for (int step = 0; step < steps; ++step)
    {
        const float gA = lanes.gA[step][lane], gB = lanes.gB[step][lane];
        const float kA = lanes.kA[step][lane], kB = lanes.kB[step][lane];
        const float dA = lanes.driveA[step][lane], dB = lanes.driveB[step][lane];
        const float levelA = lanes.levelA[step][lane], levelB = lanes.levelB[step][lane];
        const float blend = lanes.blend[step][lane];
        const StepLanes<Mode, F4> coeff (lanesOf (gA, gA, gB, gB), lanesOf (kA, kA, kB, kB), shape);
        const F4 drive = lanesOf (dA, dA, dB, dB);

        for (int k = step * factor; k < (step + 1) * factor; ++k)
        {
            const float inLeft = lanes.left[k][lane], inRight = lanes.right[k][lane];
            const F4 x = lanesOf (inLeft, inRight, inLeft, inRight) * drive;
            F4 y = ladder::runLadder (st, x, coeff, shape);

            // A right ladder whose input equals its left's takes the left's state and output.
            const M4 same = (x == dupEven (x)) & rightLanes;
            if (any (same))
            {
                st = { select (same, dupEven (st.s0), st.s0), select (same, dupEven (st.s1), st.s1),
                       select (same, dupEven (st.s2), st.s2), select (same, dupEven (st.s3), st.s3),
                       select (same, dupEven (st.solved), st.solved) };
                y = select (same, dupEven (y), y);
            }

            float out[4];
            unpack (y, out);
            const float al = out[0] * levelA, ar = out[1] * levelA;
            const float bl = out[2] * levelB, br = out[3] * levelB;
            lanes.left[k][lane] = al * (1.0f - blend) + bl * blend;
            lanes.right[k][lane] = ar * (1.0f - blend) + br * blend;
        }
    }
}

} // namespace

void setLaneKernel (LaneKernel kernel) noexcept
{
    useWide = wideAvailable && kernel != LaneKernel::pairs;
}

bool wideLanesAvailable() noexcept
{
    return wideAvailable;
}

void runLadderLanes (FilterLanes& lanes, LadderLaneState& ladders, int steps, int factor) noexcept
{
    constexpr int width = FilterLanes::kWidth;
    auto& state = ladders.state; // filter, field, lane

    // The mode all used lanes share per filter (-1: they differ). An unused lane takes the
    // first used lane's modes, so that it never breaks a shared mode.
    int uniformMode[2] { -2, -2 };
    FilterMode fill[2] { FilterMode::lp24, FilterMode::lp24 };
    int used = 0, only = 0, highest = -1;
    for (int lane = 0; lane < width; ++lane)
    {
        if (! ladders.used[lane])
            continue;
        ++used;
        only = lane;
        highest = lane;
        const FilterMode modes[2] { ladders.modeA[lane], ladders.modeB[lane] };
        for (int ab = 0; ab < 2; ++ab)
        {
            const int m = static_cast<int32_t> (modes[ab]) & 3;
            if (uniformMode[ab] == -2)
            {
                uniformMode[ab] = m;
                fill[ab] = modes[ab];
            }
            else if (uniformMode[ab] != m)
            {
                uniformMode[ab] = -1;
            }
        }
    }
    if (used == 0)
        return;
    for (int lane = 0; lane < width; ++lane)
        if (! ladders.used[lane])
        {
            ladders.modeA[lane] = fill[0];
            ladders.modeB[lane] = fill[1];
        }

    // A lone voice in parallel routing packs its own four ladders into the lanes.
    if (used == 1 && ! ladders.serial[only])
    {
        const auto& ma = Filter::kModes[static_cast<int32_t> (ladders.modeA[only]) & 3];
        const auto& mb = Filter::kModes[static_cast<int32_t> (ladders.modeB[only]) & 3];
        const ShapeLanes<F4> packedShape { lanesOf (ma.f, ma.f, mb.f, mb.f), lanesOf (ma.w, ma.w, mb.w, mb.w),
                                           lanesOf (ma.l, ma.l, mb.l, mb.l), lanesOf (ma.h, ma.h, mb.h, mb.h),
                                           maskFromBools (ma.highPass1, ma.highPass1, mb.highPass1, mb.highPass1),
                                           maskFromBools (ma.highPass2, ma.highPass2, mb.highPass2, mb.highPass2) };
        alignas (16) float packed[5][4];
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 5; ++i)
                packed[i][f] = state[f][i][only];
        LadderLanes<F4> st { load (packed[0]), load (packed[1]), load (packed[2]), load (packed[3]), load (packed[4]) };
        // Both filters in one mode (the usual case) run that mode's own code.
        switch (&ma == &mb ? static_cast<int32_t> (ladders.modeA[only]) & 3 : -1)
        {
            case 0: runAlone<0> (lanes, only, steps, factor, st, packedShape); break;
            case 1: runAlone<1> (lanes, only, steps, factor, st, packedShape); break;
            case 2: runAlone<2> (lanes, only, steps, factor, st, packedShape); break;
            case 3: runAlone<3> (lanes, only, steps, factor, st, packedShape); break;
            default: runAlone<-1> (lanes, only, steps, factor, st, packedShape); break;
        }
        store (packed[0], st.s0);
        store (packed[1], st.s1);
        store (packed[2], st.s2);
        store (packed[3], st.s3);
        store (packed[4], st.solved);
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 5; ++i)
                state[f][i][only] = packed[i][f];
        return;
    }

    // Up to four voices fill one four-wide vector; more take all eight lanes. What the
    // empty lanes compute is never heard, but it must not be garbage that slows them down.
    const int lanesRun = highest < 4 ? 4 : width;
    for (int lane = 0; lane < lanesRun; ++lane)
        if (! ladders.used[lane])
            lanes.clearLane (lane, 0, steps, factor);
    if (highest < 4)
        ladder::runLanesOf<F4> (lanes, ladders, 0, steps, factor, uniformMode);
    else if (useWide)
        wideLanes::run (lanes, ladders, steps, factor, uniformMode);
    else
        ladder::runLanesOf<F8x2> (lanes, ladders, 0, steps, factor, uniformMode);
}

} // namespace tavi
