#pragma once

// One of a voice's four main oscillators: four band-limited analogue shapes (the
// saw and triangle built from an 8-bit divide-down staircase) and four wavetables.
//
// Threads: prepare() runs on the message thread or in the processor's prepare step
// (its first call in the process builds the shared wavetable bank). Everything
// else runs on the audio thread and only touches this object's fields and the
// read-only bank. setControl() is the control side, called once per host sample;
// process() is the audio side, called once per oversampled sub-sample.

#include <cstdint>
#include <limits>

namespace tavi
{

class Wavetables;

// The order of the oscillator wave choices.
enum class Wave : int32_t
{
    saw = 0,
    square,
    tri,
    sine,
    vox,
    bell,
    organ,
    digi
};

// Clamps a raw wave number into 0..7.
Wave toWave (int32_t wave) noexcept;

class Oscillator
{
public:
    // sampleRate: the oversampled rate. Takes the shared wavetable bank (building it
    // on the process's first call, which allocates) and clears the state.
    void prepare (float sampleRate);

    // Phase, triangle integrator and wrap flag to zero.
    void reset() noexcept;

    // Wave, frequency in Hz and shape 0..1 for the following sub-samples. Derived
    // values (increment, pulse width, table level and frames) are recomputed only
    // when one of the three changes. Frequencies are held within 0..Nyquist.
    void setControl (Wave wave, float frequency, float shape) noexcept;

    // One sample, about -1..1, then the phase advances. phaseMod is a phase offset
    // in cycles for this sample only; it does not move the stored phase.
    float process (float phaseMod) noexcept;

    // `count` samples of process (0.0f) into out: the same values, with the wave's
    // choice made once for the run.
    void processRun (float* out, int count) noexcept;

    float process (float newFrequency, Wave newWave, float newShape, float phaseMod) noexcept
    {
        setControl (newWave, newFrequency, newShape);
        return process (phaseMod);
    }

    // For an oscillator nobody hears: moves the phase (and the wrap flag) exactly as
    // process() would, without computing the wave. Not for the triangle, whose
    // integrator has to run.
    void skip (float phaseMod) noexcept
    {
        skippedPhase = phase;
        skippedPhaseMod = phaseMod;
        advance();
    }

    // What process() would have returned instead of the last skip(), at the controls
    // of that sample (call it before setControl changes them).
    float skippedOutput() const noexcept;

    // True when the phase wrapped during the last process() call: the hard-sync trigger.
    bool hasWrapped() const noexcept { return wrapped; }

    // Hard sync: restart the cycle without touching the triangle integrator.
    void resetPhase() noexcept { phase = 0.0f; }

    float getPhase() const noexcept { return phase; }

private:
    void advance() noexcept
    {
        wrapped = false;
        phase += dt;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            wrapped = true;
        }
    }

    // The wave at read phase p, for every wave but the triangle.
    float valueAt (float p) const noexcept;
    float sawAt (float p) const noexcept;
    float squareAt (float p) const noexcept;
    float triangleAt (float p) noexcept; // steps the integrator
    float staircase (float p) const noexcept;
    float readTables (float p) const noexcept;

    const Wavetables* tables = nullptr;
    float sampleRate = 48000.0f;

    float phase = 0.0f;
    float triangleState = 0.0f;
    bool wrapped = false;
    float skippedPhase = 0.0f, skippedPhaseMod = 0.0f;

    // Control inputs as last set, and what follows from them.
    Wave wave = Wave::saw;
    static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN(); // equal to nothing
    float frequency = kUnset, shape = kUnset;
    float dt = 0.0f, invDt = 0.0f;           // phase increment per sample
    float stairDt = 0.0f, invStairDt = 0.0f; // increment of the staircase counter's own ramp, 256 dt
    bool stairOn = false;                    // the steps are dropped once they come faster than 0.45 of the rate
    float pulseWidth = 0.5f;
    int tableLevel = 0;                   // the band limit for the frequency
    bool tableLevelStale = true;          // the frequency moved since tableLevel was found
    int frameIndex = -1, frameLevel = -1; // what frameA / frameB were looked up for
    const float* frameA = nullptr;
    const float* frameB = nullptr;
    float frameMix = 0.0f;
};

} // namespace tavi
