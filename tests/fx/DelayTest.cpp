/*
 * Checks the stereo delay by running it one sample at a time at 48 kHz, with the controls set once
 * before any audio. Each output sample is kept per side in Echoes. Echoes are then found as the
 * loudest sample inside a window of samples. The tests cover arrival time, tempo-synced times, the
 * feedback ratio and its limit, ping-pong routing against mono, and the output bound under
 * full-scale feedback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fx/Delay.h"

using namespace tavi;

namespace
{
constexpr double kRate = 48000.0;

struct Echoes
{
    std::vector<float> left, right;

    // Index of the loudest sample of a channel within [from, to).
    long loudest (bool rightChannel, long from, long to) const
    {
        // Compares absolute values and keeps the earliest sample on a tie. `to` is cut down to the
        // channel's length.
        const auto& x = rightChannel ? right : left;
        long best = from;
        for (long i = from; i < to && i < (long) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
                best = i;
        return best;
    }

    double peak (bool rightChannel, long from, long to) const
    {
        return std::abs ((rightChannel ? right : left)[(size_t) loudest (rightChannel, from, to)]);
    }
};

// Feeds `input` (left, right) then silence, for `samples` in all.
Echoes run (const DelayControls& c, const std::vector<std::pair<float, float>>& input, long samples)
{
    Delay delay;
    delay.prepare (kRate);
    delay.setControls (c);
    Echoes out;
    for (long i = 0; i < samples; ++i)
    {
        // Once the input runs out, zeros are fed.
        const auto in = i < (long) input.size() ? input[(size_t) i] : std::pair { 0.0f, 0.0f };
        const auto o = delay.process (in.first, in.second, 0.0f);
        out.left.push_back (o.left);
        out.right.push_back (o.right);
    }
    return out;
}

std::vector<std::pair<float, float>> burst (float left, float right, int n = 960)
{
    std::vector<std::pair<float, float>> x;
    for (int i = 0; i < n; ++i)
    {
        const auto s = (float) std::sin (2.0 * std::numbers::pi * 200.0 * i / kRate);
        x.emplace_back (left * s, right * s);
    }
    return x;
}
} // namespace

TEST (Delay, AnEchoArrivesAtTheSetTimeToTheSample)
{
    DelayControls c;
    c.mode = 1;
    c.time1 = 100.0f;
    c.tone = 100.0f;
    const auto out = run (c, { { 1.0f, 1.0f } }, 6000);
    // 100 ms at 48 kHz is 4800 samples. The search starts at 1 to skip the impulse itself at index
    // 0. Nothing may pass 1e-6 before sample 4700.
    EXPECT_NEAR ((double) out.loudest (false, 1, 6000), 4800.0, 1.0);
    EXPECT_LT (out.peak (false, 0, 4700), 1e-6);
}

TEST (Delay, SyncedTimesFollowTempoAndDivisionWithinTheLineLimits)
{
    struct Case
    {
        double bpm;
        int division1, division2;
        float time1, time2;
    };
    const Case cases[] = {
        { 120.0, 3, 2, 500.0f, 250.0f }, // 1/4 and 1/8
        { 60.0, 4, 4, 999.0f, 499.0f },  // 1/2 at 60 BPM is 2 s: held to the lines
        { 15.0, 3, 3, 375.0f, 250.0f },  // no usable tempo: the free times
    };
    for (const auto& c : cases)
    {
        DelayControls dc;
        dc.mode = 2;
        dc.sync = true;
        dc.tempo = c.bpm;
        dc.division1 = c.division1;
        dc.division2 = c.division2;
        Delay delay;
        delay.prepare (kRate);
        delay.setControls (dc);
        EXPECT_FLOAT_EQ (delay.targetTime1(), c.time1) << c.bpm;
        EXPECT_FLOAT_EQ (delay.targetTime2(), c.time2) << c.bpm;
    }
}

TEST (Delay, EachRepeatFallsByTheFeedbackRatioWhichStopsAtNinetyFivePercent)
{
    DelayControls c;
    c.mode = 1;
    c.time1 = 200.0f;
    c.feedback1 = 50.0f;
    c.tone = 100.0f;
    const auto out = run (c, burst (1.0f, 1.0f), 48000);
    // 9600 samples is 200 ms, so each window [k·t, (k+1)·t) holds exactly one repeat of the 20 ms
    // burst.
    const long t = 9600;
    const double first = out.peak (false, t, 2 * t), second = out.peak (false, 2 * t, 3 * t), third = out.peak (false, 3 * t, 4 * t);
    EXPECT_NEAR (second / first, 0.5, 0.03);
    EXPECT_NEAR (third / second, 0.5, 0.03);

    // Even with feedbackAmount at full, a setting of 95 targets 0.95 and no more.
    c.feedback1 = 95.0f;
    c.feedbackAmount = 1.0f;
    Delay held;
    held.prepare (kRate);
    held.setControls (c);
    EXPECT_FLOAT_EQ (held.targetFeedback1(), 0.95f);
}

TEST (Delay, PingPongAlternatesSidesOnlyInStereo)
{
    DelayControls c;
    c.mode = 2;
    c.time1 = 100.0f;
    c.time2 = 150.0f;
    c.feedback1 = c.feedback2 = 80.0f;
    c.pingPong = true;
    const auto out = run (c, burst (1.0f, 0.0f), 3 * 48000 / 4);

    // Left at 100 ms, then right at 250 ms, then left at 350 ms.
    EXPECT_GT (out.peak (false, 4800, 6000), 0.1);
    EXPECT_LT (out.peak (true, 0, 12000), 1e-3);
    EXPECT_GT (out.peak (true, 12000, 13200), 0.1);
    EXPECT_LT (out.peak (false, 6000, 16800), 1e-3);
    EXPECT_GT (out.peak (false, 16800, 18000), 0.05);

    // Two mono renders that differ only in feedback2 must match bit for bit.
    c.mode = 1; // mono: both sides play line 1, and feedback 2 means nothing
    c.feedback2 = 0.0f;
    const auto mono = run (c, burst (1.0f, 0.0f), 24000);
    c.feedback2 = 90.0f;
    const auto monoOtherFeedback = run (c, burst (1.0f, 0.0f), 24000);
    EXPECT_EQ (mono.left, mono.right);
    EXPECT_EQ (mono.left, monoOtherFeedback.left);
}

TEST (Delay, FullScaleAtFullFeedbackStaysBoundedByTheLineClip)
{
    DelayControls c;
    c.mode = 2;
    c.time1 = 37.0f;
    c.time2 = 23.0f;
    c.feedback1 = c.feedback2 = 95.0f;
    c.feedbackAmount = 1.0f;
    c.tone = 100.0f;
    std::vector<std::pair<float, float>> loud;
    uint32_t x = 1;
    // A linear congruential sequence picks ±1 each sample, and the right side is always the
    // negated left. This gives 10 s of full-scale input.
    for (int i = 0; i < 10 * 48000; ++i)
    {
        x = 1664525u * x + 1013904223u;
        const float v = (x & 1) ? 1.0f : -1.0f;
        loud.emplace_back (v, -v);
    }
    const auto out = run (c, loud, (long) loud.size());
    // The bound is 8 × 0.78 × 1.05, about 6.55.
    EXPECT_LT (out.peak (false, 0, (long) loud.size()), 8.0 * 0.78 * 1.05);
    EXPECT_LT (out.peak (true, 0, (long) loud.size()), 8.0 * 0.78 * 1.05);
    EXPECT_TRUE (std::isfinite (out.left.back()));

    // The clip leaves 0.5 unchanged, keeps 100 at or below 1, and is odd-symmetric.
    EXPECT_FLOAT_EQ (Delay::clip (0.5f), 0.5f);
    EXPECT_LE (Delay::clip (100.0f), 1.0f);
    EXPECT_FLOAT_EQ (Delay::clip (-100.0f), -Delay::clip (100.0f));
}
