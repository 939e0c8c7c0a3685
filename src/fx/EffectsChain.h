#pragma once

// The shared effects after the voices, as one unit: headroom, chorus, EQ, then the
// space and the delay with their routing, the wet balance, the vintage converter on
// the wet bus and the soft clip, and the headroom undone before the master volume.
// The space and delay run while either is on and for twelve seconds after both are
// switched off, so tails ring out; after that they cost nothing.
//
// Threads: prepare() and reset() from the processor's prepareToPlay; process() on
// the audio thread, once per block. Nothing allocates after prepare().

#include <cmath>
#include <cstdint>

#include "fx/Chorus.h"
#include "fx/Delay.h"
#include "fx/Eq.h"
#include "fx/SpaceReverb.h"

namespace tavi
{

// Effect amounts that the newest sounding voice's matrix adds, in its destination
// order from Space decay.
// clang-format off
enum EffectAmount : int
{
    spaceDecayAmount = 0, spaceLevelAmount, wetAmount, spaceSizeAmount, spaceModAmount,
    delayTimeAmount, delayFeedbackAmount, delayMixAmount, eqLowAmount, eqHighAmount, eqDriveAmount,
    kNumEffectAmounts
};
// clang-format on

// Unity up to 0.985, then a tanh knee that never passes 1.
inline float softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.985f)
        return x;
    return std::copysign (0.985f + 0.015f * std::tanh ((a - 0.985f) / 0.015f), x);
}

// Four gentle low-passes, 16-bit quantisation with a faint tone and noise: the wet
// bus as an old converter would have passed it.
class VintageConverter
{
public:
    void prepare (double sampleRate) noexcept
    {
        coeff = 1.0f - (float) std::exp (-2.0 * 3.14159265358979 * 13500.0 / sampleRate);
        reset();
    }

    void reset() noexcept
    {
        for (auto& channel : state)
            for (auto& s : channel)
                s = 0.0f;
        noise = 0;
    }

    float process (int channel, float x) noexcept
    {
        auto* s = state[channel];
        for (int k = 0; k < 4; ++k)
        {
            s[k] += (x - s[k]) * coeff;
            x = s[k];
        }
        const float q = std::floor (x * 32768.0f) / 32768.0f;
        noise = 1664525u * noise + 1013904223u;
        const float hiss = (float) (noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
        return q + 1.0681152e-5f * std::sin (22.0f * q) + 3.5e-5f * hiss;
    }

private:
    float coeff = 0.0f;
    float state[2][4] {};
    uint32_t noise = 0;
};

class EffectsChain
{
public:
    static constexpr float kHeadroom = 0.25f;
    static constexpr float kTailSeconds = 12.0f;

    void prepare (double sampleRate);
    void reset() noexcept;

    // In place over one block of the voice sum. params holds all raw parameter
    // values by index, with the effect parameters already resolved (panel value or a
    // step's lock); amounts are the newest voice's effect amounts (kNumEffectAmounts).
    void process (float* left, float* right, int numSamples, const float* params, const float* amounts,
                  double tempo) noexcept;

    // Samples for which the space and delay still run (0 or less: stopped).
    int tailSamples() const noexcept { return tail; }

private:
    void runSpaceAndDelay (float* left, float* right, int numSamples, const float* params, const float* amounts,
                           double tempo) noexcept;

    Chorus chorus;
    Eq eq;
    Delay delay;
    vorel::Engine space;
    VintageConverter vintage;

    double sampleRate = 48000.0;
    int tail = 0;
    float wetSmoothed = -1.0f, wetCoeff = 0.0f;
    Delay::Output previousDelay;
};

} // namespace tavi
