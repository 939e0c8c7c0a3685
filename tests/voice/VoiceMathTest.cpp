/*
 * Checks three voice math helpers against the standard library: fastExp2 over ±12 octaves and at
 * extreme or NaN input, wrapPhase's fractional part with non-finite input mapped to zero, and
 * sinTwoPi over one phase cycle.
 */
#include "voice/VoiceMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace tavi;

TEST (VoiceMath, FastExp2IsWithinAThousandthOfACent)
{
    // The step, 1/512 times 0.37, lands between binary grid points; a thousandth of a cent is
    // 2^(0.001/1200) − 1 ≈ 5.8e-7, just above the 5e-7 bound.
    for (float x = -12.0f; x <= 12.0f; x += 0.001953125f * 0.37f)
    {
        const double exact = std::exp2 ((double) x);
        ASSERT_NEAR (fastExp2 (x) / exact, 1.0, 5.0e-7) << "2^" << x;
    }

    EXPECT_TRUE (std::isfinite (fastExp2 (1.0e6f)));
    EXPECT_GE (fastExp2 (-1.0e6f), 0.0f);
    EXPECT_TRUE (std::isfinite (fastExp2 (std::numeric_limits<float>::quiet_NaN())));
}

TEST (VoiceMath, WrapPhaseKeepsTheFractionAndMapsNonFiniteToZero)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = { { 0.25f, 0.25f }, { 1.25f, 0.25f }, { -0.25f, 0.75f }, { -3.5f, 0.5f }, { 1.0f, 0.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (wrapPhase (c.in), c.out) << c.in;

    // In float, 1 − 1e-9 rounds to 1.0f, so the wrapped result must still stay below 1.
    EXPECT_LT (wrapPhase (-1.0e-9f), 1.0f);
}

TEST (VoiceMath, SinTwoPiMatchesTheLibrarySine)
{
    for (float p = 0.0f; p < 1.0f; p += 1.0f / 8191.0f)
        ASSERT_NEAR (sinTwoPi (p), std::sin (2.0 * std::numbers::pi * p), 3.0e-7) << "phase " << p;

    EXPECT_EQ (sinTwoPi (0.0f), 0.0f);
    EXPECT_NEAR (sinTwoPi (0.25f), 1.0f, 2.0e-7f);
    EXPECT_NEAR (sinTwoPi (0.75f), -1.0f, 2.0e-7f);
}
