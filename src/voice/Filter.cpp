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

// Rational soft clip, exactly +-1 from |z| = 3 outward.
inline float saturate (float z) noexcept
{
    if (z < -3.0f)
        return -1.0f;
    if (z > 3.0f)
        return 1.0f;
    const float z2 = z * z;
    return z * (27.0f + z2) / (27.0f + 9.0f * z2);
}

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

void Filter::updateCoefficient (float cutoffHz) noexcept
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

float Filter::process (float input, float cutoffHz, float resonance, FilterMode mode) noexcept
{
    updateCoefficient (cutoffHz);

    const auto& m = kModes[static_cast<int32_t> (mode) & 3];
    const float x = input * kInputGain;
    const float k = kMaxFeedback * resonance;
    const float h = 1.0f - g;

    // With the states fixed, each stage is affine in its input (low-pass
    // g u + (1 - g) s, high-pass (1 - g)(u - s)), so the feedback tap is B A + C
    // for a ladder input A. The stages' bend is left out of the prediction.
    const float b1 = m.highPass1 ? h : g;
    const float c1 = m.highPass1 ? -h * stages[0] : h * stages[0];
    const float b2 = m.highPass2 ? h * b1 : g * b1;
    const float c2 = m.highPass2 ? h * (c1 - stages[1]) : g * c1 + h * stages[1];
    const float b4 = g * g * b2;
    const float c4 = g * (g * c2 + h * stages[2]) + h * stages[3];
    const float B = m.f * b2 + m.w * b4;
    const float C = m.f * c2 + m.w * c4;

    // A = x - (k / 2.73) sat(2.73 (B A + C)), two Newton steps from the last
    // solution. The slope uses 1 - sat^2 for sat'; B, k >= 0 keep it >= 1.
    float a = solvedInput;
    for (int i = 0; i < 2; ++i)
    {
        const float sat = saturate (kSatScale * (B * a + C));
        const float residual = a - x + (k / kSatScale) * sat;
        const float slope = 1.0f + B * k * (1.0f - sat * sat);
        a -= residual / slope;
    }
    solvedInput = control::flushTiny (a);

    float u = a + kBend * a * a;
    float y = onePole (u, stages[0], g);
    const float out1 = m.highPass1 ? u - y : y;

    u = out1 + kBend * out1 * out1;
    y = onePole (u, stages[1], g);
    const float out2 = m.highPass2 ? u - y : y;

    u = out2 + kBend * out2 * out2;
    const float out3 = onePole (u, stages[2], g);

    u = out3 + kBend * out3 * out3;
    const float out4 = onePole (u, stages[3], g);

    for (auto& s : stages)
        s = control::flushTiny (s);

    const float out = m.l * out2 + m.h * out4;
    if (! std::isfinite (out))
    {
        reset();
        return 0.0f;
    }
    return out;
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
