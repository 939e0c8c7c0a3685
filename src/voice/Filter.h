#pragma once

// The voice's nonlinear four-stage ladder, one channel. Runs on the audio
// thread at the oversampled rate, once per sub-sample; each voice owns four
// (A left, A right, B left, B right) and nothing is shared, so nothing locks.
// The cutoff arrives per call but the coefficient is only recomputed when it
// moved by more than 0.1 %, so the tangent is the one transcendental per sample.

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
    // calls it on every sample, block callers once per host sample.
    void setCutoff (float cutoffHz) noexcept;

    // One sample at the coefficient already set: the hot path, with the mode fixed at
    // compile time so no branch on it remains inside the sub-sample loop.
    template <FilterMode mode>
    float run (float input, float resonance) noexcept;

    // Runs n samples at one setting; identical inputs on the right copy the left's work.
    static void processPairBlock (Filter& left, Filter& right, const float* inLeft, const float* inRight, float resonance,
                                  FilterMode mode, float* outLeft, float* outRight, int n) noexcept;

    // Four filters at once, one per lane: lanes 0 and 1 are a left/right pair, and so
    // are lanes 2 and 3 (a right lane whose input equals its left's copies the left's
    // work, as in processPair). The arithmetic is run()'s, lane by lane, written so the
    // compiler keeps the four in one vector. The cutoffs must already be set.
    static void processQuad (Filter* const filters[4], const float resonance[4], const FilterMode modes[4],
                             const float (*in)[4], float (*out)[4], int n) noexcept;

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

    float sampleRate = 44100.0f;
    float stages[4] {};
    float solvedInput = 0.0f;
    float g = 0.0f;
    float lastCutoff = -1.0f;
};

} // namespace tavi
