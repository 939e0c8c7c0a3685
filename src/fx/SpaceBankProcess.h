#pragma once

// FeedbackBank::process, for the translation units that run the bank: it runs once
// per sample and must inline into the caller's loop, where the engine's two banks
// then share their constants.

#include "SpaceBank.h"
#include "SpaceVector.h"

#include <cmath>
#include <numbers>

namespace tavi::vorel
{

// Above +-0.92 the tank's write is bent towards a ceiling of 1.1.
inline float limitTank (float x) noexcept
{
    if (x > 0.92f)
        return 0.92f + 0.18f * std::tanh (5.0f * (x - 0.92f));
    if (x < -0.92f)
        return -0.92f - 0.18f * std::tanh (5.0f * (-x - 0.92f));
    return x;
}

static_assert (FeedbackBank::kLines % Vec::SIMDNumElements == 0);

forcedinline float FeedbackBank::process (float input, float modulationRate, float t60) noexcept
{
    constexpr size_t n = kLines, lanes = Vec::SIMDNumElements;
    const int length = lineLength;
    const int write = writeIndex;
    float* const data = buffer.data();

    // Per register of lines: the modulated delay, the four points around it, and the
    // third-order Lagrange read on the points at -1, 0, 1, 2.
    const float phaseScale = modulationRate * kTwoPi / sampleRateFloat;
    const float depthSamples = depth; // a local: the stores below could alias the member
    const auto twoPi = Vec::expand (kTwoPi), one = Vec::expand (1.0f), zero = Vec::expand (0.0f);
    const auto minDelay = Vec::expand (kMinDelay);
    const auto two = Vec::expand (2.0f), half = Vec::expand (0.5f), sixth = Vec::expand (1.0f / 6.0f);
    alignas (32) float y[n];
    for (size_t i = 0; i < n; i += lanes)
    {
        auto phase = Vec::fromRawArray (modPhase.data() + i) + Vec::fromRawArray (modRate.data() + i) * phaseScale;
        phase = phase - (twoPi & Vec::greaterThan (phase, twoPi));
        phase.copyToRawArray (modPhase.data() + i);

        const auto d = Vec::max (Vec::fromRawArray (delay.data() + i) + sineOfPhase (phase) * depthSamples, minDelay);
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
        j = _mm_add_epi32 (j, _mm_load_si128 (reinterpret_cast<const __m128i*> (lineStart.data() + i)));
        _mm_store_si128 (reinterpret_cast<__m128i*> (start), j);
#else
        alignas (32) float back[lanes];
        (whole + (one & between)).copyToRawArray (back);
        for (size_t k = 0; k < lanes; ++k)
        {
            const int j = write - (int) back[k] - 1;
            start[k] = j + (length & (j >> 31)) + lineStart[i + k];
        }
#endif
        const auto points = readPoints (data, start);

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

    if (blockChanged || t60 != checkedT60)
    {
        updateLineGains (t60);
        blockChanged = false;
        checkedT60 = t60;
    }

    // Gain, the low and high decay shelves, and the input.
    const auto inputTerm = Vec::expand (input * inputGain);
    const auto lowCoeff = Vec::expand (lowSplit.coeff), highCoeff = Vec::expand (highSplit.coeff);
    const auto norm = Vec::expand (1.0f / std::numbers::sqrt2_v<float> / 2.0f);
    const auto ceiling = Vec::expand (0.92f);
    alignas (32) float written[n];
    auto overCeiling = Vec::vMaskType::expand (0u);
    for (size_t i = 0; i < n; i += lanes)
    {
        const auto w = Vec::fromRawArray (gain.data() + i) * Vec::fromRawArray (m + i) * norm;
        const auto h1 = lowCoeff * (Vec::fromRawArray (lowState.data() + i) + w - Vec::fromRawArray (lowPrevious.data() + i));
        h1.copyToRawArray (lowState.data() + i);
        w.copyToRawArray (lowPrevious.data() + i);
        const auto w1 = h1 + Vec::fromRawArray (lowFactor.data() + i) * (w - h1);
        const auto h2 = highCoeff * (Vec::fromRawArray (highState.data() + i) + w1 - Vec::fromRawArray (highPrevious.data() + i));
        h2.copyToRawArray (highState.data() + i);
        w1.copyToRawArray (highPrevious.data() + i);
        const auto out = w1 + Vec::fromRawArray (highExcess.data() + i) * h2 + inputTerm;
        out.copyToRawArray (written + i);
        overCeiling = overCeiling | Vec::greaterThan (out & kMagnitudeBits, ceiling);
    }

    float* const newest = data + write;
    if (overCeiling == 0u)
    {
        for (size_t i = 0; i < n; ++i)
            newest[lineStart[i]] = written[i];
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            newest[lineStart[i]] = limitTank (written[i]);
    }
    if (write < kGuard)
        for (size_t i = 0; i < n; ++i)
            newest[lineStart[i] + length] = newest[lineStart[i]];

    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i)
        sum += y[i];
    writeIndex = write + 1 == length ? 0 : write + 1;
    return 2.828427f * sum;
}

} // namespace tavi::vorel
