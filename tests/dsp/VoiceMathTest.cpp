/*
 * Checks the VoiceMath helpers against the standard library. fastExp2 must stay within a tight
 * relative error over ±12, stay finite on huge or NaN input, and give exactly the same bits
 * through the four-wide lanes path as through the scalar one. wrapPhase must return the fractional
 * part in [0, 1) and send non-finite input to 0, and sinTwoPi must follow std::sin over one turn.
 */
#include "dsp/VoiceMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

using namespace tavi;

TEST (VoiceMath, FastExp2IsWithinAThousandthOfACent)
{
    // A relative error of 5e-7 is under a thousandth of a cent, because 2^(0.001/1200) − 1 is
    // about 5.8e-7.
    for (float x = -12.0f; x <= 12.0f; x += 0.001953125f * 0.37f)
    {
        const double exact = std::exp2 ((double) x);
        ASSERT_NEAR (fastExp2 (x) / exact, 1.0, 5.0e-7) << "2^" << x;
    }

    // Far outside the range above only the kind of result is checked: finite for huge input,
    // non-negative for very negative input, finite for NaN.
    EXPECT_TRUE (std::isfinite (fastExp2 (1.0e6f)));
    EXPECT_GE (fastExp2 (-1.0e6f), 0.0f);
    EXPECT_TRUE (std::isfinite (fastExp2 (std::numeric_limits<float>::quiet_NaN())));
}

// The oscillator bank's four-wide control step relies on this: a voice must sound the
// same whichever path computed its pitch.
TEST (VoiceMath, FourWideFastExp2MatchesTheScalarBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float extremes[4] { -1.0e6f, 1.0e6f, nan, -0.0f };
    float out[4];
    // lanes::load and lanes::store move four floats into and out of the four-wide type, so lane i
    // is compared with the scalar result for extremes[i].
    lanes::store (out, fastExp2 (lanes::load (extremes)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (std::bit_cast<uint32_t> (out[i]), std::bit_cast<uint32_t> (fastExp2 (extremes[i]))) << extremes[i];

    // Going out to ±130 takes 2^x past the range of normal floats, so the edges of that range are
    // compared too. The ±x lanes and the x·0.001 lane cover both signs and small values.
    for (float x = -130.0f; x <= 130.0f; x += 0.0137f)
    {
        const float in[4] { x, x + 0.25f, -x, x * 0.001f };
        lanes::store (out, fastExp2 (lanes::load (in)));
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ (std::bit_cast<uint32_t> (out[i]), std::bit_cast<uint32_t> (fastExp2 (in[i]))) << "2^" << in[i];
    }
}

TEST (VoiceMath, WrapPhaseKeepsTheFractionAndMapsNonFiniteToZero)
{
    struct Case
    {
        float in, out;
    };
    // −0.25 becomes 0.75 and −3.5 becomes 0.5, so negative input wraps upward; 1.0 becomes 0.0, so
    // the result never reaches 1.
    const Case cases[] = { { 0.25f, 0.25f }, { 1.25f, 0.25f }, { -0.25f, 0.75f }, { -3.5f, 0.5f }, { 1.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (wrapPhase (c.in), c.out) << c.in;

    // 1 − 1e-9 rounds to 1.0f, so a naive wrap would return exactly 1; the result must still be
    // below 1.
    EXPECT_LT (wrapPhase (-1.0e-9f), 1.0f);
}

TEST (VoiceMath, SinTwoPiMatchesTheLibrarySine)
{
    // 8191 samples over one turn, each within 3e-7 of the double-precision sine.
    for (float p = 0.0f; p < 1.0f; p += 1.0f / 8191.0f)
        ASSERT_NEAR (sinTwoPi (p), std::sin (2.0 * std::numbers::pi * p), 3.0e-7) << "phase " << p;

    EXPECT_EQ (sinTwoPi (0.0f), 0.0f);
    EXPECT_NEAR (sinTwoPi (0.25f), 1.0f, 2.0e-7f);
    EXPECT_NEAR (sinTwoPi (0.75f), -1.0f, 2.0e-7f);
}
