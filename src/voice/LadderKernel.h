#pragma once

// The ladder kernel of FilterSectionLanes, written once for any vector of lanes:
// four lanes (lanes::F4), eight as two fours side by side (lanes::F4x2) and eight
// in one register (the AVX2 build of FilterSectionLanesWide.cpp). Every operation
// is lane by lane and IEEE-exact, so a voice computes the same bits in whichever
// lane and whichever width it runs.
//
// Included by exactly the translation units that instantiate it, each with its own
// copy: everything here has internal linkage, so code built for a wider target can
// never stand in for the baseline's.
//
// A vector type V comes with Vec<V>: its Mask type, width, splat and load; the
// other operations (arithmetic, compares, select, clamp, any, all...) are found
// beside V by argument-dependent lookup.

#include "Filter.h"
#include "FilterSectionLanes.h"

namespace tavi
{
namespace
{
namespace ladder
{

template <typename V>
struct Vec;

// One ladder's state in each lane.
template <typename V>
struct LadderLanes
{
    using M = typename Vec<V>::Mask;
    V s0, s1, s2, s3, solved;

    void takeWhere (M m, const LadderLanes& o) noexcept
    {
        s0 = select (m, o.s0, s0);
        s1 = select (m, o.s1, s1);
        s2 = select (m, o.s2, s2);
        s3 = select (m, o.s3, s3);
        solved = select (m, o.solved, solved);
    }
};

// A filter mode per lane (Filter's mode shapes).
template <typename V>
struct ShapeLanes
{
    using M = typename Vec<V>::Mask;
    V f, w, l, h;
    M highPass1, highPass2;
};

// The ladder code is written once for a mode that differs lane by lane (Mode -1, the
// shapes read from ShapeLanes) and once per mode shared by all lanes, where the
// mode's zero and unit weights drop out. The two agree to the bit, but for the sign of
// an exact zero.
template <int Mode, typename V>
struct ModeOf
{
    using M = typename Vec<V>::Mask;
    static constexpr auto shape = Filter::kModes[Mode < 0 ? 0 : Mode];
    static constexpr bool generic = Mode < 0;

    static V pick (M perLane, bool fixed, V ifSet, V otherwise) noexcept
    {
        if constexpr (generic)
            return select (perLane, ifSet, otherwise);
        else
            return fixed ? ifSet : otherwise;
    }

    // w x a + v x b with this mode's weights.
    static V weigh (float v, V perLaneV, V a, float w, V perLaneW, V b) noexcept
    {
        if constexpr (generic)
            return perLaneV * a + perLaneW * b;
        else
        {
            if (v == 0.0f)
                return w == 1.0f ? b : (w == 0.0f ? Vec<V>::splat (0.0f) : Vec<V>::splat (w) * b);
            if (w == 0.0f)
                return v == 1.0f ? a : Vec<V>::splat (v) * a;
            return Vec<V>::splat (v) * a + (w == 1.0f ? b : Vec<V>::splat (w) * b);
        }
    }
};

// What one host sample's coefficient fixes for every sub-sample and both sides:
// the stages' gains and the feedback tap's slope B (see Filter::run).
template <int Mode, typename V>
struct StepLanes
{
    V g, h, k, feedback, B, bk;

    StepLanes (V gain, V kk, const ShapeLanes<V>& m) noexcept
        : g (gain), h (Vec<V>::splat (1.0f) - gain), k (kk), feedback (kk / Vec<V>::splat (Filter::kSatScale))
    {
        using Shape = ModeOf<Mode, V>;
        const V b1 = Shape::pick (m.highPass1, Shape::shape.highPass1, h, g);
        const V b2 = Shape::pick (m.highPass2, Shape::shape.highPass2, h * b1, g * b1);
        const V b4 = g * g * b2;
        B = Shape::weigh (Shape::shape.f, m.f, b2, Shape::shape.w, m.w, b4);
        bk = B * k;
    }
};

// control::flushTiny lane by lane.
template <typename V>
inline V flushTinyLanes (V x) noexcept
{
    return zeroWhere (abs (x) < Vec<V>::splat (1.0e-15f), x);
}

// True in lanes whose value is finite (x - x is 0 only then).
template <typename V>
inline typename Vec<V>::Mask finiteLanes (V x) noexcept
{
    return (x - x) == Vec<V>::splat (0.0f);
}

// Filter::run lane by lane.
template <int Mode, typename V>
inline V runLadder (LadderLanes<V>& st, V input, const StepLanes<Mode, V>& c, const ShapeLanes<V>& m) noexcept
{
    using Shape = ModeOf<Mode, V>;
    using M = typename Vec<V>::Mask;
    using W = Vec<V>;
    const V x = input * W::splat (Filter::kInputGain);
    const V g = c.g, h = c.h;
    V t0 = st.s0, t1 = st.s1, t2 = st.s2, t3 = st.s3;

    const V c1 = Shape::pick (m.highPass1, Shape::shape.highPass1, -h * t0, h * t0);
    const V c2 = Shape::pick (m.highPass2, Shape::shape.highPass2, h * (c1 - t1), g * c1 + h * t1);
    const V c4 = g * (g * c2 + h * t2) + h * t3;
    const V C = Shape::weigh (Shape::shape.f, m.f, c2, Shape::shape.w, m.w, c4);

    V a = st.solved;
    for (int i = 0; i < 2; ++i)
    {
        const V z = clamp (W::splat (Filter::kSatScale) * (c.B * a + C), W::splat (-3.0f), W::splat (3.0f));
        const V z2 = z * z;
        const V n = z * (W::splat (27.0f) + z2);
        const V d = W::splat (27.0f) + W::splat (9.0f) * z2;
        const V e = W::splat (9.0f) - z2;
        a = a - ((a - x) * d + c.feedback * n) * d / (d * d + c.bk * (e * e * e));
    }
    V solved = flushTinyLanes (a);

    const V bend = W::splat (Filter::kBend);
    V u = a + bend * a * a;
    V v = g * (u - t0);
    V lp = t0 + v;
    t0 = flushTinyLanes (lp + v);
    const V out1 = Shape::pick (m.highPass1, Shape::shape.highPass1, u - lp, lp);

    u = out1 + bend * out1 * out1;
    v = g * (u - t1);
    lp = t1 + v;
    t1 = flushTinyLanes (lp + v);
    const V out2 = Shape::pick (m.highPass2, Shape::shape.highPass2, u - lp, lp);

    u = out2 + bend * out2 * out2;
    v = g * (u - t2);
    const V out3 = t2 + v;
    t2 = flushTinyLanes (out3 + v);

    u = out3 + bend * out3 * out3;
    v = g * (u - t3);
    const V out4 = t3 + v;
    t3 = flushTinyLanes (out4 + v);

    const V y = Shape::weigh (Shape::shape.l, m.l, out2, Shape::shape.h, m.h, out4);

    // A non-finite result clears that lane's ladder and gives silence. Both taps count,
    // as in l x stage 2 + h x stage 4 with a zero weight, so no stage can latch.
    const M finite = finiteLanes ((out2 - out2) + (out4 - out4)) & finiteLanes (y);
    if (all (finite))
    {
        st = { t0, t1, t2, t3, solved };
        return y;
    }
    const M bad = ~finite;
    st = { zeroWhere (bad, t0), zeroWhere (bad, t1), zeroWhere (bad, t2), zeroWhere (bad, t3), zeroWhere (bad, solved) };
    return zeroWhere (bad, y);
}

template <typename V>
struct LaneSetup
{
    ShapeLanes<V> shapeA, shapeB;
    typename Vec<V>::Mask serial;
    bool stereo;
};

// The lanes' settings of one host sample, read from FilterLanes at lane `first` on.
template <int ModeA, int ModeB, typename V>
void runStretch (FilterLanes& lanes, int first, int steps, int factor, const LaneSetup<V>& setup,
                 LadderLanes<V>& al, LadderLanes<V>& ar, LadderLanes<V>& bl, LadderLanes<V>& br) noexcept
{
    using M = typename Vec<V>::Mask;
    using W = Vec<V>;
    const auto& shapeA = setup.shapeA;
    const auto& shapeB = setup.shapeB;
    const M serial = setup.serial;
    // Without a serial lane the B ladders must not wait for the A ladders' output (a select
    // would still read it), so the two chains of each sub-sample can run side by side.
    const bool anySerial = any (serial);

    for (int step = 0; step < steps; ++step)
    {
        const StepLanes<ModeA, V> coeffA (W::load (lanes.gA[step] + first), W::load (lanes.kA[step] + first), shapeA);
        const StepLanes<ModeB, V> coeffB (W::load (lanes.gB[step] + first), W::load (lanes.kB[step] + first), shapeB);
        const V driveA = W::load (lanes.driveA[step] + first), driveB = W::load (lanes.driveB[step] + first);
        const V levelA = W::load (lanes.levelA[step] + first), levelB = W::load (lanes.levelB[step] + first);
        const V blend = W::load (lanes.blend[step] + first), unblend = W::splat (1.0f) - blend;

        for (int k = step * factor; k < (step + 1) * factor; ++k)
        {
            const V inLeft = W::load (lanes.left[k] + first);
            const V xal = inLeft * driveA;
            const V aLeftOut = runLadder (al, xal, coeffA, shapeA) * levelA;
            const V xbl = (anySerial ? select (serial, aLeftOut, inLeft) : inLeft) * driveB;
            const V bLeftOut = runLadder (bl, xbl, coeffB, shapeB) * levelB;
            const V outLeft = select (serial, bLeftOut, aLeftOut * unblend + bLeftOut * blend);
            store (lanes.left[k] + first, outLeft);

            if (! setup.stereo)
            {
                store (lanes.right[k] + first, outLeft);
                continue;
            }

            // A right ladder whose input equals its left's takes the left's state and output.
            const V inRight = W::load (lanes.right[k] + first);
            const V xar = inRight * driveA;
            V aRightOut = runLadder (ar, xar, coeffA, shapeA) * levelA;
            const M sameA = xar == xal;
            ar.takeWhere (sameA, al);
            aRightOut = select (sameA, aLeftOut, aRightOut);

            const V xbr = (anySerial ? select (serial, aRightOut, inRight) : inRight) * driveB;
            V bRightOut = runLadder (br, xbr, coeffB, shapeB) * levelB;
            const M sameB = xbr == xbl;
            br.takeWhere (sameB, bl);
            bRightOut = select (sameB, bLeftOut, bRightOut);

            store (lanes.right[k] + first, select (serial, bRightOut, aRightOut * unblend + bRightOut * blend));
        }
    }
}

template <int ModeA, typename V>
void runStretchA (int modeB, FilterLanes& lanes, int first, int steps, int factor, const LaneSetup<V>& setup,
                  LadderLanes<V>& al, LadderLanes<V>& ar, LadderLanes<V>& bl, LadderLanes<V>& br) noexcept
{
    switch (modeB)
    {
        case 0: runStretch<ModeA, 0> (lanes, first, steps, factor, setup, al, ar, bl, br); break;
        case 1: runStretch<ModeA, 1> (lanes, first, steps, factor, setup, al, ar, bl, br); break;
        case 2: runStretch<ModeA, 2> (lanes, first, steps, factor, setup, al, ar, bl, br); break;
        case 3: runStretch<ModeA, 3> (lanes, first, steps, factor, setup, al, ar, bl, br); break;
        default: runStretch<ModeA, -1> (lanes, first, steps, factor, setup, al, ar, bl, br); break;
    }
}

// Runs Vec<V>::width lanes from `first` on: the ladders' state and the modes come from
// `ladders`, uniformMode says which mode all used lanes share (-1: none) per filter.
// An unused lane's modes must already be a used lane's, so that it breaks no shared mode.
template <typename V>
void runLanesOf (FilterLanes& lanes, LadderLaneState& ladders, int first, int steps, int factor,
                 const int (&uniformMode)[2]) noexcept
{
    using W = Vec<V>;
    constexpr int width = W::width;
    auto& state = ladders.state; // filter, field, lane

    alignas (32) float shape[2][4][width] {}; // A / B, f w l h, lane
    bool hp[2][2][width] {};
    bool serialLane[width] {};
    for (int lane = 0; lane < width; ++lane)
    {
        const FilterMode modes[2] { ladders.modeA[first + lane], ladders.modeB[first + lane] };
        for (int ab = 0; ab < 2; ++ab)
        {
            const auto& m = Filter::kModes[static_cast<int> (modes[ab]) & 3];
            shape[ab][0][lane] = m.f;
            shape[ab][1][lane] = m.w;
            shape[ab][2][lane] = m.l;
            shape[ab][3][lane] = m.h;
            hp[ab][0][lane] = m.highPass1;
            hp[ab][1][lane] = m.highPass2;
        }
        serialLane[lane] = ladders.serial[first + lane];
    }

    const auto shapeOf = [&] (int ab) {
        return ShapeLanes<V> { W::load (shape[ab][0]), W::load (shape[ab][1]), W::load (shape[ab][2]), W::load (shape[ab][3]),
                               Vec<V>::mask (hp[ab][0]), Vec<V>::mask (hp[ab][1]) };
    };
    const auto ladderOf = [&] (int f) {
        return LadderLanes<V> { W::load (state[f][0] + first), W::load (state[f][1] + first), W::load (state[f][2] + first),
                                W::load (state[f][3] + first), W::load (state[f][4] + first) };
    };
    const LaneSetup<V> setup { shapeOf (0), shapeOf (1), Vec<V>::mask (serialLane), lanes.stereo };
    LadderLanes<V> al = ladderOf (0), ar = ladderOf (1), bl = ladderOf (2), br = ladderOf (3);

    // One mode in all used lanes (the usual case) runs its own code; anything else the generic one.
    switch (uniformMode[0])
    {
        case 0: runStretchA<0> (uniformMode[1], lanes, first, steps, factor, setup, al, ar, bl, br); break;
        case 1: runStretchA<1> (uniformMode[1], lanes, first, steps, factor, setup, al, ar, bl, br); break;
        case 2: runStretchA<2> (uniformMode[1], lanes, first, steps, factor, setup, al, ar, bl, br); break;
        case 3: runStretchA<3> (uniformMode[1], lanes, first, steps, factor, setup, al, ar, bl, br); break;
        default: runStretchA<-1> (uniformMode[1], lanes, first, steps, factor, setup, al, ar, bl, br); break;
    }

    if (! lanes.stereo)
    {
        ar = al;
        br = bl;
    }

    const LadderLanes<V>* const ladderLanes[4] { &al, &ar, &bl, &br };
    for (int f = 0; f < 4; ++f)
    {
        const auto& l = *ladderLanes[f];
        store (state[f][0] + first, l.s0);
        store (state[f][1] + first, l.s1);
        store (state[f][2] + first, l.s2);
        store (state[f][3] + first, l.s3);
        store (state[f][4] + first, l.solved);
    }
}

} // namespace ladder
} // namespace
} // namespace tavi
