// The shared effects as one unit, fed a signal directly: the tail that keeps the
// space and delay running, the wet balance and soft clip, and what each routing
// sends where.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fx/EffectsChain.h"
#include "params/ParamTable.h"

using namespace tavi;

namespace
{
constexpr double kRate = 48000.0;

struct Chain
{
    EffectsChain chain;
    float params[kNumParams] {};
    float amounts[kNumEffectAmounts] {};
    std::vector<float> left, right;

    Chain()
    {
        for (int i = 0; i < kNumParams; ++i)
            params[i] = paramDefault (i);
        chain.prepare (kRate);
    }

    // Runs the input through in blocks of `block` samples and keeps the output.
    void run (std::vector<float> input, int block = 256)
    {
        auto inR = input;
        for (size_t at = 0; at < input.size(); at += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, input.size() - at);
            chain.process (input.data() + at, inR.data() + at, n, params, amounts, 120.0);
        }
        left.insert (left.end(), input.begin(), input.end());
        right.insert (right.end(), inR.begin(), inR.end());
    }

    void silence (double seconds, int block = 256) { run (std::vector<float> ((size_t) (seconds * kRate)), block); }
};

std::vector<float> impulse (double seconds, float height = 1.0f)
{
    std::vector<float> x ((size_t) (seconds * kRate));
    x[0] = height;
    return x;
}

std::vector<float> chord (double seconds, float level)
{
    std::vector<float> x ((size_t) (seconds * kRate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / kRate;
        x[i] = level * (float) (std::sin (2.0 * M_PI * 110.0 * t) + std::sin (2.0 * M_PI * 164.8 * t) + std::sin (2.0 * M_PI * 220.0 * t));
    }
    return x;
}

double peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    double p = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

// The largest difference between two renders within a stretch of samples.
double difference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    double d = 0.0;
    for (size_t i = from; i < std::min ({ to, a.size(), b.size() }); ++i)
        d = std::max (d, (double) std::abs (a[i] - b[i]));
    return d;
}
} // namespace

TEST (EffectsChain, EchoesRingForTwelveSecondsAfterTheEffectsGoOffAndThenTheSectionStops)
{
    Chain c;
    c.params[pid::delayMode] = 1.0f;
    c.run (impulse (0.01), 480);
    EXPECT_EQ (c.chain.tailSamples(), 12 * 48000 - 480);

    c.params[pid::delayMode] = 0.0f;
    c.silence (1.0, 480);
    EXPECT_EQ (c.chain.tailSamples(), 12 * 48000 - 480 - 100 * 480);
    c.silence (10.98, 480);
    EXPECT_GT (c.chain.tailSamples(), 0);
    c.silence (0.02, 480);
    EXPECT_LE (c.chain.tailSamples(), 0);

    c.params[pid::spaceOn] = 1.0f; // either effect restarts it
    c.silence (0.01, 480);
    EXPECT_EQ (c.chain.tailSamples(), 12 * 48000 - 480);

    c.chain.reset();
    EXPECT_EQ (c.chain.tailSamples(), 0);
}

TEST (EffectsChain, WetZeroPassesTheDrySignalAndTheSoftClipHoldsTheLoudestFeedback)
{
    Chain dry;
    dry.run (chord (1.0, 0.5f));

    Chain wetZero;
    wetZero.params[pid::delayMode] = 2.0f;
    wetZero.params[pid::delayFeedback1] = wetZero.params[pid::delayFeedback2] = 60.0f;
    wetZero.params[pid::fxWet] = 0.0f;
    wetZero.run (chord (1.0, 0.5f));
    EXPECT_GT (peak (dry.left), 1.0);
    EXPECT_LT (difference (dry.left, wetZero.left, 0, SIZE_MAX), 1e-6);

    Chain loudest;
    for (const auto& [index, value] : { std::pair { pid::spaceOn, 1.0f }, { pid::spaceDecay, 100.0f }, { pid::spaceSize, 100.0f }, { pid::spaceLevel, 100.0f }, { pid::fxRouting, 2.0f }, { pid::delayMix, 100.0f }, { pid::delayMode, 2.0f }, { pid::delayFeedback1, 95.0f }, { pid::delayFeedback2, 95.0f }, { pid::fxWet, 100.0f }, { pid::eqOn, 1.0f }, { pid::eqDrive, 12.0f } })
        loudest.params[index] = value;
    loudest.run (chord (2.0, 3.0f));
    EXPECT_LE (peak (loudest.left), 4.0); // within +-1 before the headroom is undone
    EXPECT_LE (peak (loudest.right), 4.0);
    EXPECT_TRUE (std::all_of (loudest.left.begin(), loudest.left.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_GT (peak (loudest.left), 0.05);
}

// The space and the delay are the same in both renders but for the one feed a
// routing adds, so the difference between a routed render and the parallel one is
// exactly what that feed makes: silent until the first echo (or the room) exists.
TEST (EffectsChain, DelayIntoSpaceSendsTheEchoesIntoTheRoomAndSpaceIntoDelayEchoesTheRoom)
{
    const auto render = [] (int routing) {
        Chain c;
        c.params[pid::spaceOn] = 1.0f;
        c.params[pid::spacePreDelay] = 0.0f;
        c.params[pid::delayMode] = 1.0f;
        c.params[pid::delaySync] = 0.0f;
        c.params[pid::delayTime1] = 300.0f;
        c.params[pid::delayFeedback1] = 0.0f;
        c.params[pid::fxRouting] = (float) routing;
        c.params[pid::fxWet] = 50.0f;
        c.run (impulse (1.5, 0.5f));
        return c.left;
    };
    const auto parallel = render (0), delayToSpace = render (1), spaceToDelay = render (2);
    const size_t echo = (size_t) (0.3 * kRate);
    const size_t guard = (size_t) (0.01 * kRate); // the delay's wobble and interpolation

    // Before the first echo, neither feed has anything to carry.
    EXPECT_LT (difference (parallel, delayToSpace, 0, echo - guard), 1e-7);
    EXPECT_LT (difference (parallel, spaceToDelay, 0, echo - guard), 1e-7);

    // After it: delay into space, the echo rings in the room for as long as the room
    // rings; space into delay, the room itself comes back one delay time later.
    const double afterEcho = difference (parallel, delayToSpace, echo + guard, echo + (size_t) (0.4 * kRate));
    EXPECT_GT (afterEcho, 1e-3);
    EXPECT_GT (difference (parallel, delayToSpace, echo + (size_t) (0.5 * kRate), SIZE_MAX), 1e-5)
        << "the room keeps ringing with the echo long after it";
    EXPECT_GT (difference (parallel, spaceToDelay, echo, echo + (size_t) (0.3 * kRate)), 2e-4);
    EXPECT_GT (peak (parallel, 0, echo), 1e-3);
}
