#pragma once

// The space: the instrument-wide stereo reverb. The processor owns one Engine.
// prepare() runs on the message thread (or the audio thread before the first
// block) and is the only place that allocates; setControls() and process() run
// on the audio thread only, once per block and once per sample, inside the
// effects section while its tail lasts, and reset() when that tail has run out.
// Nothing is shared with another thread, so nothing locks.
//
// Signal path: mono input -> low cut -> pre-delay (early reflections tap the
// same line) -> tank input filters and diffusion -> two modulated eight-line
// feedback networks (FeedbackBank) -> stereo shaping network (StereoNetwork) ->
// ride gain, level and noise floor.

#include "SpaceBank.h"
#include "SpaceParts.h"
#include "SpaceRooms.h"
#include "SpaceStereo.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tavi::vorel
{

// Raw parameter values for one block (step locks applied), plus the newest
// voice's matrix amounts (-1..1) for Space decay, size, mod and level.
struct SpaceControls
{
    float on = 0, preset = 3, decay = 58, preDelay = 18, size = 68, character = 40, level = 100, early = 45,
          modDepth = 42, modRate = 0.1f, detune = 0, link = 60, lowCut = 60, rtLow = 1.15f, rtHigh = 0.5f;
    float decayAmount = 0, sizeAmount = 0, modAmount = 0, levelAmount = 0;
};

struct SpaceFrame
{
    float earlyL, earlyR, lateL, lateR, networkL, networkR;
};

class Engine
{
public:
    static constexpr int kLinesPerBank = FeedbackBank::kLines;

    // Sizes every buffer for the rate and clears them.
    void prepare (double sampleRate);

    // Clears all delay contents and filter, follower and modulator state.
    void reset() noexcept;

    // Once per block: resolves the parameters, the matrix amounts and the room.
    void setControls (const SpaceControls&) noexcept;

    static constexpr int kMaxBlock = 256;

    // Once per block of at most kMaxBlock samples, before its process() calls: the
    // block's input. What depends on the input alone (analysis, low cut, pre-delay,
    // early reflections) runs here over the whole block, where it vectorises.
    void setInput (const float* left, const float* right, int numSamples) noexcept;

    // The next sample of the block given to setInput. delayFeed is added to the tank
    // input after the pre-delay (it may depend on the previous sample's output).
    SpaceFrame process (float delayFeed) noexcept;

    // Resolved block values, for a display.
    float getSizeScale() const noexcept { return sizeScale; }
    float getT60() const noexcept { return t60; }
    int getPreDelaySamples() const noexcept { return preDelaySamples; }

private:
    struct Smoothed
    {
        float value = 0.0f;
        bool initialised = false;

        float next (float target, float coeff) noexcept
        {
            if (! initialised)
            {
                value = target;
                initialised = true;
            }
            value += (target - value) * coeff;
            return value;
        }
    };

    struct PreparedTap
    {
        int offset; // whole samples back from the write index
        float frac; // towards the next newer sample
        float gainL, gainR;
    };

    SpaceFrame processSample (float delayFeed) noexcept;
    void addEarlyTaps (int numSamples) noexcept;
    void glideSize() noexcept;

    double sampleRate = 48000.0;
    float rs = 1.0f;
    float a20 = 0.0f, followerDecay = 0.0f, followerGain = 0.0f;
    float rideEnvUp = 0.0f, rideEnvDown = 0.0f, rideUp = 0.0f, rideDown = 0.0f;
    float slowIncP1 = 0.0f, slowIncP2 = 0.0f, slowIncQ1 = 0.0f, slowIncQ2 = 0.0f;

    FeedbackBank bankA, bankB;
    StereoNetwork network;

    std::vector<float> preDelayLine; // preDelayLength samples and a few that repeat the start
    int preDelayLength = 1;
    int preDelayWrite = 0;

    DiffusionChain inputA, inputB;

    // Filters, in signal order.
    OnePoleLow analysisLow, analysisMid;
    float bandEnv[3] {};
    OnePoleHigh inputLowCut;
    OnePoleHigh tankHighPass;
    OnePoleLow tankCut1, tankCut2;
    OnePoleLow noiseToneL, noiseToneR;

    float rideEnv = 0.0f, ride = 1.0f;
    uint32_t noiseState = 2654435769u;
    float p1 = 0.0f, p2 = 1.7f, q1 = 0.0f, q2 = 1.7f;

    Smoothed decaySmoothed, levelSmoothed;

    // The size (percent) glides as decay and level do: the lines' delays follow it
    // sample by sample, so that automation moves the echoes instead of jumping them.
    Smoothed sizeSmoothed;
    float sizeTarget = 0.0f;
    bool sizeGliding = false;

    // Block values.
    int roomIndex = 3;
    float decayTarget = 0.0f, levelTarget = 0.0f, sizeScale = 1.0f;
    float early = 0.0f, erGain = 0.0f, pIn = 0.0f, pInDry = 1.0f, rateBase = 0.0f;
    int preDelaySamples = 1;
    float t60 = 1.0f;

    std::array<std::array<PreparedTap, kMaxEarlyTaps>, kNumRooms> taps {};
    std::array<int, kNumRooms> numTaps {};

    // The current block's input-only values, per sample: the pre-delay's output, the
    // transient measure and the early reflections before their gain.
    alignas (16) std::array<float, kMaxBlock> blockPreDelayed {}, blockTransient {}, blockEarlyL {}, blockEarlyR {};
    int blockLength = 0, blockPosition = 0;
    bool blockHasEarly = false;
};

} // namespace tavi::vorel
