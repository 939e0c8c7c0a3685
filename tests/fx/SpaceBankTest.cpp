// The space reverb's feedback bank on its own: each line's delay, a decay that
// follows T60 while it moves, and reset.

#include <gtest/gtest.h>

#include "fx/SpaceBankProcess.h"

#include <cmath>
#include <vector>

using tavi::vorel::FeedbackBank;

namespace
{

constexpr double kRate = 48000.0;

// Delays of 401..503 samples: every line's first echo arrives before any second pass.
constexpr int kLengths[FeedbackBank::kLines] = { 401, 419, 433, 449, 461, 479, 491, 503 };

// A bank at size 1 with flat decay shelves, no modulation and unit input gain.
void prepare (FeedbackBank& bank)
{
    bank.prepare (kRate, kLengths, 0.0f, 1.3f, 0.8f, 0.2f);
    bank.setBlock (1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
}

// An impulse of 0.5 (below the tank's limiter) and what follows, at a T60 per sample.
template <typename T60>
std::vector<float> impulse (FeedbackBank& bank, size_t length, T60 t60)
{
    std::vector<float> out (length);
    for (size_t n = 0; n < length; ++n)
        out[n] = bank.process (n == 0 ? 0.5f : 0.0f, 0.1f, t60 (n));
    return out;
}

double energyDb (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    double sum = 0.0;
    for (auto n = (size_t) (fromSeconds * kRate); n < (size_t) (toSeconds * kRate); ++n)
        sum += (double) x[n] * x[n];
    return 10.0 * std::log10 (sum);
}

} // namespace

TEST (SpaceBank, EachLineEchoesAfterItsDelayAndResetStartsAfresh)
{
    FeedbackBank bank;
    prepare (bank);
    const auto fixedT60 = [] (size_t) { return 2.0f; };
    const auto first = impulse (bank, 2 * kLengths[0], fixedT60);

    // Whole-sample delays read one point, so each echo is the impulse itself.
    const float echo = 2.828427f * 0.5f;
    std::vector<float> expected (first.size(), 0.0f);
    for (int length : kLengths)
        expected[(size_t) length] = echo;
    EXPECT_EQ (first, expected);

    // A tail in the lines and the shelves, then reset: the same impulse gives the same bits.
    for (int n = 0; n < 20000; ++n)
        bank.process (std::sin (0.01f * (float) n) * 0.3f, 0.1f, 2.0f);
    bank.reset();
    EXPECT_EQ (impulse (bank, first.size(), fixedT60), first);
}

TEST (SpaceBank, DecayFollowsT60AsItMoves)
{
    FeedbackBank bank;
    prepare (bank);
    // 2 s for the first half second, then 0.5 s.
    const auto out = impulse (bank, (size_t) kRate, [] (size_t n) { return n < (size_t) (kRate / 2) ? 2.0f : 0.5f; });

    // 60 dB per T60: a quarter second loses 7.5 dB at 2 s, then 30 dB at 0.5 s.
    EXPECT_NEAR (energyDb (out, 0.35, 0.4) - energyDb (out, 0.1, 0.15), -7.5, 1.0);
    EXPECT_NEAR (energyDb (out, 0.85, 0.9) - energyDb (out, 0.6, 0.65), -30.0, 1.5);
}
