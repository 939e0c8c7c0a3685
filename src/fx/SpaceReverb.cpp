#include "SpaceReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi::vorel
{

namespace
{

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kHalfPi = 0.5f * std::numbers::pi_v<float>;
constexpr float kMinLineDelay = 8.0f;
constexpr float kMaxLineGain = 0.9995f;
constexpr float kLevelGate = 0.0001f;
// Samples past the end of each circular buffer that repeat its start, so the
// interpolating reads never wrap between their points.
constexpr int kGuard = 3;
constexpr float kSmallestDetune = 0.001f; // cents
constexpr float kLargestDetuneScale = 0.73f; // the detune amount's largest factor on the control

constexpr int kBaseLengthsA[Engine::kLinesPerBank] = { 1129, 1367, 1543, 1741, 1951, 2143, 2371, 2593 };
constexpr int kBaseLengthsB[Engine::kLinesPerBank] = { 1187, 1409, 1601, 1789, 2003, 2213, 2437, 2657 };

float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

int wrapIndex (int i, int length) noexcept
{
    if (i < 0)
        i += length;
    else if (i >= length)
        i -= length;
    return i;
}

// For an index known to lie in -length .. length - 1: one mask, no branch.
int wrapBelow (int i, int length) noexcept
{
    return i + (length & (i >> 31));
}

// Above +-0.92 the tank's write is bent towards a ceiling of 1.1.
float limitTank (float x) noexcept
{
    if (x > 0.92f)
        return 0.92f + 0.18f * std::tanh (5.0f * (x - 0.92f));
    if (x < -0.92f)
        return -0.92f - 0.18f * std::tanh (5.0f * (-x - 0.92f));
    return x;
}

void follow (float& env, float x, float rise, float fall) noexcept
{
    const float a = std::abs (x);
    if (a > env)
        env += (a - env) * rise;
    else
        env *= 1.0f - fall;
}

float uniformFromState (uint32_t v) noexcept
{
    return (float) (v >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

using Vec = juce::dsp::SIMDRegister<float>;
static_assert (Engine::kLinesPerBank % Vec::SIMDNumElements == 0);

constexpr uint32_t kSignBit = 0x80000000u, kMagnitudeBits = 0x7fffffffu;

// The hand-written SSE below works on four lanes, the register's width unless the
// build targets AVX2 (then the register code runs alone).
#if JUCE_USE_SSE_INTRINSICS && ! defined(__AVX2__)
 #define VOREL_SSE 1
#else
 #define VOREL_SSE 0
#endif

// sin for phases in 0..2 pi, a register at a time: folded onto 0..pi/2, where the
// series to x^11 is exact to 6e-8. Written with the register's own operations because
// the compiler will not turn a scalar compare into vector code by itself.
forcedinline Vec sineOfPhase (Vec phase) noexcept
{
    const auto pi = Vec::expand (std::numbers::pi_v<float>);
    const auto t = phase - pi;
    const auto a = t & kMagnitudeBits; // |t| in one operation; the register's abs takes four
    const auto x = Vec::min (a, pi - a);
    // The odd series in Estrin's form: short dependency chains, as these sit on the
    // per-sample critical path.
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    const auto x8 = x4 * x4;
    const auto low = x2 * (-1.0f / 6.0f) + 1.0f;
    const auto mid = x2 * (-1.0f / 5040.0f) + 1.0f / 120.0f;
    const auto high = x2 * (-1.0f / 39916800.0f) + 1.0f / 362880.0f;
    const auto s = x * (low + x4 * mid + x8 * high);
    // s >= +0, negated where t > 0. Adding zero turns the -0 that the sign flip makes
    // of s = +0 back into the +0 that 0 - s gave.
    return (s ^ (Vec::greaterThan (t, Vec::expand (0.0f)) & kSignBit)) + 0.0f;
}

// The sines of up to four phases (0..2 pi) at once.
struct Sines
{
    alignas (16) float value[4];

    Sines (float a, float b, float c = 0.0f, float d = 0.0f) noexcept
    {
        alignas (16) const float phases[4] { a, b, c, d };
        sineOfPhase (Vec::fromRawArray (phases)).copyToRawArray (value);
    }
};

// Hadamard transform of eight values, Sylvester order (unnormalised), with the
// same additions in the same order however it is computed.
#if VOREL_SSE
forcedinline void hadamard8 (__m128 low, __m128 high, __m128& outLow, __m128& outHigh) noexcept
{
    const __m128 signOdd = _mm_castsi128_ps (_mm_setr_epi32 (0, (int) kSignBit, 0, (int) kSignBit));
    const __m128 signHigh = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, (int) kSignBit, (int) kSignBit));
    auto fourPoint = [&] (__m128 v)
    {
        // Pairs (0, 1), (2, 3), then (0, 2), (1, 3); a + (-b) is a - b to the bit.
        v = _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)),
                        _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1)), signOdd));
        return _mm_add_ps (_mm_movelh_ps (v, v), _mm_xor_ps (_mm_movehl_ps (v, v), signHigh));
    };
    const __m128 a = fourPoint (low);
    const __m128 b = fourPoint (high);
    outLow = _mm_add_ps (a, b);
    outHigh = _mm_sub_ps (a, b);
}
#else
forcedinline void butterfly (float& a, float& b) noexcept
{
    const float sum = a + b;
    b = a - b;
    a = sum;
}

forcedinline void hadamard8 (const float* in, float* m) noexcept
{
    std::copy (in, in + 8, m);
    butterfly (m[0], m[1]);
    butterfly (m[2], m[3]);
    butterfly (m[4], m[5]);
    butterfly (m[6], m[7]);
    butterfly (m[0], m[2]);
    butterfly (m[1], m[3]);
    butterfly (m[4], m[6]);
    butterfly (m[5], m[7]);
    butterfly (m[0], m[4]);
    butterfly (m[1], m[5]);
    butterfly (m[2], m[6]);
    butterfly (m[3], m[7]);
}
#endif

// The four interpolation points of a register's worth of lines, one register per
// point: lane k holds buffer[start[k] + point].
struct LinePoints
{
    Vec p0, p1, p2, p3;
};

forcedinline LinePoints readPoints (const float* buffer, const int* start) noexcept
{
#if VOREL_SSE
    // A line's four points are adjacent: one unaligned load each, then a transpose.
    __m128 r0 = _mm_loadu_ps (buffer + start[0]);
    __m128 r1 = _mm_loadu_ps (buffer + start[1]);
    __m128 r2 = _mm_loadu_ps (buffer + start[2]);
    __m128 r3 = _mm_loadu_ps (buffer + start[3]);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    return { Vec::fromNative (r0), Vec::fromNative (r1), Vec::fromNative (r2), Vec::fromNative (r3) };
#else
    constexpr size_t lanes = Vec::SIMDNumElements;
    alignas (32) float points[4][lanes];
    for (size_t k = 0; k < lanes; ++k)
        for (size_t p = 0; p < 4; ++p)
            points[p][k] = buffer[start[k] + (int) p];
    return { Vec::fromRawArray (points[0]), Vec::fromRawArray (points[1]), Vec::fromRawArray (points[2]),
             Vec::fromRawArray (points[3]) };
#endif
}

void fillZero (std::vector<float>& v) noexcept { std::fill (v.begin(), v.end(), 0.0f); }

} // namespace

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sampleRateFloat = (float) sampleRate;
    rs = (float) (sampleRate / 48000.0);
    const auto sr = sampleRate;

    a20 = (float) (1.0 - std::exp (-1.0 / (0.02 * sr)));
    a10 = (float) (1.0 - std::exp (-1.0 / (0.01 * sr)));
    a120 = (float) (1.0 - std::exp (-1.0 / (0.12 * sr)));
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

    const int oneSecond = (int) std::max (8L, std::lround (sr));
    auto prepareBank = [&] (Bank& bank, const int* baseLengths, float phase0, float phaseStep, float rate0,
                            float rateStep) {
        bank.lineLength = oneSecond;
        bank.buffer.assign ((size_t) (oneSecond + kGuard) * kLinesPerBank, 0.0f);
        for (size_t i = 0; i < kLinesPerBank; ++i)
        {
            bank.baseLength[i] = (int) std::lroundf (rs * (float) baseLengths[i]);
            bank.modPhase[i] = phase0 + phaseStep * (float) i;
            bank.modRate[i] = rate0 + rateStep * (float) i;
            bank.gain[i] = 0.0f;
            bank.cachedT60[i] = -1.0f;
            bank.cachedLength[i] = -1;
            bank.lowFactor[i] = 1.0f;
            bank.highExcess[i] = 0.0f;
            bank.lineStart[i] = (int) i * (oneSecond + kGuard);
            bank.cachedLowRatio[i] = bank.cachedHighRatio[i] = -1.0f;
        }
        bank.lowSplit.setFrequency (200.0f, sr);
        bank.highSplit.setFrequency (2500.0f, sr);
        bank.checkedT60 = -1.0f;
        bank.blockChanged = true;
    };
    prepareBank (bankA, kBaseLengthsA, 0.0f, 1.31f, 0.8f, 0.21f);
    prepareBank (bankB, kBaseLengthsB, 1.9f, 0.77f, 0.95f, 0.17f);

    preDelayLength = (int) std::lround (sr);
    preDelayLine.assign ((size_t) (preDelayLength + kGuard), 0.0f);

    inputA.first.prepare (sr, 3.7, 0.58f);
    inputA.second.prepare (sr, 9.1, 0.54f);
    inputB.first.prepare (sr, 4.3, 0.58f);
    inputB.second.prepare (sr, 10.7, 0.54f);
    outputL.first.prepare (sr, 13.3, 0.52f);
    outputL.second.prepare (sr, 29.7, 0.48f);
    outputR.first.prepare (sr, 15.1, 0.52f);
    outputR.second.prepare (sr, 31.9, 0.48f);
    side1.first.prepare (sr, 5.9, 0.62f);
    side1.second.prepare (sr, 17.3, 0.54f);
    side2.first.prepare (sr, 7.1, 0.61f);
    side2.second.prepare (sr, 19.7, 0.53f);

    const auto detuneLength = (size_t) std::lround (sr * 90.0 / 1000.0);
    detuneL.buffer.assign (detuneLength, 0.0f);
    detuneR.buffer.assign (detuneLength, 0.0f);
    crossL.assign ((size_t) std::lround (sr * 0.044), 0.0f);
    crossR.assign (crossL.size(), 0.0f);
    spreadL.assign ((size_t) std::lround (sr * 0.07), 0.0f);
    spreadR.assign (spreadL.size(), 0.0f);
    crossLength = (int) crossL.size();
    spreadLength = (int) spreadL.size();

    // Fixed filters; the low cut, the high cut and the cross tone follow the controls.
    analysisLow.setFrequency (300.0f, sr);
    analysisMid.setFrequency (3000.0f, sr);
    tankHighPass.setFrequency (30.0f, sr);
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

    decaySmoothed = {};
    levelSmoothed = {};
    setControls (SpaceControls {});
    reset();
}

void Engine::reset() noexcept
{
    for (auto* bank : { &bankA, &bankB })
    {
        fillZero (bank->buffer);
        bank->writeIndex = 0;
        bank->lowPrevious.fill (0.0f);
        bank->lowState.fill (0.0f);
        bank->highPrevious.fill (0.0f);
        bank->highState.fill (0.0f);
    }

    fillZero (preDelayLine);
    preDelayWrite = 0;
    for (auto* chain : { &inputA, &inputB, &outputL, &outputR, &side1, &side2 })
        chain->clear();

    for (auto* channel : { &detuneL, &detuneR })
    {
        fillZero (channel->buffer);
        channel->writeIndex = 0;
        channel->heads[0] = 0.0;
        channel->heads[1] = 0.5 * (double) channel->buffer.size();
    }

    fillZero (crossL);
    fillZero (crossR);
    crossWrite = 0;
    fillZero (spreadL);
    fillZero (spreadR);
    spreadWrite = 0;

    for (auto* f : { &analysisLow, &analysisMid, &tankCut1, &tankCut2, &narrowA, &narrowB, &dampL, &dampR,
                     &crossToneL, &crossToneR, &sideLow, &sideTone, &spreadLowL, &spreadLowR, &noiseToneL,
                     &noiseToneR })
        f->clear();
    for (auto* f : { &inputLowCut, &tankHighPass, &airL, &airR, &sideHigh, &spreadHighL, &spreadHighR,
                     &spreadAirL, &spreadAirR })
        f->clear();

    bandEnv[0] = bandEnv[1] = bandEnv[2] = 0.0f;
    limiter1 = {};
    limiter2 = {};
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
    sizePercent = std::clamp (c.size + 100.0f * c.sizeAmount, 0.0f, 100.0f);
    modDepthPercent = std::clamp (c.modDepth + 100.0f * c.modAmount, 0.0f, 100.0f);
    levelTarget = c.on >= 0.5f ? std::clamp (c.level + 100.0f * c.levelAmount, 0.0f, 100.0f) / 100.0f : 0.0f;

    roomIndex = std::clamp ((int) std::lround (c.preset), 0, kNumRooms - 1);
    const auto& r = room (roomIndex);

    const float preDelaySeconds = (c.preDelay + r.preDelayMs) / 1000.0f;
    preDelaySamples = (int) std::lroundf (preDelaySeconds * (float) sr);
    preDelaySamples = preDelaySamples < 2 ? 1 : std::min (preDelaySamples, preDelayLength - 1);

    sizeScale = 0.75f + 0.75f * std::max (sizePercent, 45.0f) / 100.0f;

    lowRatio = std::clamp (r.lowDecayRatio * c.rtLow, 0.5f, 2.0f);
    highRatio = std::clamp (r.highDecayRatio * c.rtHigh, 0.25f, 1.0f);

    detuneCents = std::clamp (c.detune, -1.2f, 1.2f);
    link = std::min (c.link / 100.0f, 0.7f);
    detuneActive = kLargestDetuneScale * std::abs (detuneCents) >= kSmallestDetune;

    const float character = 0.6f + 0.008f * c.character;
    const float highCut = std::min (13000.0f, r.highCutHz * character);
    tankCut1.setFrequency (highCut, sr);
    tankCut2.setFrequency (highCut, sr);

    early = 0.009f * c.early;
    erGain = 0.14f * std::min (early, 0.9f);

    inputLowCut.setFrequency (c.lowCut, sr);

    const float diffusion = clamp01 (r.diffusion);
    density = clamp01 (r.density);
    damping = clamp01 (r.damping);
    roomSpread = clamp01 (r.roomSpread);
    pIn = (0.16f * density + 0.48f) * diffusion;
    pOut = (0.18f * density + 0.36f) * diffusion;
    colour = clamp01 ((0.28f * diffusion + 0.72f) * clamp01 (r.colour));

    // Block constants of the per-sample path, each written as that path wrote it, so
    // its output keeps every bit.
    pInDry = 1.0f - pIn;
    pOutDry = 1.0f - pOut;
    dampMix = 0.18f * damping;
    dampDry = 1.0f - dampMix;
    midRotGain = 1.0f - 0.16f * colour;
    sideRotGain = 1.0f + 0.42f * colour;
    crossMidGain = 0.24f * colour;
    crossSideGain = 0.72f * colour;
    airSideGain = 0.08f * colour;
    norm1 = 1.0f / (1.0f + 0.18f * colour);
    spreadMidGain = 0.12f * roomSpread * 0.5f;
    spreadSideGain = 1.0f + 0.08f * roomSpread;
    spreadHighGain = 0.2f * roomSpread * 0.5f;
    spreadShortGain = 0.09f * roomSpread * 0.5f;
    spreadAirGain = 0.045f * roomSpread * 0.5f;
    limit2Gain = 1.35f + 0.5f * roomSpread;
    norm2 = 1.0f / (1.0f + 0.08f * roomSpread);

    modRate = c.modRate;
    rateBase = 0.959833f * modRate + 0.05f;
    modDepthSamples = (0.9f * density + 1.3f) * modDepthPercent / 100.0f * rs;
    tankInputGain = 0.125f * (0.13f + 0.05f * density);

    for (auto* bank : { &bankA, &bankB })
    {
        for (size_t i = 0; i < kLinesPerBank; ++i)
        {
            const float base = (float) bank->baseLength[i];
            bank->delay[i] = base * sizeScale;
            const int k = (int) std::lroundf (base * sizeScale);
            bank->loopLength[i] = k < 9 ? 8 : k;
        }
        bank->blockChanged = true;
    }

    crossTapR = (int) std::lround ((0.006 + 0.006 * colour) * sr);
    crossTapL = (int) std::lround ((0.016 + 0.008 * colour) * sr);
    crossToneL.setFrequency (4300.0f + 1700.0f * colour, sr);
    crossToneR.setFrequency (4300.0f + 1700.0f * colour, sr);

    spreadShort = std::max ((int) std::lround (sr * 0.00034), 1);
    spreadLong = (int) std::lround (sr * (0.018 + 0.024 * sizePercent / 100.0));
    // The taps wrap with wrapBelow, which needs them inside their lines.
    jassert (crossTapL < crossLength && crossTapR < crossLength && spreadLong + spreadShort <= spreadLength);
}

// Inlined into processSample, whose two calls then share the constants.
forcedinline float Engine::processDelayBank (Bank& bank, float input, float modulationRate) noexcept
{
    constexpr size_t n = kLinesPerBank, lanes = Vec::SIMDNumElements;
    const int length = bank.lineLength;
    const int write = bank.writeIndex;
    float* const buffer = bank.buffer.data();

    // Per register of lines: the modulated delay, the four points around it, and the
    // third-order Lagrange read on the points at -1, 0, 1, 2.
    const float phaseScale = modulationRate * kTwoPi / sampleRateFloat;
    const float depth = modDepthSamples;
    const auto twoPi = Vec::expand (kTwoPi), one = Vec::expand (1.0f), zero = Vec::expand (0.0f);
    const auto minDelay = Vec::expand (kMinLineDelay);
    const auto two = Vec::expand (2.0f), half = Vec::expand (0.5f), sixth = Vec::expand (1.0f / 6.0f);
    alignas (32) float y[n];
    for (size_t i = 0; i < n; i += lanes)
    {
        auto phase = Vec::fromRawArray (bank.modPhase.data() + i) + Vec::fromRawArray (bank.modRate.data() + i) * phaseScale;
        phase = phase - (twoPi & Vec::greaterThan (phase, twoPi));
        phase.copyToRawArray (bank.modPhase.data() + i);

        const auto d = Vec::max (Vec::fromRawArray (bank.delay.data() + i) + sineOfPhase (phase) * depth, minDelay);
        // write - d as whole samples and a fraction, so the fraction keeps full precision.
        const auto whole = Vec::truncate (d);
        const auto part = d - whole;
        const auto between = Vec::greaterThan (part, zero);
        const auto f = (one - part) & between;

        // Each line's first point, (write - 1) - (whole + between) wrapped when
        // negative, as an index into the shared buffer.
        alignas (32) int start[lanes];
#if VOREL_SSE
        // between is all ones (-1) where it holds.
        auto j = _mm_add_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (write - 1), _mm_cvttps_epi32 (d.value)),
                                between.value);
        j = _mm_add_epi32 (j, _mm_and_si128 (_mm_set1_epi32 (length), _mm_srai_epi32 (j, 31)));
        j = _mm_add_epi32 (j, _mm_load_si128 (reinterpret_cast<const __m128i*> (bank.lineStart.data() + i)));
        _mm_store_si128 (reinterpret_cast<__m128i*> (start), j);
#else
        alignas (32) float back[lanes];
        (whole + (one & between)).copyToRawArray (back);
        for (size_t k = 0; k < lanes; ++k)
        {
            const int j = write - (int) back[k] - 1;
            start[k] = j + (length & (j >> 31)) + bank.lineStart[i + k];
        }
#endif
        const auto points = readPoints (buffer, start);

        const auto fm1 = f - one, fm2 = f - two, fp1 = f + one;
        const auto v = points.p0 * ((zero - f) * fm1 * fm2 * sixth)
                     + points.p1 * (fp1 * fm1 * fm2 * half)
                     + points.p2 * ((zero - fp1) * f * fm2 * half)
                     + points.p3 * (fp1 * f * fm1 * sixth);
        v.copyToRawArray (y + i);
    }

    // Hadamard mix, Sylvester order, normalised.
    alignas (32) float m[n];
#if VOREL_SSE
    {
        __m128 low, high;
        hadamard8 (_mm_load_ps (y), _mm_load_ps (y + 4), low, high);
        _mm_store_ps (m, low);
        _mm_store_ps (m + 4, high);
    }
#else
    hadamard8 (y, m);
#endif

    if (bank.blockChanged || t60 != bank.checkedT60)
    {
        updateLineGains (bank);
        bank.blockChanged = false;
        bank.checkedT60 = t60;
    }

    // Gain, the low and high decay shelves, and the input.
    const auto inputTerm = Vec::expand (input * tankInputGain);
    const auto lowCoeff = Vec::expand (bank.lowSplit.coeff), highCoeff = Vec::expand (bank.highSplit.coeff);
    const auto norm = Vec::expand (1.0f / std::numbers::sqrt2_v<float> / 2.0f);
    const auto ceiling = Vec::expand (0.92f);
    alignas (32) float written[n];
    auto overCeiling = Vec::vMaskType::expand (0u);
    for (size_t i = 0; i < n; i += lanes)
    {
        const auto w = Vec::fromRawArray (bank.gain.data() + i) * Vec::fromRawArray (m + i) * norm;
        const auto h1 = lowCoeff * (Vec::fromRawArray (bank.lowState.data() + i) + w - Vec::fromRawArray (bank.lowPrevious.data() + i));
        h1.copyToRawArray (bank.lowState.data() + i);
        w.copyToRawArray (bank.lowPrevious.data() + i);
        const auto w1 = h1 + Vec::fromRawArray (bank.lowFactor.data() + i) * (w - h1);
        const auto h2 = highCoeff * (Vec::fromRawArray (bank.highState.data() + i) + w1 - Vec::fromRawArray (bank.highPrevious.data() + i));
        h2.copyToRawArray (bank.highState.data() + i);
        w1.copyToRawArray (bank.highPrevious.data() + i);
        const auto out = w1 + Vec::fromRawArray (bank.highExcess.data() + i) * h2 + inputTerm;
        out.copyToRawArray (written + i);
        overCeiling = overCeiling | Vec::greaterThan (out & kMagnitudeBits, ceiling);
    }

    float* const newest = buffer + write;
    if (overCeiling == 0u)
    {
        for (size_t i = 0; i < n; ++i)
            newest[bank.lineStart[i]] = written[i];
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            newest[bank.lineStart[i]] = limitTank (written[i]);
    }
    if (write < kGuard)
        for (size_t i = 0; i < n; ++i)
            newest[bank.lineStart[i] + length] = newest[bank.lineStart[i]];

    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i)
        sum += y[i];
    bank.writeIndex = write + 1 == length ? 0 : write + 1;
    return 2.828427f * sum;
}

void Engine::updateLineGains (Bank& bank) noexcept
{
    for (size_t i = 0; i < kLinesPerBank; ++i)
    {
        const int k = bank.loopLength[i];
        if (k != bank.cachedLength[i] || std::abs (t60 - bank.cachedT60[i]) > 1.0e-6f
            || std::abs (lowRatio - bank.cachedLowRatio[i]) > 1.0e-6f
            || std::abs (highRatio - bank.cachedHighRatio[i]) > 1.0e-6f)
        {
            const double g = std::min (std::pow (10.0, -3.0 * k / (sampleRate * std::max (t60, 0.15f))),
                                       (double) kMaxLineGain);
            const double stretchedLow = lowRatio > 1.0f ? 1.0 + 1.9 * (lowRatio - 1.0) : (double) lowRatio;
            bank.gain[i] = (float) g;
            bank.lowFactor[i] = (float) std::pow (g, 1.0 / stretchedLow - 1.0);
            bank.highExcess[i] = (float) std::pow (g, 1.0 / (double) highRatio - 1.0) - 1.0f;
            bank.cachedLength[i] = k;
            bank.cachedT60[i] = t60;
            bank.cachedLowRatio[i] = lowRatio;
            bank.cachedHighRatio[i] = highRatio;
        }
    }
}

float Engine::processDetune (DetuneChannel& ch, float x, double step) noexcept
{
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
        weight[k] = 1.0f - std::abs (2.0f * q - 1.0f);

        const int p = std::min ((int) head, length - 1);
        const float f = (float) (head - (double) p);
        const float pm1 = ch.buffer[(size_t) wrapIndex (p - 1, length)];
        const float p0 = ch.buffer[(size_t) p];
        const float pp1 = ch.buffer[(size_t) wrapIndex (p + 1, length)];
        const float pp2 = ch.buffer[(size_t) ((p + 2) % length)];
        const float c0 = pp2 - pp1 - pm1 + p0;
        const float c1 = pm1 - p0 - c0;
        const float c2 = pp1 - pm1;
        value[k] = ((c0 * f + c1) * f + c2) * f + p0;
    }

    const float total = weight[0] + weight[1];
    return (value[0] * weight[0] + value[1] * weight[1]) / (total > 1.0e-9f ? total : 1.0f);
}

void Engine::setInput (const float* left, const float* right, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, kMaxBlock);
    const juce::ScopedNoDenormals noDenormals;

    // C. Input analysis, E. low cut and pre-delay, sample by sample.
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

    // B. Smoothed controls.
    const float decay = decaySmoothed.next (decayTarget, a20);
    t60 = 0.4f + 9.5f * decay / 100.0f;
    const float level = clamp01 (levelSmoothed.next (levelTarget, a20));

    const float transient = blockTransient[at];

    // D. Slow modulators.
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

    // E. The pre-delay's output and the early reflections, from the block.
    const float pd = blockPreDelayed[at];
    float earlyL = 0.0f, earlyR = 0.0f;
    if (level > kLevelGate && early > kLevelGate && blockHasEarly)
    {
        earlyL = blockEarlyL[at] * (erGain * level);
        earlyR = blockEarlyR[at] * (erGain * level);
    }

    // F. Tank input.
    const float x = pd + delayFeed;
    const float v = tankCut2.process (tankCut1.process (tankHighPass.process (x)));
    const float a = inputA.process (v);
    const float b = inputB.process (v);
    const float inA = a * pIn + v * pInDry;
    const float inB = b * pIn + v * pInDry;

    float outA = 0.0f, outB = 0.0f;
    if (level > kLevelGate)
    {
        outA = processDelayBank (bankA, inA, rate);
        outB = processDelayBank (bankB, inB, 1.13f * rate);
    }

    // H1. Low-end narrowing.
    const float lA = narrowA.process (outA);
    const float lB = narrowB.process (outB);
    const float avg = 0.5f * (lA + lB);
    float l = outA + 0.85f * (avg - lA);
    float r = outB + 0.85f * (avg - lB);

    // H2. Output diffusion.
    l = l * pOutDry + outputL.process (l) * pOut;
    r = r * pOutDry + outputR.process (r) * pOut;

    // H3. Damping blend.
    l = l * dampDry + dampMix * dampL.process (l);
    r = r * dampDry + dampMix * dampR.process (r);

    // H4. Detune.
    if (detuneActive)
    {
        const float detuneAmount = (((1.0f - link) * 0.5f + transient * link) * 0.45f + 0.28f) * u * detuneCents;
        const double step = std::exp2 ((double) -detuneAmount / 2400.0);
        l = processDetune (detuneL, l, step);
        r = processDetune (detuneR, r, 1.0 / step);
    }

    // H5. Cross taps.
    const float dR = crossToneR.process (crossR[(size_t) wrapBelow (crossWrite - crossTapR, crossLength)]);
    const float dL = crossToneL.process (crossL[(size_t) wrapBelow (crossWrite - crossTapL, crossLength)]);
    crossL[(size_t) crossWrite] = l;
    crossR[(size_t) crossWrite] = r;
    if (++crossWrite == crossLength)
        crossWrite = 0;
    const float crossMid = 0.5f * (dR + dL);
    const float crossSide = 0.5f * (dR - dL);

    // H6, H7. Mid/side rotation.
    const float mid = 0.5f * (l + r);
    const float side = 0.5f * (l - r);
    const float hs = 0.5f * (airL.process (l) - airR.process (r));
    const float theta = (0.035f * u + 0.16f) * colour;
    const Sines turn (theta + kHalfPi, theta, 0.12f + 0.018f * u);
    const float cosT = turn.value[0], sinT = turn.value[1];
    const float midRot = (mid * cosT - side * sinT) * midRotGain + crossMidGain * crossMid;
    const float sideRot = (mid * sinT + side * cosT) * sideRotGain + crossSideGain * crossSide + airSideGain * hs;

    // H8. Side synthesis.
    const float z = midRot + 0.08f * sideRot;
    const float qSide = 0.5f * (side1.process (z) - side2.process (z));
    const float shaped = sideTone.process (0.36f * sideLow.process (qSide) + 0.42f * sideHigh.process (qSide));
    const float sideSynth = sideRot + 0.45f * turn.value[2] * shaped;

    // H9. Width limiter 1.
    follow (limiter1.midEnv, midRot, a10, a120);
    follow (limiter1.sideEnv, sideSynth, a10, a120);
    {
        const float limit = 1.25f * limiter1.midEnv + 0.018f;
        const float target = limiter1.sideEnv > limit ? limit / limiter1.sideEnv : 1.0f;
        limiter1.gain += (target - limiter1.gain) * a20;
    }
    const float l1 = (midRot + sideSynth * limiter1.gain) * norm1;
    const float r1 = (midRot - sideSynth * limiter1.gain) * norm1;

    // H10. Spread taps.
    const int shortIndex = wrapBelow (spreadWrite - spreadShort, spreadLength);
    const int longIndex = wrapBelow (spreadWrite - spreadLong - spreadShort, spreadLength);
    const float ls = spreadL[(size_t) shortIndex], rsShort = spreadR[(size_t) shortIndex];
    const float ll = spreadL[(size_t) longIndex], rl = spreadR[(size_t) longIndex];
    spreadL[(size_t) spreadWrite] = l1;
    spreadR[(size_t) spreadWrite] = r1;
    if (++spreadWrite == spreadLength)
        spreadWrite = 0;

    // H11.
    const float mid2 = 0.5f * (l1 + r1) + spreadMidGain * (spreadLowL.process (ll) + spreadLowR.process (rl));
    const float sideOut = 0.5f * (l1 - r1) * spreadSideGain
                      + spreadHighGain * (spreadHighL.process (ll) - spreadHighR.process (rl))
                      + spreadShortGain * (ls - rsShort)
                      + spreadAirGain * (spreadAirL.process (l1) - spreadAirR.process (r1));

    // H12. Width limiter 2.
    follow (limiter2.midEnv, mid2, a10, a120);
    follow (limiter2.sideEnv, sideOut, a10, a120);
    {
        const float limit = limit2Gain * limiter2.midEnv + 0.018f;
        const float target = limiter2.sideEnv > limit ? limit / limiter2.sideEnv : 1.0f;
        limiter2.gain += (target - limiter2.gain) * a20;
    }
    const float l2 = (mid2 + sideOut * limiter2.gain) * norm2;
    const float r2 = (mid2 - sideOut * limiter2.gain) * norm2;

    // H13. Ride gain.
    const float eIn = 0.72f * std::abs (pd) + 0.12f * transient;
    {
        const float k = eIn > rideEnv ? rideEnvUp : rideEnvDown;
        rideEnv = rideEnv * k + eIn * (1.0f - k);
        const float target = 1.055f - 0.145f * rideEnv / (rideEnv + 0.075f);
        const float k2 = target < ride ? rideDown : rideUp;
        ride = ride * k2 + target * (1.0f - k2);
    }

    // H14. Noise floor.
    const uint32_t na = noiseState * 1664525u + 1013904223u;
    const uint32_t nb = noiseState * 389569705u + 1196435762u;
    noiseState = nb;
    const float fa = uniformFromState (na), fb = uniformFromState (nb);
    const float nm = 0.5f * (fa + fb), ns = 0.5f * (fa - fb);
    const float gn = level * (clamp01 (7.5f * rideEnv) * 0.0000055f + 0.0000028f);
    const float noiseL = noiseToneL.process ((nm + 0.42f * ns) * gn);
    const float noiseR = noiseToneR.process ((nm - 0.42f * ns) * gn * 1.04f);

    // H15.
    const float lateGain = ride * level * 1.18f;
    return { earlyL, earlyR, lateGain * l2 + noiseL, lateGain * r2 + noiseR, l2, r2 };
}

} // namespace tavi::vorel
