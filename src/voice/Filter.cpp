#include "Filter.h"

#include "dsp/ControlMath.h"
#include "dsp/VoiceMath.h"

#include <cmath>

namespace tavi
{

namespace
{

constexpr float kPi = 3.14159265358979f;

// Trapezoidal one-pole: returns the low-pass, updates the state.
inline float onePole (float u, float& s, float g) noexcept
{
    const float v = g * (u - s);
    const float y = s + v;
    s = y + v;
    return y;
}

// tan w / (1 + tan w) = sin w / (sin w + cos w) for w in 0..pi/2, from the Taylor
// series of both (degree 11 and 12): within 3e-7 of the exact value, as close as
// float tan gets, without the library call this runs for every cutoff change.
inline float prewarpedGain (float w) noexcept
{
    const float s = sinQuarter (w);
    const float w2 = w * w;
    float c = 2.08767569878680990e-9f;
    c = c * w2 - 2.75573192239858907e-7f;
    c = c * w2 + 2.48015873015873016e-5f;
    c = c * w2 - 1.38888888888888889e-3f;
    c = c * w2 + 4.16666666666666667e-2f;
    c = c * w2 - 0.5f;
    c = c * w2 + 1.0f;
    return s / (s + c);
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
    float fc = control::clamp (cutoffHz, kMinCutoff, kMaxCutoff); // never NaN
    const float nyquistLimit = 0.49f * sampleRate;
    fc = fc < nyquistLimit ? fc : nyquistLimit;

    if (std::abs (fc - lastCutoff) > 0.001f * lastCutoff)
    {
        g = prewarpedGain (kPi * fc / sampleRate);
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
    // solution. The slope uses 1 - sat^2 for sat'; it is 1 + B k (1 - sat^2), and
    // B >= -1/8 in every mode (-g^2 (1 - g)^2 or -g (1 - g) / 2 where the tap is
    // negated) keeps it >= 1 - 4.4 / 8 = 0.45.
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

float Filter::process (float input, float cutoffHz, float resonance, FilterMode mode) noexcept
{
    setCutoff (cutoffHz);
    switch (mode)
    {
        case FilterMode::bp12: return run<FilterMode::bp12> (input, resonance);
        case FilterMode::bp6: return run<FilterMode::bp6> (input, resonance);
        case FilterMode::hp12: return run<FilterMode::hp12> (input, resonance);
        case FilterMode::lp24:
        default: return run<FilterMode::lp24> (input, resonance);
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
