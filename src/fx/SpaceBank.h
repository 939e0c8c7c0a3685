#pragma once

// One of the space reverb's two feedback networks: eight modulated delay lines
// read with third-order interpolation, mixed through a Hadamard matrix, each line
// with its decay gain and its low and high decay shelves. Owned by vorel::Engine:
// prepare() runs where the engine's does and is the only place that allocates;
// setBlock() and process() run on the audio thread only, reset() when the tail has
// run out. Nothing is shared with another thread.
//
// process() runs once per sample and must inline into its caller's loop, so its
// body lives in SpaceBankProcess.h, which the translation units that run the bank
// include; this header stays free of the vector library for the engine's users.

#include "SpaceParts.h"

#include <array>
#include <vector>

namespace tavi::vorel
{

// The eight lines are kept as parallel arrays so the per-line arithmetic runs as
// vectors. Line i starts at buffer[i * (lineLength + guard)]; the lines advance
// together, so they share one write index.
class FeedbackBank
{
public:
    static constexpr int kLines = 8;

    // Sizes the lines to one second at this rate and clears them. baseLengths are the
    // lines' delays in samples at 48 kHz; line i's modulator starts at phase
    // phase0 + i x phaseStep and runs at rate0 + i x rateStep times the common rate.
    void prepare (double sampleRate, const int* baseLengths, float phase0, float phaseStep, float rate0,
                  float rateStep);

    // Clears the lines and the shelves' state. The modulators run on.
    void reset() noexcept;

    // Once per block: the delays' size factor, the low and high decay ratios (the
    // bands' decay time over the mid band's), the modulation depth in samples and
    // the gain of the input into each line.
    void setBlock (float sizeScale, float lowDecayRatio, float highDecayRatio, float modDepthSamples,
                   float inputGain) noexcept;

    // While the size glides, once per sample before process(): the lines' delays for
    // this size factor. The decay gains follow at the next block.
    void setSize (float sizeScale) noexcept
    {
        for (size_t i = 0; i < kLines; ++i)
            delay[i] = (float) baseLength[i] * sizeScale;
    }

    // One sample: writes input into every line and returns the lines' sum before the
    // mix. modulationRate scales the lines' modulator rates (Hz); t60 is the mid
    // band's decay time in seconds, which may move every sample.
    inline float process (float input, float modulationRate, float t60) noexcept;

private:
    static constexpr float kMinDelay = 8.0f;   // samples, however deep the modulation
    static constexpr float kMaxGain = 0.9995f; // per pass, however long the decay

    void updateLineGains (float t60) noexcept;

    double sampleRate = 48000.0;
    float sampleRateFloat = 48000.0f;

    std::vector<float> buffer; // each line followed by a few samples that repeat its start
    int lineLength = 0;        // one second, at least 8
    int writeIndex = 0;
    std::array<int, kLines> baseLength {}; // samples at this rate

    alignas (kVectorAlign) std::array<float, kLines> modPhase {}; // radians
    alignas (kVectorAlign) std::array<float, kLines> modRate {};  // relative rate of each line
    alignas (kVectorAlign) std::array<float, kLines> gain {};     // per-pass gain g
    alignas (kVectorAlign) std::array<float, kLines> lowFactor {};
    alignas (kVectorAlign) std::array<float, kLines> highExcess {}; // the high shelf's factor less one
    alignas (kVectorAlign) std::array<int, kLines> lineStart {};    // i * (lineLength + guard)

    // The 200 Hz (low band) and 2500 Hz (high band) high-passes of each line:
    // previous input and state; the coefficients are shared.
    alignas (kVectorAlign) std::array<float, kLines> lowPrevious {}, lowState {};
    alignas (kVectorAlign) std::array<float, kLines> highPrevious {}, highState {};
    OnePoleHigh lowSplit, highSplit;

    // What each line's gain was computed for.
    std::array<float, kLines> cachedT60 {}, cachedLowRatio {}, cachedHighRatio {};
    std::array<int, kLines> cachedLength {};

    // Block values: each line's delay (baseLength x sizeScale) and K for its gain.
    std::array<float, kLines> delay {};
    std::array<int, kLines> loopLength {};
    float lowRatio = 1.0f, highRatio = 1.0f, depth = 0.0f, inputGain = 0.0f;

    // The gains need a look only when T60 or a block value moved.
    float checkedT60 = -1.0f;
    bool blockChanged = true;
};

} // namespace tavi::vorel
