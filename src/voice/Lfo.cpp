/*
 * Runs a per-voice LFO and turns its output into modulation targets. prepare() fixes the sample
 * rate and calls reset(). Each process() call reads the chosen wave at the current phase, then
 * advances, and scales the result by a fade-in level that startFadeIn() sets. takePhase() and
 * advancePhase() keep a voice on a shared phase, and lfoTargets() maps both LFOs' outputs onto
 * pitch, shape, cutoff or level.
 */
#include "Lfo.h"

#include "dsp/ControlMath.h"
#include "dsp/VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace tavi
{

namespace
{
// Above half a cycle per sample an LFO is only aliasing; the cap keeps extreme
// rate modulation (2^(2a) with a stacked matrix) from overflowing the phase.
constexpr float kMaxIncrement = 0.5f;
} // namespace

LfoWave lfoWaveFromIndex (int32_t index) noexcept
{
    // Indices outside 0..3 fall back to sine.
    return index >= 0 && index <= 3 ? static_cast<LfoWave> (index) : LfoWave::sine;
}

void Lfo::prepare (float hostSampleRate) noexcept
{
    sampleRate = hostSampleRate;
    lastRate = -1.0f; // the increment depends on the rate
    reset();
}

void Lfo::reset() noexcept
{
    phase = 0.0;
    fadeLevel = 1.0;
    fadeStep = 1.0;
    heldValue = 0.0f;
}

void Lfo::startFadeIn (float delaySeconds) noexcept
{
    if (delaySeconds > 0.0f)
    {
        fadeLevel = 0.0;
        // 1 / fadeStep is the delay in samples: 0.5 s at 48 kHz gives a step of about 2.08e-5,
        // that is 24000 steps from 0 to 1.
        fadeStep = 1.0 / (static_cast<double> (delaySeconds) * static_cast<double> (sampleRate));
    }
    else
    {
        fadeLevel = 1.0;
        fadeStep = 1.0;
    }
}

void Lfo::takePhase (float globalPhase) noexcept
{
    // A jump back of more than half a cycle counts as a wrap: from 0.95 to 0.02 draws a new
    // sample-and-hold value.
    if (static_cast<double> (globalPhase) < phase - 0.5)
        heldValue = control::bipolar (control::xorshift (heldState));

    phase = static_cast<double> (globalPhase);
}

void Lfo::computeIncrement (float rateHz, float rateMod) noexcept
{
    lastRate = rateHz;
    lastRateMod = rateMod;
    // rateMod 1 multiplies the rate by 4: 5 Hz becomes 20 Hz, which at 48 kHz is an increment of
    // about 4.2e-4.
    increment = control::clamp (rateHz * std::exp2 (2.0f * rateMod) / sampleRate, 0.0f, kMaxIncrement);
}

void Lfo::drawHeldValue() noexcept
{
    heldValue = control::bipolar (control::xorshift (heldState));
}

float Lfo::process (float rateHz, float rateMod, LfoWave wave) noexcept
{
    updateIncrement (rateHz, rateMod);
    const auto p = static_cast<float> (phase);

    float raw = 0.0f;
    switch (wave)
    {
        case LfoWave::sine: raw = sinTwoPi (p); break; // within 2e-7 of std::sin
        // The triangle runs -1 at 0, +1 at 0.5 and 0 at 0.75.
        case LfoWave::triangle: raw = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p; break;
        case LfoWave::square: raw = p < 0.5f ? 1.0f : -1.0f; break;
        case LfoWave::sampleHold: raw = heldValue; break;
    }

    step();
    return raw * static_cast<float> (fadeLevel);
}

float Lfo::advancePhase (float globalPhase, int numSamples, float rateHz, float hostSampleRate) noexcept
{
    // In double: a long block at a fast rate would lose the fraction in float.
    const double p = static_cast<double> (globalPhase)
                   + static_cast<double> (numSamples) * static_cast<double> (rateHz) / static_cast<double> (hostSampleRate);
    // Phase 0.9 plus 512 samples at 2 Hz and 48 kHz gives 0.92133.
    const auto wrapped = static_cast<float> (p - std::floor (p));
    return wrapped >= 0.0f && wrapped < 1.0f ? wrapped : 0.0f; // rounding up to 1, or NaN
}

float lfo1Output (float source, float depth, float depthMod) noexcept
{
    return source * control::clamp01 (depth + depthMod);
}

float lfo2Output (float source, float depth, float depthMod, float modWheel, float aftertouch,
                  float atToVibrato) noexcept
{
    return source * control::clamp01 (depth + depthMod + modWheel + aftertouch * atToVibrato);
}

LfoTargets lfoTargets (int32_t lfo1Dest, float lfo1Out, int32_t lfo2Dest, float lfo2Out) noexcept
{
    LfoTargets t;

    switch (lfo1Dest)
    {
        case 0: t.pitchSemitones += 2.0f * lfo1Out; break;
        case 1: t.shapeOffset += 0.5f * lfo1Out; break;
        case 2: t.cutoffOctaves += 3.0f * lfo1Out; break;
        // This destination replaces the factor instead of adding to it, so an output of ±1 gives a
        // factor from 0.5 to 1.5.
        case 3: t.ampFactor = 1.0f + 0.5f * lfo1Out; break;
        default: break;
    }

    switch (lfo2Dest)
    {
        case 0: t.pitchSemitones += 0.5f * lfo2Out; break;
        case 1: t.cutoffOctaves += 1.5f * lfo2Out; break;
        default: break;
    }

    return t;
}

} // namespace tavi
