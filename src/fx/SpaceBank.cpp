/*
 * Sets up the feedback bank and keeps its per-block values. prepare() lays out eight one-second
 * lines in one buffer, each followed by kGuard samples, and scales the 48 kHz base lengths to the
 * rate. setBlock() fixes each line's delay and loop length. updateLineGains() turns T60 and the
 * low and high decay ratios into each line's pass gain and shelf factors. It recomputes only the
 * lines whose inputs have moved.
 */
#include "SpaceBank.h"

#include "dsp/Thresholds.h"

#include <algorithm>
#include <cmath>

namespace tavi::vorel
{

void FeedbackBank::prepare (double newSampleRate, const int* baseLengths, float phase0, float phaseStep, float rate0,
                            float rateStep)
{
    sampleRate = newSampleRate;
    sampleRateFloat = (float) sampleRate;
    // At 96 kHz a 48 kHz length of 1000 becomes 2000 samples.
    const float rs = (float) (sampleRate / 48000.0);
    const int oneSecond = (int) std::max (8L, std::lround (sampleRate));

    lineLength = oneSecond;
    buffer.assign ((size_t) (oneSecond + kGuard) * kLines, 0.0f);
    for (size_t i = 0; i < kLines; ++i)
    {
        baseLength[i] = (int) std::lroundf (rs * (float) baseLengths[i]);
        modPhase[i] = phase0 + phaseStep * (float) i;
        modRate[i] = rate0 + rateStep * (float) i;
        gain[i] = 0.0f;
        // Negative cached values force the first updateLineGains() call to compute every line.
        cachedT60[i] = -1.0f;
        cachedLength[i] = -1;
        lowFactor[i] = 1.0f;
        highExcess[i] = 0.0f;
        lineStart[i] = (int) i * (oneSecond + kGuard);
        cachedLowRatio[i] = cachedHighRatio[i] = -1.0f;
    }
    lowSplit.setFrequency (200.0f, sampleRate);
    highSplit.setFrequency (2500.0f, sampleRate);
    checkedT60 = -1.0f;
    blockChanged = true;
}

void FeedbackBank::reset() noexcept
{
    fillZero (buffer);
    writeIndex = 0;
    lowPrevious.fill (0.0f);
    lowState.fill (0.0f);
    highPrevious.fill (0.0f);
    highState.fill (0.0f);
}

void FeedbackBank::setBlock (float sizeScale, float lowDecayRatio, float highDecayRatio, float modDepthSamples,
                             float newInputGain) noexcept
{
    lowRatio = lowDecayRatio;
    highRatio = highDecayRatio;
    depth = modDepthSamples;
    inputGain = newInputGain;
    for (size_t i = 0; i < kLines; ++i)
    {
        const float base = (float) baseLength[i];
        delay[i] = base * sizeScale;
        const int k = (int) std::lroundf (base * sizeScale);
        // Loop lengths below 9 are raised to 8, the same floor as kMinDelay.
        loopLength[i] = k < 9 ? 8 : k;
    }
    blockChanged = true;
}

void FeedbackBank::updateLineGains (float t60) noexcept
{
    for (size_t i = 0; i < kLines; ++i)
    {
        const int k = loopLength[i];
        if (k != cachedLength[i] || std::abs (t60 - cachedT60[i]) > kSameValue
            || std::abs (lowRatio - cachedLowRatio[i]) > kSameValue
            || std::abs (highRatio - cachedHighRatio[i]) > kSameValue)
        {
            // g = 10^(-3K / (rate × T60)), so a K-sample loop falls by 60 dB in T60 seconds. For
            // example, K 4800 at 48 kHz with T60 of 2 s gives g ≈ 0.708. T60 is floored at 0.15 s
            // and g is capped at kMaxGain.
            const double g = std::min (std::pow (10.0, -3.0 * k / (sampleRate * std::max (t60, 0.15f))),
                                       (double) kMaxGain);
            // A low ratio above 1 is stretched by 1.9, so 1.5 becomes 1.95.
            const double stretchedLow = lowRatio > 1.0f ? 1.0 + 1.9 * (lowRatio - 1.0) : (double) lowRatio;
            gain[i] = (float) g;
            // g × lowFactor = g^(1/ratio): a ratio of 2 leaves the low band a pass gain of
            // sqrt(g), so it decays half as fast. highExcess stores the same factor for the high
            // band, less one.
            lowFactor[i] = (float) std::pow (g, 1.0 / stretchedLow - 1.0);
            highExcess[i] = (float) std::pow (g, 1.0 / (double) highRatio - 1.0) - 1.0f;
            cachedLength[i] = k;
            cachedT60[i] = t60;
            cachedLowRatio[i] = lowRatio;
            cachedHighRatio[i] = highRatio;
        }
    }
}

} // namespace tavi::vorel
