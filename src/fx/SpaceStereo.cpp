/*
 * Prepares and configures the stereo network outside its per-sample path. prepare() derives the
 * follower coefficients from the rate, sizes the detune, cross and spread lines and tunes the
 * fixed filters. reset() zeroes that state and sets the detune heads half a line apart.
 * setControls() turns one block's controls into the gains, tap lengths and cross-tone cutoff that
 * process() reads, using the rate and line lengths from prepare(), so it must follow it.
 * processDetune() is the detune's per-sample step, which process() calls once per channel.
 */
#include "SpaceStereo.h"

#include "dsp/Smoothing.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tavi::vorel
{

namespace
{
constexpr float kSmallestDetune = 0.001f;    // cents
// In process() the bracket multiplying 0.45 is at most 1, since link is 0..0.7 and transient 0..1,
// and |slowModulation| is at most 1. So the factor on detuneCents is at most 1 * 0.45 + 0.28 =
// 0.73.
constexpr float kLargestDetuneScale = 0.73f; // the detune amount's largest factor on the control
} // namespace

void StereoNetwork::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto sr = sampleRate;

    a20 = (float) smoothingCoefficient (kParamSmoothingSeconds, sr);
    // These are one-pole coefficients for 10 ms and 120 ms time constants, used as the width
    // followers' rise and fall. At 48 kHz, a10 = 1 - exp(-1/480), about 0.00208.
    a10 = (float) (1.0 - std::exp (-1.0 / (0.01 * sr)));
    a120 = (float) (1.0 - std::exp (-1.0 / (0.12 * sr)));

    outputL.first.prepare (sr, 13.3, 0.52f);
    outputL.second.prepare (sr, 29.7, 0.48f);
    outputR.first.prepare (sr, 15.1, 0.52f);
    outputR.second.prepare (sr, 31.9, 0.48f);
    side1.first.prepare (sr, 5.9, 0.62f);
    side1.second.prepare (sr, 17.3, 0.54f);
    side2.first.prepare (sr, 7.1, 0.61f);
    side2.second.prepare (sr, 19.7, 0.53f);

    // 90 ms of detune line is 4320 samples at 48 kHz, and both read heads wrap over the whole
    // buffer.
    const auto detuneLength = (size_t) std::lround (sr * 90.0 / 1000.0);
    detuneL.buffer.assign (detuneLength, 0.0f);
    detuneR.buffer.assign (detuneLength, 0.0f);
    // The lengths bound the taps. 44 ms holds the longest cross tap, 0.024 s at colour 1. 70 ms
    // holds the longest spread tap plus the short one, 0.042 s + 0.34 ms at size 100.
    crossL.assign ((size_t) std::lround (sr * 0.044), 0.0f);
    crossR.assign (crossL.size(), 0.0f);
    spreadL.assign ((size_t) std::lround (sr * 0.07), 0.0f);
    spreadR.assign (spreadL.size(), 0.0f);
    crossLength = (int) crossL.size();
    spreadLength = (int) spreadL.size();

    // Fixed filters; the cross tone follows the colour.
    narrowA.setFrequency (200.0f, sr);
    narrowB.setFrequency (200.0f, sr);
    dampL.setFrequency (6200.0f, sr);
    dampR.setFrequency (6200.0f, sr);
    airL.setFrequency (2200.0f, sr);
    airR.setFrequency (2200.0f, sr);
    sideLow.setFrequency (760.0f, sr);
    sideHigh.setFrequency (1700.0f, sr);
    sideTone.setFrequency (6200.0f, sr);
    spreadLowL.setFrequency (2600.0f, sr);
    spreadLowR.setFrequency (2600.0f, sr);
    spreadHighL.setFrequency (1700.0f, sr);
    spreadHighR.setFrequency (1700.0f, sr);
    spreadAirL.setFrequency (5200.0f, sr);
    spreadAirR.setFrequency (5200.0f, sr);
}

void StereoNetwork::reset() noexcept
{
    for (auto* chain : { &outputL, &outputR, &side1, &side2 })
        chain->clear();

    for (auto* channel : { &detuneL, &detuneR })
    {
        fillZero (channel->buffer);
        channel->writeIndex = 0;
        channel->heads[0] = 0.0;
        // The heads sit half a line apart, so when one crosses the write point its crossfade
        // weight is zero and the other's is one.
        channel->heads[1] = 0.5 * (double) channel->buffer.size();
    }

    fillZero (crossL);
    fillZero (crossR);
    crossWrite = 0;
    fillZero (spreadL);
    fillZero (spreadR);
    spreadWrite = 0;

    for (auto* f : { &narrowA, &narrowB, &dampL, &dampR, &crossToneL, &crossToneR, &sideLow, &sideTone, &spreadLowL,
                     &spreadLowR })
        f->clear();
    for (auto* f : { &airL, &airR, &sideHigh, &spreadHighL, &spreadHighR, &spreadAirL, &spreadAirR })
        f->clear();

    // Value-initialising restores zero envelopes and a gain of one.
    limiter1 = {};
    limiter2 = {};
}

void StereoNetwork::setControls (const StereoControls& c) noexcept
{
    const auto sr = sampleRate;
    colour = c.colour;
    detuneCents = c.detuneCents;
    link = c.link;
    detuneActive = kLargestDetuneScale * std::abs (detuneCents) >= kSmallestDetune;

    // Block constants of the per-sample path, each written as that path wrote it, so
    // its output keeps every bit.
    pOut = c.outputDiffusion;
    pOutDry = 1.0f - pOut;
    dampMix = 0.18f * c.damping;
    dampDry = 1.0f - dampMix;
    midRotGain = 1.0f - 0.16f * colour;
    sideRotGain = 1.0f + 0.42f * colour;
    crossMidGain = 0.24f * colour;
    crossSideGain = 0.72f * colour;
    airSideGain = 0.08f * colour;
    norm1 = 1.0f / (1.0f + 0.18f * colour);
    const float roomSpread = c.roomSpread;
    spreadMidGain = 0.12f * roomSpread * 0.5f;
    spreadSideGain = 1.0f + 0.08f * roomSpread;
    spreadHighGain = 0.2f * roomSpread * 0.5f;
    spreadShortGain = 0.09f * roomSpread * 0.5f;
    spreadAirGain = 0.045f * roomSpread * 0.5f;
    limit2Gain = 1.35f + 0.5f * roomSpread;
    norm2 = 1.0f / (1.0f + 0.08f * roomSpread);

    // For example, at 48 kHz and colour 0.5, crossTapR = lround(0.009 * 48000) = 432 samples and
    // crossTapL = 960.
    crossTapR = (int) std::lround ((0.006 + 0.006 * colour) * sr);
    crossTapL = (int) std::lround ((0.016 + 0.008 * colour) * sr);
    crossToneL.setFrequency (4300.0f + 1700.0f * colour, sr);
    crossToneR.setFrequency (4300.0f + 1700.0f * colour, sr);

    // The tap is at least one sample, so it never reads the slot being written; 0.34 ms is 16
    // samples at 48 kHz.
    spreadShort = std::max ((int) std::lround (sr * 0.00034), 1);
    // For example, size 50 at 48 kHz gives lround(0.030 * 48000) = 1440 samples.
    spreadLong = (int) std::lround (sr * (0.018 + 0.024 * c.sizePercent / 100.0));
    // Only a changed length starts a glide; settleSize() cancels it when there is nothing to glide
    // from.
    spreadGliding = spreadTap != (float) spreadLong;
    // The taps wrap with wrapBelow, which needs them inside their lines (a gliding tap
    // also reads the sample before).
    jassert (crossTapL < crossLength && crossTapR < crossLength && spreadLong + spreadShort < spreadLength);
}

float StereoNetwork::processDetune (DetuneChannel& ch, float x, double step) noexcept
{
    // The sample is written first. Then two heads advance by step samples per sample, which shifts
    // the pitch when step is not 1, and are crossfaded by how far each lags the write index.
    const int length = (int) ch.buffer.size();
    const double len = (double) length;
    ch.buffer[(size_t) ch.writeIndex] = x;
    if (++ch.writeIndex == length)
        ch.writeIndex = 0;

    float value[2], weight[2];
    for (int k = 0; k < 2; ++k)
    {
        double& head = ch.heads[k];
        head += step;
        if (head >= len)
            head -= len;

        double lag = (double) ch.writeIndex - head;
        if (lag < 0.0)
            lag += len;
        const float q = (float) (lag / len);
        // The weight is triangular: zero at lag 0 or len, where a head crosses the write point and
        // its reading jumps, and one at half a line. With the heads half a line apart the two
        // weights sum to one. For example, len 4320 and lag 1080 give q 0.25 and weight 0.5.
        weight[k] = 1.0f - std::abs (2.0f * q - 1.0f);

        // The clamp keeps the index inside the buffer if head rounds up to len.
        const int p = std::min ((int) head, length - 1);
        const float f = (float) (head - (double) p);
        const float pm1 = ch.buffer[(size_t) wrapIndex (p - 1, length)];
        const float p0 = ch.buffer[(size_t) p];
        const float pp1 = ch.buffer[(size_t) wrapIndex (p + 1, length)];
        const float pp2 = ch.buffer[(size_t) ((p + 2) % length)];
        // This cubic passes through p0 at f = 0 and through pp1 at f = 1, where c0 + c1 + c2 = pp1
        // - p0.
        const float c0 = pp2 - pp1 - pm1 + p0;
        const float c1 = pm1 - p0 - c0;
        const float c2 = pp1 - pm1;
        value[k] = ((c0 * f + c1) * f + c2) * f + p0;
    }

    const float total = weight[0] + weight[1];
    return (value[0] * weight[0] + value[1] * weight[1]) / (total > 1.0e-9f ? total : 1.0f);
}

} // namespace tavi::vorel
