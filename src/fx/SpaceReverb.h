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
// feedback networks -> stereo shaping network -> ride gain, level and noise floor.

#include "SpaceParts.h"
#include "SpaceRooms.h"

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
    static constexpr int kLinesPerBank = 8;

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

    // A feedback network of eight lines, kept as parallel arrays so the per-line
    // arithmetic runs as vectors. Line i starts at buffer[i * (lineLength + guard)];
    // the lines advance together, so they share one write index.
    struct Bank
    {
        std::vector<float> buffer; // each line followed by a few samples that repeat its start
        int lineLength = 0;        // one second, at least 8
        int writeIndex = 0;
        std::array<int, kLinesPerBank> baseLength {}; // samples at this rate

        alignas (16) std::array<float, kLinesPerBank> modPhase {}; // radians
        alignas (16) std::array<float, kLinesPerBank> modRate {};  // relative rate of each line
        alignas (16) std::array<float, kLinesPerBank> gain {};     // per-pass gain g
        alignas (16) std::array<float, kLinesPerBank> lowFactor {};
        alignas (16) std::array<float, kLinesPerBank> highExcess {}; // the high shelf's factor less one
        alignas (16) std::array<int, kLinesPerBank> lineStart {};    // i * (lineLength + guard)

        // The 200 Hz (low band) and 2500 Hz (high band) high-passes of each line:
        // previous input and state; the coefficients are shared.
        alignas (16) std::array<float, kLinesPerBank> lowPrevious {}, lowState {};
        alignas (16) std::array<float, kLinesPerBank> highPrevious {}, highState {};
        OnePoleHigh lowSplit, highSplit;

        // What each line's gain was computed for.
        std::array<float, kLinesPerBank> cachedT60 {}, cachedLowRatio {}, cachedHighRatio {};
        std::array<int, kLinesPerBank> cachedLength {};

        // Block values: each line's delay (baseLength x sizeScale) and K for its gain.
        std::array<float, kLinesPerBank> delay {};
        std::array<int, kLinesPerBank> loopLength {};

        // The gains need a look only when T60 or a block value moved.
        float checkedT60 = -1.0f;
        bool blockChanged = true;
    };

    // Resolved block values, for a display.
    float getSizeScale() const noexcept { return sizeScale; }
    float getT60() const noexcept { return t60; }
    int getPreDelaySamples() const noexcept { return preDelaySamples; }

private:
    struct DetuneChannel
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        double heads[2] {}; // double: a step differs from 1 by only ~1e-4
    };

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

    // A mid/side width limiter: followers on both, the side gain held under a limit.
    struct WidthLimiter
    {
        float midEnv = 0.0f, sideEnv = 0.0f, gain = 1.0f;
    };

    struct PreparedTap
    {
        int offset;  // whole samples back from the write index
        float frac;  // towards the next newer sample
        float gainL, gainR;
    };

    SpaceFrame processSample (float delayFeed) noexcept;
    // One sample of one network; returns its output.
    float processDelayBank (Bank& bank, float input, float modulationRate) noexcept;
    void addEarlyTaps (int numSamples) noexcept;
    static float processDetune (DetuneChannel&, float x, double step) noexcept;
    void updateLineGains (Bank&) noexcept;

    double sampleRate = 48000.0;
    float sampleRateFloat = 48000.0f;
    float rs = 1.0f;
    float a20 = 0.0f, a10 = 0.0f, a120 = 0.0f, followerDecay = 0.0f, followerGain = 0.0f;
    float rideEnvUp = 0.0f, rideEnvDown = 0.0f, rideUp = 0.0f, rideDown = 0.0f;
    float slowIncP1 = 0.0f, slowIncP2 = 0.0f, slowIncQ1 = 0.0f, slowIncQ2 = 0.0f;

    Bank bankA, bankB;

    std::vector<float> preDelayLine; // preDelayLength samples and a few that repeat the start
    int preDelayLength = 1;
    int preDelayWrite = 0;

    DiffusionChain inputA, inputB, outputL, outputR, side1, side2;

    DetuneChannel detuneL, detuneR;

    std::vector<float> crossL, crossR;
    int crossWrite = 0, crossLength = 1;
    std::vector<float> spreadL, spreadR;
    int spreadWrite = 0, spreadLength = 1;

    // Filters, in signal order.
    OnePoleLow analysisLow, analysisMid;
    float bandEnv[3] {};
    OnePoleHigh inputLowCut;
    OnePoleHigh tankHighPass;
    OnePoleLow tankCut1, tankCut2;
    OnePoleLow narrowA, narrowB;
    OnePoleLow dampL, dampR;
    OnePoleLow crossToneL, crossToneR;
    OnePoleHigh airL, airR;
    OnePoleLow sideLow;
    OnePoleHigh sideHigh;
    OnePoleLow sideTone;
    OnePoleLow spreadLowL, spreadLowR;
    OnePoleHigh spreadHighL, spreadHighR;
    OnePoleHigh spreadAirL, spreadAirR;
    OnePoleLow noiseToneL, noiseToneR;

    WidthLimiter limiter1, limiter2;
    float rideEnv = 0.0f, ride = 1.0f;
    uint32_t noiseState = 2654435769u;
    float p1 = 0.0f, p2 = 1.7f, q1 = 0.0f, q2 = 1.7f;

    Smoothed decaySmoothed, levelSmoothed;

    // Block values.
    int roomIndex = 3;
    float decayTarget = 0.0f, levelTarget = 0.0f;
    float sizePercent = 0.0f, sizeScale = 1.0f, modDepthPercent = 0.0f;
    float lowRatio = 1.0f, highRatio = 1.0f;
    float detuneCents = 0.0f, link = 0.0f, early = 0.0f, erGain = 0.0f;
    float pIn = 0.0f, pOut = 0.0f, colour = 0.0f, damping = 0.0f, density = 0.0f, roomSpread = 0.0f;
    float modRate = 0.0f, modDepthSamples = 0.0f, tankInputGain = 0.0f;
    // Products of the above that the per-sample path uses, set with them.
    float rateBase = 0.0f, pInDry = 1.0f, pOutDry = 1.0f, dampMix = 0.0f, dampDry = 1.0f;
    float midRotGain = 1.0f, sideRotGain = 1.0f, crossMidGain = 0.0f, crossSideGain = 0.0f, airSideGain = 0.0f;
    float norm1 = 1.0f, spreadMidGain = 0.0f, spreadSideGain = 1.0f, spreadHighGain = 0.0f, spreadShortGain = 0.0f;
    float spreadAirGain = 0.0f, limit2Gain = 1.35f, norm2 = 1.0f;
    bool detuneActive = false;
    int preDelaySamples = 1;
    int crossTapR = 1, crossTapL = 1, spreadShort = 1, spreadLong = 1;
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
