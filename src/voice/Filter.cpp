#include "Filter.h"

#include "ControlMath.h"

#include <cmath>

namespace tavi
{

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr float kInputGain = 1.2058823f;
constexpr float kMaxFeedback = 4.4f;
constexpr float kSatScale = 2.73f; // the feedback saturates around 1 / 2.73 of full level
constexpr float kBend = 0.004f;    // each stage's slight even-order asymmetry

// Stages 1 and 2 may be high-pass; the feedback taps f x stage 2 + w x stage 4;
// the output is l x stage 2 + h x stage 4.
struct ModeShape
{
    bool highPass1, highPass2;
    float f, w, l, h;
};

constexpr ModeShape kModes[] = {
    { false, false, 0.0f, 1.0f, 0.0f, 1.0f },              // LP 24
    { true, true, 0.0f, 0.7704918f, 0.0f, 1.0f },          // BP 12
    { true, false, 0.39166668f, 1.0f, 0.3125f, 0.6875f }, // BP 6
    { true, true, 0.39166668f, 0.0f, 1.0f, 0.0f },         // HP 12
};

// Trapezoidal one-pole: returns the low-pass, updates the state.
inline float onePole (float u, float& s, float g) noexcept
{
    const float v = g * (u - s);
    const float y = s + v;
    s = y + v;
    return y;
}

} // namespace

FilterMode filterModeFromIndex (int32_t index) noexcept
{
    return index >= 0 && index <= 3 ? static_cast<FilterMode> (index) : FilterMode::lp24;
}

void Filter::prepare (float rate) noexcept
{
    sampleRate = rate;
    g = 0.0f;
    lastCutoff = -1.0f;
    reset();
}

void Filter::reset() noexcept
{
    for (auto& s : stages)
        s = 0.0f;
    solvedInput = 0.0f;
}

void Filter::setCutoff (float cutoffHz) noexcept
{
    float fc = control::clamp (cutoffHz, kMinCutoff, kMaxCutoff);
    fc = std::fmin (fc, 0.49f * sampleRate);

    if (std::abs (fc - lastCutoff) > 0.001f * lastCutoff)
    {
        const float t = std::tan (kPi * fc / sampleRate);
        g = t / (1.0f + t);
        lastCutoff = fc;
    }
}

template <FilterMode mode>
float Filter::run (float input, float resonance) noexcept
{
    constexpr auto m = kModes[static_cast<int32_t> (mode)];
    const float x = input * kInputGain;
    const float k = kMaxFeedback * resonance;
    const float h = 1.0f - g;

    float s0 = stages[0], s1 = stages[1], s2 = stages[2], s3 = stages[3];

    // With the states fixed, each stage is affine in its input (low-pass
    // g u + (1 - g) s, high-pass (1 - g)(u - s)), so the feedback tap is B A + C
    // for a ladder input A. The stages' bend is left out of the prediction.
    const float b1 = m.highPass1 ? h : g;
    const float c1 = m.highPass1 ? -h * s0 : h * s0;
    const float b2 = m.highPass2 ? h * b1 : g * b1;
    const float c2 = m.highPass2 ? h * (c1 - s1) : g * c1 + h * s1;
    const float b4 = g * g * b2;
    const float c4 = g * (g * c2 + h * s2) + h * s3;
    const float B = m.f * b2 + m.w * b4;
    const float C = m.f * c2 + m.w * c4;

    // A = x - (k / 2.73) sat(2.73 (B A + C)), two Newton steps from the last
    // solution. The slope uses 1 - sat^2 for sat'; B, k >= 0 keep it >= 1.
    // sat(z) = z (27 + z^2) / (27 + 9 z^2) = n / d (the rational is exactly +-1 at
    // z = +-3, so clamping z gives the hard limit beyond). Written over n and d the
    // step residual / slope needs one division instead of two:
    // (r0 d + (k / 2.73) n) d / (d^2 + B k (d^2 - n^2)), with d^2 - n^2 = (9 - z^2)^3.
    const float feedback = k / kSatScale;
    const float bk = B * k;
    float a = solvedInput;
    for (int i = 0; i < 2; ++i)
    {
        const float z = control::clamp (kSatScale * (B * a + C), -3.0f, 3.0f);
        const float z2 = z * z;
        const float n = z * (27.0f + z2);
        const float d = 27.0f + 9.0f * z2;
        const float e = 9.0f - z2;
        a -= ((a - x) * d + feedback * n) * d / (d * d + bk * (e * e * e));
    }
    solvedInput = control::flushTiny (a);

    float u = a + kBend * a * a;
    float y = onePole (u, s0, g);
    const float out1 = m.highPass1 ? u - y : y;

    u = out1 + kBend * out1 * out1;
    y = onePole (u, s1, g);
    const float out2 = m.highPass2 ? u - y : y;

    u = out2 + kBend * out2 * out2;
    const float out3 = onePole (u, s2, g);

    u = out3 + kBend * out3 * out3;
    const float out4 = onePole (u, s3, g);

    stages[0] = control::flushTiny (s0);
    stages[1] = control::flushTiny (s1);
    stages[2] = control::flushTiny (s2);
    stages[3] = control::flushTiny (s3);

    const float out = m.l * out2 + m.h * out4;
    if (! std::isfinite (out))
    {
        reset();
        return 0.0f;
    }
    return out;
}

template float Filter::run<FilterMode::lp24> (float, float) noexcept;
template float Filter::run<FilterMode::bp12> (float, float) noexcept;
template float Filter::run<FilterMode::bp6> (float, float) noexcept;
template float Filter::run<FilterMode::hp12> (float, float) noexcept;

#if defined(__GNUC__) || defined(__clang__)
namespace
{

// Four lanes in one SSE / NEON register through the compilers' vector extension.
using V4 = float __attribute__ ((vector_size (16)));
using M4 = int32_t __attribute__ ((vector_size (16)));

inline V4 splat (float x) noexcept { return V4 { x, x, x, x }; }
inline V4 select (M4 mask, V4 a, V4 b) noexcept { return (V4) ((mask & (M4) a) | (~mask & (M4) b)); }
inline V4 load (const float* p) noexcept { return V4 { p[0], p[1], p[2], p[3] }; }

// control::clamp lane by lane (NaN to the lower bound).
inline V4 clamp (V4 x, V4 lo, V4 hi) noexcept { return select (x > lo, select (x < hi, x, hi), lo); }

inline M4 splatMask() noexcept { return M4 { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff }; }

// control::flushTiny lane by lane.
inline V4 flushTiny (V4 x) noexcept
{
    const V4 magnitude = (V4) ((M4) x & splatMask());
    return select (magnitude < splat (1.0e-15f), splat (0.0f), x);
}

} // namespace
#endif

void Filter::processQuad (Filter* const filters[4], const float resonance[4], const FilterMode modes[4],
                          const float (*in)[4], float (*out)[4], int n) noexcept
{
    alignas (16) float g[4], k[4], mf[4], mw[4], ml[4], mh[4];
    alignas (16) float s0[4], s1[4], s2[4], s3[4], solved[4];
    alignas (16) int32_t hp1[4], hp2[4];
    for (int j = 0; j < 4; ++j)
    {
        const auto& f = *filters[j];
        const auto& m = kModes[static_cast<int32_t> (modes[j]) & 3];
        g[j] = f.g;
        k[j] = kMaxFeedback * resonance[j];
        mf[j] = m.f;
        mw[j] = m.w;
        ml[j] = m.l;
        mh[j] = m.h;
        hp1[j] = m.highPass1 ? -1 : 0;
        hp2[j] = m.highPass2 ? -1 : 0;
        s0[j] = f.stages[0];
        s1[j] = f.stages[1];
        s2[j] = f.stages[2];
        s3[j] = f.stages[3];
        solved[j] = f.solvedInput;
    }

#if defined(__GNUC__) || defined(__clang__)
    const V4 gv = load (g), hv = splat (1.0f) - gv, kv = load (k), feedback = kv / splat (kSatScale);
    const V4 f = load (mf), w = load (mw), l = load (ml), hw = load (mh);
    const M4 highPass1 = M4 { hp1[0], hp1[1], hp1[2], hp1[3] }, highPass2 = M4 { hp2[0], hp2[1], hp2[2], hp2[3] };
    V4 t0 = load (s0), t1 = load (s1), t2 = load (s2), t3 = load (s3), sv = load (solved);
    const V4 bend = splat (kBend);

    for (int i = 0; i < n; ++i)
    {
        const V4 x = load (in[i]) * splat (kInputGain);

        // The same prediction and solver as run(), lane by lane.
        const V4 b1 = select (highPass1, hv, gv);
        const V4 c1 = select (highPass1, -hv * t0, hv * t0);
        const V4 b2 = select (highPass2, hv * b1, gv * b1);
        const V4 c2 = select (highPass2, hv * (c1 - t1), gv * c1 + hv * t1);
        const V4 b4 = gv * gv * b2;
        const V4 c4 = gv * (gv * c2 + hv * t2) + hv * t3;
        const V4 B = f * b2 + w * b4;
        const V4 C = f * c2 + w * c4;

        const V4 bk = B * kv;
        V4 a = sv;
        for (int step = 0; step < 2; ++step)
        {
            const V4 z = clamp (splat (kSatScale) * (B * a + C), splat (-3.0f), splat (3.0f));
            const V4 z2 = z * z;
            const V4 num = z * (splat (27.0f) + z2);
            const V4 den = splat (27.0f) + splat (9.0f) * z2;
            const V4 e = splat (9.0f) - z2;
            a -= ((a - x) * den + feedback * num) * den / (den * den + bk * (e * e * e));
        }
        sv = flushTiny (a);

        V4 u = a + bend * a * a;
        V4 v = gv * (u - t0);
        V4 lp = t0 + v;
        t0 = flushTiny (lp + v);
        const V4 out1 = select (highPass1, u - lp, lp);

        u = out1 + bend * out1 * out1;
        v = gv * (u - t1);
        lp = t1 + v;
        t1 = flushTiny (lp + v);
        const V4 out2 = select (highPass2, u - lp, lp);

        u = out2 + bend * out2 * out2;
        v = gv * (u - t2);
        const V4 out3 = t2 + v;
        t2 = flushTiny (out3 + v);

        u = out3 + bend * out3 * out3;
        v = gv * (u - t3);
        const V4 out4 = t3 + v;
        t3 = flushTiny (out4 + v);

        V4 y = l * out2 + hw * out4;

        // A non-finite result clears that ladder (y - y is 0 only for finite y), and a
        // right lane whose input equals its left's takes the left's state and output.
        const M4 finite = (y - y) == splat (0.0f);
        const M4 copy = M4 { 0, in[i][1] == in[i][0] ? -1 : 0, 0, in[i][3] == in[i][2] ? -1 : 0 };
        const auto fix = [finite, copy] (V4 lane)
        {
            lane = select (finite, lane, splat (0.0f));
            return select (copy, V4 { lane[0], lane[0], lane[2], lane[2] }, lane);
        };
        y = fix (y);
        t0 = fix (t0);
        t1 = fix (t1);
        t2 = fix (t2);
        t3 = fix (t3);
        sv = fix (sv);

        for (int j = 0; j < 4; ++j)
            out[i][j] = y[j];
    }

    for (int j = 0; j < 4; ++j)
    {
        auto& filter = *filters[j];
        filter.stages[0] = t0[j];
        filter.stages[1] = t1[j];
        filter.stages[2] = t2[j];
        filter.stages[3] = t3[j];
        filter.solvedInput = sv[j];
    }
#else
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < 4; ++j)
            out[i][j] = filters[j]->process (in[i][j], filters[j]->lastCutoff, resonance[j], modes[j]);
        for (int j = 0; j < 4; j += 2)
        {
            if (in[i][j + 1] == in[i][j])
            {
                filters[j + 1]->takeStateFrom (*filters[j]);
                out[i][j + 1] = out[i][j];
            }
        }
    }
#endif
}

float Filter::process (float input, float cutoffHz, float resonance, FilterMode mode) noexcept
{
    setCutoff (cutoffHz);
    switch (mode)
    {
        case FilterMode::bp12: return run<FilterMode::bp12> (input, resonance);
        case FilterMode::bp6:  return run<FilterMode::bp6> (input, resonance);
        case FilterMode::hp12: return run<FilterMode::hp12> (input, resonance);
        case FilterMode::lp24:
        default:               return run<FilterMode::lp24> (input, resonance);
    }
}

namespace
{

template <FilterMode mode>
void runPair (Filter& left, Filter& right, const float* inLeft, const float* inRight, float resonance, float* outLeft,
              float* outRight, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        outLeft[i] = left.run<mode> (inLeft[i], resonance);
        if (inRight[i] == inLeft[i])
        {
            right.takeStateFrom (left);
            outRight[i] = outLeft[i];
        }
        else
        {
            outRight[i] = right.run<mode> (inRight[i], resonance);
        }
    }
}

} // namespace

void Filter::processPairBlock (Filter& left, Filter& right, const float* inLeft, const float* inRight, float resonance,
                               FilterMode mode, float* outLeft, float* outRight, int n) noexcept
{
    // Both filters always see the same cutoffs, so their coefficients stay equal and
    // a copy only needs the state.
    switch (mode)
    {
        case FilterMode::bp12: runPair<FilterMode::bp12> (left, right, inLeft, inRight, resonance, outLeft, outRight, n); break;
        case FilterMode::bp6:  runPair<FilterMode::bp6> (left, right, inLeft, inRight, resonance, outLeft, outRight, n); break;
        case FilterMode::hp12: runPair<FilterMode::hp12> (left, right, inLeft, inRight, resonance, outLeft, outRight, n); break;
        case FilterMode::lp24:
        default:               runPair<FilterMode::lp24> (left, right, inLeft, inRight, resonance, outLeft, outRight, n); break;
    }
}

void Filter::processPair (Filter& left, Filter& right, float inLeft, float inRight, float cutoffHz,
                          float resonance, FilterMode mode, float& outLeft, float& outRight) noexcept
{
    outLeft = left.process (inLeft, cutoffHz, resonance, mode);

    if (inRight == inLeft)
    {
        right = left;
        outRight = outLeft;
    }
    else
    {
        outRight = right.process (inRight, cutoffHz, resonance, mode);
    }
}

} // namespace tavi
