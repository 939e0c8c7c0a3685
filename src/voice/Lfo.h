#pragma once

// A voice's LFO, run once per host sample on the audio thread inside the
// voice's render. Each voice owns two; the only shared value is the synth's
// global phase per LFO, which the synth hands in at the start of every render
// call (takePhase) and advances afterwards (advancePhase), all on the audio
// thread, so nothing here locks.

#include <cstdint>

namespace tavi
{

// The order of the LFO 1 wave choices.
enum class LfoWave : int32_t
{
    sine = 0,
    triangle,
    square,
    sampleHold
};

LfoWave lfoWaveFromIndex (int32_t index) noexcept; // out of range -> sine

class Lfo
{
public:
    static constexpr uint32_t kHeldSeed = 0x2545F491u;

    // Stores the host rate and clears the phase, the held value and the fade.
    void prepare (float hostSampleRate) noexcept;

    // Phase 0, held value 0, no fade. The sample-and-hold generator keeps
    // running, like the voice's noise.
    void reset() noexcept;

    // Note on: fade in linearly over delaySeconds (none at 0).
    void startFadeIn (float delaySeconds) noexcept;

    // Takes the synth's global phase. A phase that jumped back by more than
    // half a cycle has wrapped, so the sample-and-hold draws as it would have.
    void takePhase (float globalPhase) noexcept;

    // One host sample: rateHz (already tempo-derived when synced) times
    // 2^(2 rateMod), where rateMod is the matrix's "LFO rate" amount from the
    // previous host sample. Returns the matrix source value: raw wave x fade.
    float process (float rateHz, float rateMod, LfoWave wave) noexcept;

    // process() without its output, for a host sample where nothing hears the LFO: the
    // phase, the held value and the fade move on exactly as process() would move them.
    void advance (float rateHz, float rateMod) noexcept
    {
        updateIncrement (rateHz, rateMod);
        step();
    }

    float getPhase() const noexcept { return static_cast<float> (phase); }
    float getFadeLevel() const noexcept { return static_cast<float> (fadeLevel); }
    float getHeldValue() const noexcept { return heldValue; }

    // The synth's global phase after numSamples at rateHz: its fractional part.
    static float advancePhase (float globalPhase, int numSamples, float rateHz, float hostSampleRate) noexcept;

private:
    void updateIncrement (float rateHz, float rateMod) noexcept
    {
        if (rateHz != lastRate || rateMod != lastRateMod)
            computeIncrement (rateHz, rateMod);
    }
    void computeIncrement (float rateHz, float rateMod) noexcept;

    // Phase, held value and fade after one host sample.
    void step() noexcept
    {
        phase += static_cast<double> (increment);
        if (phase >= 1.0)
        {
            phase -= 1.0;
            drawHeldValue();
        }
        if (fadeLevel < 1.0)
        {
            const double next = fadeLevel + fadeStep;
            fadeLevel = 1.0 < next ? 1.0 : next; // std::min (next, 1.0)
        }
    }
    void drawHeldValue() noexcept;

    float sampleRate = 44100.0f;
    // Phase and fade accumulate in double: in float a 0.01 Hz LFO runs 14 %
    // slow in the upper half of its cycle, and a 1 s fade ends 30 samples early.
    double phase = 0.0;
    double fadeLevel = 1.0, fadeStep = 1.0;
    float heldValue = 0.0f;
    uint32_t heldState = kHeldSeed;

    // The increment of the last rate and rate amount: both usually hold for many samples.
    float lastRate = -1.0f, lastRateMod = 0.0f, increment = 0.0f;
};

// Own-destination output of LFO 1: source value x clamp(depth + matrix depth, 0, 1).
float lfo1Output (float source, float depth, float depthMod) noexcept;

// LFO 2 (vibrato) is also deepened by the mod wheel and by aftertouch x atToVibrato.
float lfo2Output (float source, float depth, float depthMod, float modWheel, float aftertouch,
                  float atToVibrato) noexcept;

// What the two LFOs' fixed destinations add to a voice in one host sample.
struct LfoTargets
{
    float pitchSemitones = 0.0f; // LFO 1 Pitch: 2 x out; LFO 2 Pitch: 0.5 x out
    float shapeOffset = 0.0f;    // LFO 1 Shape: 0.5 x out, on every oscillator before the clamp
    float cutoffOctaves = 0.0f;  // LFO 1 VCF: 3 x out; LFO 2 VCF: 1.5 x out; both filters
    float ampFactor = 1.0f;      // LFO 1 VCA: 1 + 0.5 x out
};

// lfo1Dest: 0 Pitch, 1 Shape, 2 VCF, 3 VCA; lfo2Dest: 0 Pitch, 1 VCF.
LfoTargets lfoTargets (int32_t lfo1Dest, float lfo1Out, int32_t lfo2Dest, float lfo2Out) noexcept;

} // namespace tavi
