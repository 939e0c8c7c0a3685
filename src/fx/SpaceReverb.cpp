#include "SpaceReverb.h"

#include "SpaceBankProcess.h"
#include "SpaceStereoProcess.h"
#include "SpaceVector.h"
#include "dsp/Smoothing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi::vorel
{

namespace
{

constexpr float kLevelGate = 0.0001f;

// A size this close to its target is there (the delays then lie within 0.02 samples).
constexpr float kSizeSettled = 0.001f;

// The lines' length factor for a size in percent; below 45 % the lines stay put.
float sizeScaleOf (float sizePercent) noexcept
{
    return 0.75f + 0.75f * std::max (sizePercent, 45.0f) / 100.0f;
}

constexpr int kBaseLengthsA[FeedbackBank::kLines] = { 1129, 1367, 1543, 1741, 1951, 2143, 2371, 2593 };
constexpr int kBaseLengthsB[FeedbackBank::kLines] = { 1187, 1409, 1601, 1789, 2003, 2213, 2437, 2657 };

float uniformFromState (uint32_t v) noexcept
{
    return (float) (v >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

} // namespace

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    rs = (float) (sampleRate / 48000.0);
    const auto sr = sampleRate;

    a20 = (float) smoothingCoefficient (kParamSmoothingSeconds, sr);
    followerDecay = (float) std::pow (0.9995, 1.0 / rs);
    followerGain = (float) (1.0 - std::pow (0.996, 1.0 / rs));
    rideEnvUp = (float) std::exp (-1.0 / (0.014 * sr));
    rideEnvDown = (float) std::exp (-1.0 / (0.26 * sr));
    rideUp = (float) std::exp (-1.0 / (0.18 * sr));
    rideDown = (float) std::exp (-1.0 / (0.03 * sr));

    const double twoPiOverRate = 2.0 * std::numbers::pi / sr;
    slowIncP1 = (float) (0.018196661 * twoPiOverRate);
    slowIncP2 = (float) (0.006732765 * twoPiOverRate);
    slowIncQ1 = (float) (0.03799165 * twoPiOverRate);
    slowIncQ2 = (float) (0.05216254 * twoPiOverRate);

    bankA.prepare (sr, kBaseLengthsA, 0.0f, 1.31f, 0.8f, 0.21f);
    bankB.prepare (sr, kBaseLengthsB, 1.9f, 0.77f, 0.95f, 0.17f);
    network.prepare (sr);

    preDelayLength = (int) std::lround (sr);
    preDelayLine.assign ((size_t) (preDelayLength + kGuard), 0.0f);

    inputA.first.prepare (sr, 3.7, 0.58f);
    inputA.second.prepare (sr, 9.1, 0.54f);
    inputB.first.prepare (sr, 4.3, 0.58f);
    inputB.second.prepare (sr, 10.7, 0.54f);

    // Fixed filters; the low cut and the high cut follow the controls.
    analysisLow.setFrequency (300.0f, sr);
    analysisMid.setFrequency (3000.0f, sr);
    tankHighPass.setFrequency (30.0f, sr);
    noiseToneL.setFrequency (7600.0f, sr);
    noiseToneR.setFrequency (7600.0f, sr);

    // Early taps as whole samples plus a fraction; taps beyond the line are dropped.
    const int lineLength = preDelayLength;
    for (int r = 0; r < kNumRooms; ++r)
    {
        const auto table = earlyTable (r);
        int n = 0;
        for (int t = 0; t < table.numTaps; ++t)
        {
            const auto& tap = table.taps[t];
            // A block's taps are read after its whole pre-delay has been written: a tap
            // must neither reach this sample's successor nor what the block overwrites.
            const double d = (double) tap.ms * 0.001 * sr;
            const double whole = std::ceil (d);
            if (whole < 2.0 || whole > (double) (lineLength - kMaxBlock))
                continue;
            const float angle = (tap.pan * 0.5f + 0.5f) * kHalfPi;
            taps[(size_t) r][(size_t) n++] = { (int) whole, (float) (whole - d), tap.gain * std::cos (angle),
                                               tap.gain * std::sin (angle) };
        }
        numTaps[(size_t) r] = n;
    }

    // Nothing glides from before the prepare (a tap at another rate may not fit the
    // lines), nor into the first real controls.
    decaySmoothed = {};
    levelSmoothed = {};
    sizeSmoothed = {};
    setControls (SpaceControls {});
    sizeSmoothed = {};
    reset();
}

void Engine::reset() noexcept
{
    bankA.reset();
    bankB.reset();
    network.reset();

    fillZero (preDelayLine);
    preDelayWrite = 0;
    inputA.clear();
    inputB.clear();

    for (auto* f : { &analysisLow, &analysisMid, &tankCut1, &tankCut2, &noiseToneL, &noiseToneR })
        f->clear();
    inputLowCut.clear();
    tankHighPass.clear();

    bandEnv[0] = bandEnv[1] = bandEnv[2] = 0.0f;
    rideEnv = 0.0f;
    ride = 1.0f;
    noiseState = 2654435769u;
    p1 = q1 = 0.0f;
    p2 = q2 = 1.7f;
}

void Engine::setControls (const SpaceControls& c) noexcept
{
    const auto sr = sampleRate;

    decayTarget = std::clamp (c.decay + 100.0f * c.decayAmount, 0.0f, 100.0f);
    sizeTarget = std::clamp (c.size + 100.0f * c.sizeAmount, 0.0f, 100.0f);
    const bool firstControls = ! sizeSmoothed.initialised;
    if (firstControls)
    {
        sizeSmoothed.value = sizeTarget;
        sizeSmoothed.initialised = true;
    }
    sizeGliding = sizeSmoothed.value != sizeTarget;
    // The block values follow the glide from where it stands now.
    const float sizePercent = sizeSmoothed.value;
    const float modDepthPercent = std::clamp (c.modDepth + 100.0f * c.modAmount, 0.0f, 100.0f);
    levelTarget = c.on >= 0.5f ? std::clamp (c.level + 100.0f * c.levelAmount, 0.0f, 100.0f) / 100.0f : 0.0f;

    roomIndex = std::clamp ((int) std::lround (c.preset), 0, kNumRooms - 1);
    const auto& r = room (roomIndex);

    const float preDelaySeconds = (c.preDelay + r.preDelayMs) / 1000.0f;
    preDelaySamples = (int) std::lroundf (preDelaySeconds * (float) sr);
    preDelaySamples = preDelaySamples < 2 ? 1 : std::min (preDelaySamples, preDelayLength - 1);

    sizeScale = sizeScaleOf (sizePercent);

    const float lowRatio = std::clamp (r.lowDecayRatio * c.rtLow, 0.5f, 2.0f);
    const float highRatio = std::clamp (r.highDecayRatio * c.rtHigh, 0.25f, 1.0f);

    const float character = 0.6f + 0.008f * c.character;
    const float highCut = std::min (13000.0f, r.highCutHz * character);
    tankCut1.setFrequency (highCut, sr);
    tankCut2.setFrequency (highCut, sr);

    early = 0.009f * c.early;
    erGain = 0.14f * std::min (early, 0.9f);

    inputLowCut.setFrequency (c.lowCut, sr);

    const float diffusion = clamp01 (r.diffusion);
    const float density = clamp01 (r.density);
    pIn = (0.16f * density + 0.48f) * diffusion;
    pInDry = 1.0f - pIn;

    rateBase = 0.959833f * c.modRate + 0.05f;
    const float modDepthSamples = (0.9f * density + 1.3f) * modDepthPercent / 100.0f * rs;
    const float tankInputGain = 0.125f * (0.13f + 0.05f * density);
    bankA.setBlock (sizeScale, lowRatio, highRatio, modDepthSamples, tankInputGain);
    bankB.setBlock (sizeScale, lowRatio, highRatio, modDepthSamples, tankInputGain);

    StereoControls stereo;
    stereo.colour = clamp01 ((0.28f * diffusion + 0.72f) * clamp01 (r.colour));
    stereo.damping = clamp01 (r.damping);
    stereo.roomSpread = clamp01 (r.roomSpread);
    stereo.outputDiffusion = (0.18f * density + 0.36f) * diffusion;
    stereo.detuneCents = std::clamp (c.detune, -1.2f, 1.2f);
    stereo.link = std::min (c.link / 100.0f, 0.7f);
    stereo.sizePercent = sizeTarget; // the network glides its own tap
    network.setControls (stereo);
    if (firstControls)
        network.settleSize();
}

void Engine::glideSize() noexcept
{
    float percent = sizeSmoothed.next (sizeTarget, a20);
    if (std::abs (sizeTarget - percent) < kSizeSettled)
    {
        percent = sizeSmoothed.value = sizeTarget;
        sizeGliding = false;
    }
    sizeScale = sizeScaleOf (percent);
    bankA.setSize (sizeScale);
    bankB.setSize (sizeScale);
}

void Engine::setInput (const float* left, const float* right, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, kMaxBlock);
    const juce::ScopedNoDenormals noDenormals;

    // Input analysis, then the low cut and the pre-delay, sample by sample.
    const int lineLength = preDelayLength;
    for (int k = 0; k < n; ++k)
    {
        const float mono = 0.5f * (left[k] + right[k]);
        const float lo = analysisLow.process (mono);
        const float midLow = analysisMid.process (mono);
        const float bands[3] = { lo, midLow - lo, mono - midLow };
        for (int b = 0; b < 3; ++b)
        {
            const float a = std::abs (bands[b]);
            bandEnv[b] = std::max (followerDecay * bandEnv[b] + followerGain * a, a);
        }
        blockTransient[(size_t) k] = std::min (1.0f, 5.0f * (bandEnv[0] + bandEnv[1] + bandEnv[2]) / 3.0f);

        const float lowCut = inputLowCut.process (mono);
        blockPreDelayed[(size_t) k] = preDelayLine[(size_t) wrapIndex (preDelayWrite - preDelaySamples, lineLength)];
        preDelayLine[(size_t) preDelayWrite] = lowCut;
        if (preDelayWrite < kGuard)
            preDelayLine[(size_t) (lineLength + preDelayWrite)] = lowCut;
        if (++preDelayWrite == lineLength)
            preDelayWrite = 0;
    }

    // The early reflections are heard only while the level is above the gate; the
    // smoothed level moves between its value and its target, so both tell.
    blockHasEarly = early > kLevelGate && (levelTarget > kLevelGate || levelSmoothed.value > kLevelGate);
    if (blockHasEarly)
        addEarlyTaps (n);

    blockLength = n;
    blockPosition = 0;
}

// The early taps over the block just written, one tap at a time across the samples:
// sample k's newest pre-delay sample lies at start + k, its tap `offset` samples back.
void Engine::addEarlyTaps (int n) noexcept
{
    std::fill (blockEarlyL.begin(), blockEarlyL.begin() + n, 0.0f);
    std::fill (blockEarlyR.begin(), blockEarlyR.begin() + n, 0.0f);

    const int lineLength = preDelayLength;
    const int newestFirst = wrapIndex (preDelayWrite - n, lineLength);
    const float* line = preDelayLine.data();
    const auto& roomTaps = taps[(size_t) roomIndex];
    const int count = numTaps[(size_t) roomIndex];
    for (int t = 0; t < count; ++t)
    {
        const auto& tap = roomTaps[(size_t) t];
        int i = newestFirst + 1 - tap.offset; // offset is 2 .. lineLength - kMaxBlock
        i += lineLength & (i >> 31);
        for (int k = 0; k < n;)
        {
            // Up to the line's end; the guard samples hold the point after it.
            const int run = std::min (n - k, lineLength - i);
            const float* __restrict src = line + i;
            float* __restrict outL = blockEarlyL.data() + k;
            float* __restrict outR = blockEarlyR.data() + k;
            const float frac = tap.frac, gainL = tap.gainL, gainR = tap.gainR;
            for (int j = 0; j < run; ++j)
            {
                const float value = src[j] + frac * (src[j + 1] - src[j]);
                outL[j] += value * gainL;
                outR[j] += value * gainR;
            }
            k += run;
            i = 0;
        }
    }
}

SpaceFrame Engine::process (float delayFeed) noexcept
{
    // A caller that runs past its block gets silence as input rather than stale values.
    jassert (blockPosition < blockLength);
    if (blockPosition >= blockLength)
    {
        const float silence = 0.0f;
        setInput (&silence, &silence, 1);
    }

    // Tails decay towards zero for minutes and must not crawl through subnormals. The
    // processor's block already runs with them flushed; switching the mode per sample
    // costs a fifth of the engine, so it happens only for a caller that has not.
#if JUCE_USE_SSE_INTRINSICS
    // Flush to zero and denormals are zero, as juce checks them, without the call.
    if ((_mm_getcsr() & 0x8040u) == 0x8040u)
#else
    if (juce::FloatVectorOperations::areDenormalsDisabled())
#endif
        return processSample (delayFeed);

    const juce::ScopedNoDenormals noDenormals;
    return processSample (delayFeed);
}

SpaceFrame Engine::processSample (float delayFeed) noexcept
{
    const auto at = (size_t) blockPosition++;

    // Smoothed controls.
    if (sizeGliding)
        glideSize();
    const float decay = decaySmoothed.next (decayTarget, a20);
    t60 = 0.4f + 9.5f * decay / 100.0f;
    const float level = clamp01 (levelSmoothed.next (levelTarget, a20));

    const float transient = blockTransient[at];

    // Slow modulators: s wobbles the banks' modulation rate, u turns the stereo network.
    p1 += slowIncP1;
    if (p1 > kTwoPi)
        p1 -= kTwoPi;
    p2 += slowIncP2;
    if (p2 > kTwoPi)
        p2 -= kTwoPi;
    const Sines slow (p1, p2);
    const float s = 1.0f + 0.05f * (0.6f * slow.value[0] + 0.4f * slow.value[1]);
    const float rate = rateBase * s;
    q1 += slowIncQ1 * s;
    if (q1 > kTwoPi)
        q1 -= kTwoPi;
    q2 += slowIncQ2 * s;
    if (q2 > kTwoPi)
        q2 -= kTwoPi;
    const Sines slower (q1, q2);
    const float u = 0.6f * slower.value[0] + 0.4f * slower.value[1];

    // The pre-delay's output and the early reflections, from the block.
    const float pd = blockPreDelayed[at];
    float earlyL = 0.0f, earlyR = 0.0f;
    if (level > kLevelGate && early > kLevelGate && blockHasEarly)
    {
        earlyL = blockEarlyL[at] * (erGain * level);
        earlyR = blockEarlyR[at] * (erGain * level);
    }

    // Tank input.
    const float x = pd + delayFeed;
    const float v = tankCut2.process (tankCut1.process (tankHighPass.process (x)));
    const float a = inputA.process (v);
    const float b = inputB.process (v);
    const float inA = a * pIn + v * pInDry;
    const float inB = b * pIn + v * pInDry;

    float outA = 0.0f, outB = 0.0f;
    if (level > kLevelGate)
    {
        outA = bankA.process (inA, rate, t60);
        outB = bankB.process (inB, 1.13f * rate, t60);
    }

    const auto net = network.process (outA, outB, u, transient);

    // Ride gain: a little lift while the input is quiet.
    const float eIn = 0.72f * std::abs (pd) + 0.12f * transient;
    {
        const float k = eIn > rideEnv ? rideEnvUp : rideEnvDown;
        rideEnv = rideEnv * k + eIn * (1.0f - k);
        const float target = 1.055f - 0.145f * rideEnv / (rideEnv + 0.075f);
        const float k2 = target < ride ? rideDown : rideUp;
        ride = ride * k2 + target * (1.0f - k2);
    }

    // Noise floor.
    const uint32_t na = noiseState * 1664525u + 1013904223u;
    const uint32_t nb = noiseState * 389569705u + 1196435762u;
    noiseState = nb;
    const float fa = uniformFromState (na), fb = uniformFromState (nb);
    const float nm = 0.5f * (fa + fb), ns = 0.5f * (fa - fb);
    const float gn = level * (clamp01 (7.5f * rideEnv) * 0.0000055f + 0.0000028f);
    const float noiseL = noiseToneL.process ((nm + 0.42f * ns) * gn);
    const float noiseR = noiseToneR.process ((nm - 0.42f * ns) * gn * 1.04f);

    const float lateGain = ride * level * 1.18f;
    return { earlyL, earlyR, lateGain * net.left + noiseL, lateGain * net.right + noiseR, net.left, net.right };
}

} // namespace tavi::vorel
