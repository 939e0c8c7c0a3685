#include "Oscillator.h"

#include "Wavetables.h"
#include "dsp/ForceInline.h"
#include "dsp/VoiceMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tavi
{

namespace
{

constexpr int kStairSteps = 256; // an 8-bit counter into a resistor ladder
constexpr float kStairLimit = 0.45f;
constexpr float kTriangleLeak = 0.999f;

// The richest table level whose top harmonic stays at or below Nyquist: the smallest
// L with (kMaxHarmonic >> L) dt <= 1/2, that is 2 kMaxHarmonic dt <= 2^L. Both sides
// are exact in floats, so the exponent of x decides: 2^e <= x < 2^(e+1).
int tableLevelFor (float dt) noexcept
{
    const float x = 2.0f * (float) Wavetables::kMaxHarmonic * dt;
    if (! (x > 1.0f))
        return 0;
    const auto bits = std::bit_cast<uint32_t> (x);
    int level = (int) (bits >> 23) - 127;
    if ((bits & 0x7FFFFFu) != 0)
        ++level;
    return std::min (level, Wavetables::kNumLevels - 1);
}

} // namespace

Wave toWave (int32_t wave) noexcept
{
    return static_cast<Wave> (wave < 0 ? 0 : (wave > 7 ? 7 : wave));
}

void Oscillator::prepare (float newSampleRate)
{
    tables = &Wavetables::get();
    sampleRate = newSampleRate > 0.0f ? newSampleRate : 48000.0f;
    frequency = shape = kUnset; // setControl recomputes everything against the new rate
    frameA = nullptr;
    reset();
}

void Oscillator::reset() noexcept
{
    phase = 0.0f;
    triangleState = 0.0f;
    wrapped = false;
}

void Oscillator::setControl (Wave newWave, float newFrequency, float newShape) noexcept
{
    // Under modulation usually only one of the three moves; each part below is redone
    // only when one of its own inputs changed.
    const bool waveChanged = newWave != wave;
    const bool frequencyChanged = newFrequency != frequency;
    const bool shapeChanged = newShape != shape;
    if (! (waveChanged || frequencyChanged || shapeChanged))
        return;

    wave = newWave;
    frequency = newFrequency;
    shape = newShape;

    if (frequencyChanged)
    {
        dt = control::clamp (newFrequency / sampleRate, 0.0f, 0.5f);
        invDt = dt > 1.0e-30f ? 1.0f / dt : 0.0f; // 1 / dt must not overflow
        stairDt = (float) kStairSteps * dt;
        invStairDt = invDt * (1.0f / (float) kStairSteps);
        stairOn = stairDt <= kStairLimit;
        tableLevelStale = true;
    }

    const float s = control::clamp (newShape, 0.0f, 1.0f);
    if (shapeChanged)
    {
        // The width moves in 1/256 steps, as the counter that makes it can only compare whole
        // steps. The steps lie in 12.8 .. 243.2, where adding a half and truncating is std::round.
        const float steps = (0.9f * s + 0.05f) * (float) kStairSteps;
        pulseWidth = (float) static_cast<int32_t> (steps + 0.5f) / (float) kStairSteps;
    }

    if (tables != nullptr && static_cast<int32_t> (newWave) >= Wavetables::kFirstWave)
    {
        if (tableLevelStale)
        {
            tableLevel = tableLevelFor (dt);
            tableLevelStale = false;
        }
        const float position = 7.0f * s;
        const int a = (int) position;
        const int b = a < 7 ? a + 1 : a;
        const int waveNumber = static_cast<int32_t> (newWave);
        if (waveChanged || a != frameIndex || tableLevel != frameLevel || frameA == nullptr)
        {
            frameA = tables->table (waveNumber, a, tableLevel);
            frameB = tables->table (waveNumber, b, tableLevel);
            frameIndex = a;
            frameLevel = tableLevel;
        }
        frameMix = position - (float) a;
    }
}

KOLT_FORCE_INLINE float Oscillator::staircase (float p) const noexcept
{
    if (! stairOn)
        return 0.0f;

    const float m = wrapPhase ((float) kStairSteps * p);
    return 2.0f * m - 1.0f - polyBlep (m, stairDt, invStairDt);
}

KOLT_FORCE_INLINE float Oscillator::readTables (float p) const noexcept
{
    if (frameA == nullptr)
        return 0.0f;

    constexpr int mask = Wavetables::kTableSize - 1;
    const float index = p * (float) Wavetables::kTableSize;
    const int whole = (int) index;
    const float fraction = index - (float) whole;
    const int i0 = whole & mask;
    const int i1 = (whole + 1) & mask;

    const float a = frameA[i0] + fraction * (frameA[i1] - frameA[i0]);
    const float b = frameB[i0] + fraction * (frameB[i1] - frameB[i0]);
    return a + frameMix * (b - a);
}

KOLT_FORCE_INLINE float Oscillator::sawAt (float p) const noexcept
{
    return 2.0f * p - 1.0f - polyBlep (p, dt, invDt) - staircase (p) * (1.0f / 256.0f);
}

KOLT_FORCE_INLINE float Oscillator::squareAt (float p) const noexcept
{
    return (p < pulseWidth ? 1.0f : -1.0f) + polyBlep (p, dt, invDt) - polyBlep (wrapPhase (p - pulseWidth + 1.0f), dt, invDt);
}

KOLT_FORCE_INLINE float Oscillator::triangleAt (float p) noexcept
{
    // A band-limited 50 % square into a leaky integrator; the staircase flattens each step.
    const float square = (p < 0.5f ? 1.0f : -1.0f) + polyBlep (p, dt, invDt) - polyBlep (wrapPhase (p + 0.5f), dt, invDt);
    // Phase modulation can skew the square's duty and so feed the integrator DC; a
    // clean triangle never leaves +-2, so the bound only catches that runaway.
    triangleState = control::clamp (kTriangleLeak * triangleState + 4.0f * dt * square, -2.0f, 2.0f);
    return triangleState + staircase (p) * (p < 0.5f ? -1.0f / 128.0f : 1.0f / 128.0f);
}

KOLT_FORCE_INLINE float Oscillator::valueAt (float p) const noexcept
{
    switch (wave)
    {
        case Wave::saw: return sawAt (p);

        case Wave::square: return squareAt (p);

        case Wave::sine:
            return sinTwoPi (p);

        case Wave::tri:
            return triangleState; // not reached: the triangle is never skipped

        case Wave::vox:
        case Wave::bell:
        case Wave::organ:
        case Wave::digi:
            return readTables (p);
    }
    return 0.0f;
}

float Oscillator::skippedOutput() const noexcept
{
    return valueAt (skippedPhaseMod != 0.0f ? wrapPhase (skippedPhase + skippedPhaseMod) : skippedPhase);
}

float Oscillator::process (float phaseMod) noexcept
{
    const float p = phaseMod != 0.0f ? wrapPhase (phase + phaseMod) : phase;
    const float out = wave == Wave::tri ? triangleAt (p) : valueAt (p);
    advance();
    return out;
}

void Oscillator::processRun (float* out, int count) noexcept
{
    const auto run = [&] (auto value) {
        for (int k = 0; k < count; ++k)
        {
            out[k] = value (phase);
            advance();
        }
    };
    switch (wave)
    {
        case Wave::saw: run ([this] (float p) { return sawAt (p); }); break;
        case Wave::square: run ([this] (float p) { return squareAt (p); }); break;
        case Wave::tri: run ([this] (float p) { return triangleAt (p); }); break;
        case Wave::sine: run ([] (float p) { return sinTwoPi (p); }); break;
        case Wave::vox:
        case Wave::bell:
        case Wave::organ:
        case Wave::digi: run ([this] (float p) { return readTables (p); }); break;
    }
}

} // namespace tavi
