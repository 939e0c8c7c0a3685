#include "FilterSectionLanes.h"

#include "dsp/Lanes.h"

#include <cstdint>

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

namespace
{

using namespace lanes;

// One ladder's state in each of the four lanes.
struct LadderLanes
{
    F4 s0, s1, s2, s3, solved;

    void takeWhere (M4 m, const LadderLanes& o) noexcept
    {
        s0 = select (m, o.s0, s0);
        s1 = select (m, o.s1, s1);
        s2 = select (m, o.s2, s2);
        s3 = select (m, o.s3, s3);
        solved = select (m, o.solved, solved);
    }
};

// A filter mode per lane (Filter's mode shapes).
struct ShapeLanes
{
    F4 f, w, l, h;
    M4 highPass1, highPass2;
};

// The ladder code is written once for a mode that differs lane by lane (Mode -1, the
// shapes read from ShapeLanes) and once per mode shared by all four lanes, where the
// mode's zero and unit weights drop out. The two agree to the bit, but for the sign of
// an exact zero.
template <int Mode>
struct ModeOf
{
    static constexpr auto shape = Filter::kModes[Mode < 0 ? 0 : Mode];
    static constexpr bool generic = Mode < 0;

    static F4 pick (M4 perLane, bool fixed, F4 ifSet, F4 otherwise) noexcept
    {
        if constexpr (generic)
            return select (perLane, ifSet, otherwise);
        else
            return fixed ? ifSet : otherwise;
    }

    // w x a + v x b with this mode's weights.
    static F4 weigh (float v, F4 perLaneV, F4 a, float w, F4 perLaneW, F4 b) noexcept
    {
        if constexpr (generic)
            return perLaneV * a + perLaneW * b;
        else
        {
            if (v == 0.0f)
                return w == 1.0f ? b : (w == 0.0f ? splat (0.0f) : splat (w) * b);
            if (w == 0.0f)
                return v == 1.0f ? a : splat (v) * a;
            return splat (v) * a + (w == 1.0f ? b : splat (w) * b);
        }
    }
};

// What one host sample's coefficient fixes for every sub-sample and both sides:
// the stages' gains and the feedback tap's slope B (see Filter::run).
template <int Mode>
struct StepLanes
{
    F4 g, h, k, feedback, B, bk;

    StepLanes (F4 gain, F4 kk, const ShapeLanes& m) noexcept
        : g (gain), h (splat (1.0f) - gain), k (kk), feedback (kk / splat (Filter::kSatScale))
    {
        using M = ModeOf<Mode>;
        const F4 b1 = M::pick (m.highPass1, M::shape.highPass1, h, g);
        const F4 b2 = M::pick (m.highPass2, M::shape.highPass2, h * b1, g * b1);
        const F4 b4 = g * g * b2;
        B = M::weigh (M::shape.f, m.f, b2, M::shape.w, m.w, b4);
        bk = B * k;
    }
};

// Filter::run lane by lane.
template <int Mode>
inline F4 runLadder (LadderLanes& st, F4 input, const StepLanes<Mode>& c, const ShapeLanes& m) noexcept
{
    using M = ModeOf<Mode>;
    const F4 x = input * splat (Filter::kInputGain);
    const F4 g = c.g, h = c.h;
    F4 t0 = st.s0, t1 = st.s1, t2 = st.s2, t3 = st.s3;

    const F4 c1 = M::pick (m.highPass1, M::shape.highPass1, -h * t0, h * t0);
    const F4 c2 = M::pick (m.highPass2, M::shape.highPass2, h * (c1 - t1), g * c1 + h * t1);
    const F4 c4 = g * (g * c2 + h * t2) + h * t3;
    const F4 C = M::weigh (M::shape.f, m.f, c2, M::shape.w, m.w, c4);

    F4 a = st.solved;
    for (int i = 0; i < 2; ++i)
    {
        const F4 z = clamp (splat (Filter::kSatScale) * (c.B * a + C), splat (-3.0f), splat (3.0f));
        const F4 z2 = z * z;
        const F4 n = z * (splat (27.0f) + z2);
        const F4 d = splat (27.0f) + splat (9.0f) * z2;
        const F4 e = splat (9.0f) - z2;
        a = a - ((a - x) * d + c.feedback * n) * d / (d * d + c.bk * (e * e * e));
    }
    F4 solved = flushTiny (a);

    const F4 bend = splat (Filter::kBend);
    F4 u = a + bend * a * a;
    F4 v = g * (u - t0);
    F4 lp = t0 + v;
    t0 = flushTiny (lp + v);
    const F4 out1 = M::pick (m.highPass1, M::shape.highPass1, u - lp, lp);

    u = out1 + bend * out1 * out1;
    v = g * (u - t1);
    lp = t1 + v;
    t1 = flushTiny (lp + v);
    const F4 out2 = M::pick (m.highPass2, M::shape.highPass2, u - lp, lp);

    u = out2 + bend * out2 * out2;
    v = g * (u - t2);
    const F4 out3 = t2 + v;
    t2 = flushTiny (out3 + v);

    u = out3 + bend * out3 * out3;
    v = g * (u - t3);
    const F4 out4 = t3 + v;
    t3 = flushTiny (out4 + v);

    const F4 y = M::weigh (M::shape.l, m.l, out2, M::shape.h, m.h, out4);

    // A non-finite result clears that lane's ladder and gives silence. Both taps count,
    // as in l x stage 2 + h x stage 4 with a zero weight, so no stage can latch.
    const M4 finite = isFinite ((out2 - out2) + (out4 - out4)) & isFinite (y);
    if (all (finite))
    {
        st = { t0, t1, t2, t3, solved };
        return y;
    }
    const M4 bad = ~finite;
    st = { zeroWhere (bad, t0), zeroWhere (bad, t1), zeroWhere (bad, t2), zeroWhere (bad, t3), zeroWhere (bad, solved) };
    return zeroWhere (bad, y);
}

struct LaneSetup
{
    ShapeLanes shapeA, shapeB;
    M4 serial;
    bool stereo;
};

template <int ModeA, int ModeB>
void runStretch (FilterLanes& lanes, int steps, int factor, const LaneSetup& setup, LadderLanes& al,
                 LadderLanes& ar, LadderLanes& bl, LadderLanes& br) noexcept
{
    const auto& shapeA = setup.shapeA;
    const auto& shapeB = setup.shapeB;
    const M4 serial = setup.serial;
    // Without a serial lane the B ladders must not wait for the A ladders' output (a select
    // would still read it), so the two chains of each sub-sample can run side by side.
    const bool anySerial = any (serial);

    for (int step = 0; step < steps; ++step)
    {
        const StepLanes<ModeA> coeffA (load (lanes.gA[step]), load (lanes.kA[step]), shapeA);
        const StepLanes<ModeB> coeffB (load (lanes.gB[step]), load (lanes.kB[step]), shapeB);
        const F4 driveA = load (lanes.driveA[step]), driveB = load (lanes.driveB[step]);
        const F4 levelA = load (lanes.levelA[step]), levelB = load (lanes.levelB[step]);
        const F4 blend = load (lanes.blend[step]), unblend = splat (1.0f) - blend;

        for (int k = step * factor; k < (step + 1) * factor; ++k)
        {
            const F4 inLeft = load (lanes.left[k]);
            const F4 xal = inLeft * driveA;
            const F4 aLeftOut = runLadder (al, xal, coeffA, shapeA) * levelA;
            const F4 xbl = (anySerial ? select (serial, aLeftOut, inLeft) : inLeft) * driveB;
            const F4 bLeftOut = runLadder (bl, xbl, coeffB, shapeB) * levelB;
            const F4 outLeft = select (serial, bLeftOut, aLeftOut * unblend + bLeftOut * blend);
            store (lanes.left[k], outLeft);

            if (! setup.stereo)
            {
                store (lanes.right[k], outLeft);
                continue;
            }

            // A right ladder whose input equals its left's takes the left's state and output.
            const F4 inRight = load (lanes.right[k]);
            const F4 xar = inRight * driveA;
            F4 aRightOut = runLadder (ar, xar, coeffA, shapeA) * levelA;
            const M4 sameA = xar == xal;
            ar.takeWhere (sameA, al);
            aRightOut = select (sameA, aLeftOut, aRightOut);

            const F4 xbr = (anySerial ? select (serial, aRightOut, inRight) : inRight) * driveB;
            F4 bRightOut = runLadder (br, xbr, coeffB, shapeB) * levelB;
            const M4 sameB = xbr == xbl;
            br.takeWhere (sameB, bl);
            bRightOut = select (sameB, bLeftOut, bRightOut);

            store (lanes.right[k], select (serial, bRightOut, aRightOut * unblend + bRightOut * blend));
        }
    }
}

template <int ModeA>
void runStretchA (int modeB, FilterLanes& lanes, int steps, int factor, const LaneSetup& setup, LadderLanes& al,
                  LadderLanes& ar, LadderLanes& bl, LadderLanes& br) noexcept
{
    switch (modeB)
    {
        case 0: runStretch<ModeA, 0> (lanes, steps, factor, setup, al, ar, bl, br); break;
        case 1: runStretch<ModeA, 1> (lanes, steps, factor, setup, al, ar, bl, br); break;
        case 2: runStretch<ModeA, 2> (lanes, steps, factor, setup, al, ar, bl, br); break;
        case 3: runStretch<ModeA, 3> (lanes, steps, factor, setup, al, ar, bl, br); break;
        default: runStretch<ModeA, -1> (lanes, steps, factor, setup, al, ar, bl, br); break;
    }
}

// A lone voice in parallel routing: its four ladders fill the four lanes (A left,
// A right, B left, B right) instead of one lane of up to four vectors. Each lane's
// arithmetic is the same as in the voice-per-lane layout.
void runAlone (FilterLanes& lanes, int lane, int steps, int factor, LadderLanes& st, const ShapeLanes& shape) noexcept
{
    const M4 rightLanes = maskFromBools (false, true, false, true);

    for (int step = 0; step < steps; ++step)
    {
        const float gA = lanes.gA[step][lane], gB = lanes.gB[step][lane];
        const float kA = lanes.kA[step][lane], kB = lanes.kB[step][lane];
        const float dA = lanes.driveA[step][lane], dB = lanes.driveB[step][lane];
        const float levelA = lanes.levelA[step][lane], levelB = lanes.levelB[step][lane];
        const float blend = lanes.blend[step][lane];
        const StepLanes<-1> coeff (lanesOf (gA, gA, gB, gB), lanesOf (kA, kA, kB, kB), shape);
        const F4 drive = lanesOf (dA, dA, dB, dB);

        for (int k = step * factor; k < (step + 1) * factor; ++k)
        {
            const float inLeft = lanes.left[k][lane], inRight = lanes.right[k][lane];
            const F4 x = lanesOf (inLeft, inRight, inLeft, inRight) * drive;
            F4 y = runLadder (st, x, coeff, shape);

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


void runLadderLanes (FilterLanes& lanes, LadderLaneState& ladders, int steps, int factor) noexcept
{
    auto& state = ladders.state;          // filter, field, lane
    alignas (16) float shape[2][4][4] {}; // A / B, f w l h, lane
    bool hp[2][2][4] {};

    // An unused lane takes the first used lane's modes, so that it never breaks a shared mode.
    int uniformMode[2] { -2, -2 };
    FilterMode fill[2] { FilterMode::lp24, FilterMode::lp24 };
    for (int lane = 0; lane < 4; ++lane)
    {
        if (! ladders.used[lane])
            continue;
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

    for (int lane = 0; lane < 4; ++lane)
    {
        const bool used = ladders.used[lane];
        const FilterMode modes[2] { used ? ladders.modeA[lane] : fill[0], used ? ladders.modeB[lane] : fill[1] };
        for (int ab = 0; ab < 2; ++ab)
        {
            const auto& m = Filter::kModes[static_cast<int32_t> (modes[ab]) & 3];
            shape[ab][0][lane] = m.f;
            shape[ab][1][lane] = m.w;
            shape[ab][2][lane] = m.l;
            shape[ab][3][lane] = m.h;
            hp[ab][0][lane] = m.highPass1;
            hp[ab][1][lane] = m.highPass2;
        }
    }

    // A lone voice in parallel routing packs its own four ladders into the lanes.
    int used = 0, only = 0;
    for (int lane = 0; lane < 4; ++lane)
        if (ladders.used[lane])
        {
            ++used;
            only = lane;
        }
    if (used == 1 && ! ladders.serial[only])
    {
        const auto& ma = Filter::kModes[static_cast<int32_t> (ladders.modeA[only]) & 3];
        const auto& mb = Filter::kModes[static_cast<int32_t> (ladders.modeB[only]) & 3];
        const ShapeLanes packedShape { lanesOf (ma.f, ma.f, mb.f, mb.f), lanesOf (ma.w, ma.w, mb.w, mb.w),
                                       lanesOf (ma.l, ma.l, mb.l, mb.l), lanesOf (ma.h, ma.h, mb.h, mb.h),
                                       maskFromBools (ma.highPass1, ma.highPass1, mb.highPass1, mb.highPass1),
                                       maskFromBools (ma.highPass2, ma.highPass2, mb.highPass2, mb.highPass2) };
        alignas (16) float packed[5][4];
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 5; ++i)
                packed[i][f] = state[f][i][only];
        LadderLanes st { load (packed[0]), load (packed[1]), load (packed[2]), load (packed[3]), load (packed[4]) };
        runAlone (lanes, only, steps, factor, st, packedShape);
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

    const auto shapeOf = [&] (int ab) {
        return ShapeLanes { load (shape[ab][0]), load (shape[ab][1]), load (shape[ab][2]), load (shape[ab][3]),
                            maskFromBools (hp[ab][0][0], hp[ab][0][1], hp[ab][0][2], hp[ab][0][3]),
                            maskFromBools (hp[ab][1][0], hp[ab][1][1], hp[ab][1][2], hp[ab][1][3]) };
    };
    const auto ladderOf = [&] (int f) {
        return LadderLanes { load (state[f][0]), load (state[f][1]), load (state[f][2]), load (state[f][3]),
                             load (state[f][4]) };
    };
    const auto& serialLane = ladders.serial;
    const LaneSetup setup { shapeOf (0), shapeOf (1), maskFromBools (serialLane[0], serialLane[1], serialLane[2], serialLane[3]),
                            lanes.stereo };
    LadderLanes al = ladderOf (0), ar = ladderOf (1), bl = ladderOf (2), br = ladderOf (3);
    const bool stereo = lanes.stereo;

    // One mode in all used lanes (the usual case) runs its own code; anything else the generic one.
    switch (uniformMode[0])
    {
        case 0: runStretchA<0> (uniformMode[1], lanes, steps, factor, setup, al, ar, bl, br); break;
        case 1: runStretchA<1> (uniformMode[1], lanes, steps, factor, setup, al, ar, bl, br); break;
        case 2: runStretchA<2> (uniformMode[1], lanes, steps, factor, setup, al, ar, bl, br); break;
        case 3: runStretchA<3> (uniformMode[1], lanes, steps, factor, setup, al, ar, bl, br); break;
        default: runStretchA<-1> (uniformMode[1], lanes, steps, factor, setup, al, ar, bl, br); break;
    }

    if (! stereo)
    {
        ar = al;
        br = bl;
    }

    const LadderLanes* const ladderLanes[4] { &al, &ar, &bl, &br };
    for (int f = 0; f < 4; ++f)
    {
        const auto& l = *ladderLanes[f];
        store (state[f][0], l.s0);
        store (state[f][1], l.s1);
        store (state[f][2], l.s2);
        store (state[f][3], l.s3);
        store (state[f][4], l.solved);
    }
}

} // namespace tavi
