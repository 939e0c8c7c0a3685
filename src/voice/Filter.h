#pragma once

// The voice's nonlinear four-stage ladder, one channel. Runs on the audio
// thread at the oversampled rate, once per sub-sample; each voice owns four
// (A left, A right, B left, B right) and nothing is shared, so nothing locks.
// The cutoff arrives per call but the coefficient is only recomputed when it
// moved by more than 0.1 %, so the tangent is the one transcendental per sample.
// The voices run their ladders four voices at a time through FilterSection's
// lane path, which repeats run()'s arithmetic exactly.

#include <cstdint>

namespace tavi
{

// The order of the filter mode choices.
enum class FilterMode : int32_t
{
    lp24 = 0,
    bp12,
    bp6,
    hp12
};

FilterMode filterModeFromIndex (int32_t index) noexcept; // out of range -> LP 24

class Filter
{
public:
    // Lowest and highest cutoff before the Nyquist guard.
    static constexpr float kMinCutoff = 5.041714f;
    static constexpr float kMaxCutoff = 17646.0f;

    // The ladder's input gain, full feedback, feedback saturation scale and each stage's
    // slight even-order asymmetry (the feedback saturates around 1 / 2.73 of full level).
    static constexpr float kInputGain = 1.2058823f;
    static constexpr float kMaxFeedback = 4.4f;
    static constexpr float kSatScale = 2.73f;
    static constexpr float kBend = 0.004f;

    // Stages 1 and 2 may be high-pass; the feedback taps f x stage 2 + w x stage 4;
    // the output is l x stage 2 + h x stage 4.
    //
    // Every mode's tap is -1/4 at the cutoff, as LP 24's four low-passes give, so
    // resonance lifts the cutoff by 1 / (1 - k / 4) in each mode and every mode
    // starts to sing at the same setting. High-pass stages turn the stage outputs
    // in phase with the input at the cutoff, where feeding them back would damp,
    // so those modes tap a stage negated: stage 4 in BP 12 and HP 12, half of
    // stage 2 in BP 6 (its one stage whose phase is zero at the cutoff).
    struct ModeShape
    {
        bool highPass1, highPass2;
        float f, w, l, h;
    };
    static constexpr ModeShape kModes[] = {
        { false, false, 0.0f, 1.0f, 0.0f, 1.0f },       // LP 24
        { true, true, 0.0f, -1.0f, 0.0f, 1.0f },        // BP 12
        { true, false, -0.5f, 0.0f, 0.3125f, 0.6875f }, // BP 6
        { true, true, 0.0f, -1.0f, 1.0f, 0.0f },        // HP 12
    };

    // Stores the (oversampled) rate, clears the state and forgets the coefficient.
    void prepare (float sampleRate) noexcept;

    // Note on: clears the four stages and the solver's start value. The
    // coefficient and its cutoff stay.
    void reset() noexcept;

    // One sample. resonance is 0..1 (4.4 x resonance of feedback). A non-finite
    // result clears the state and returns silence, so one bad input cannot
    // latch the filter.
    float process (float input, float cutoffHz, float resonance, FilterMode mode) noexcept;

    // The coefficient for a cutoff (with the clamps and the 0.1 % hysteresis); process()
    // calls it on every sample, the lane path once per host sample.
    void setCutoff (float cutoffHz) noexcept;

    // One sample at the coefficient already set, with the mode fixed at compile time.
    template <FilterMode mode>
    float run (float input, float resonance) noexcept;

    // A left/right pair with one setting. When both inputs are exactly equal the
    // right filter does no work: it takes the left's whole state and output.
    static void processPair (Filter& left, Filter& right, float inLeft, float inRight, float cutoffHz,
                             float resonance, FilterMode mode, float& outLeft, float& outRight) noexcept;

    // The cutoff the coefficient was computed for (after the clamps); -1 before the first sample.
    float getCutoff() const noexcept { return lastCutoff; }
    float getStage (int index) const noexcept { return stages[index & 3]; }

    bool operator== (const Filter&) const noexcept = default;

    // The four stages and the solver's start value of another filter at the same setting.
    void takeStateFrom (const Filter& other) noexcept
    {
        for (int i = 0; i < 4; ++i)
            stages[i] = other.stages[i];
        solvedInput = other.solvedInput;
    }

private:
    friend class FilterSection; // runs the ladders of four voices side by side

    float sampleRate = 44100.0f;
    float stages[4] {};
    float solvedInput = 0.0f;
    float g = 0.0f;
    float lastCutoff = -1.0f;
};

} // namespace tavi
