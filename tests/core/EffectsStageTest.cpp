/*
 * Drives the processor through LivePlayer to check the effects stage. It covers how long the tail
 * counter keeps the section running once the effects go off, and that zero wet leaves the dry
 * sound untouched. It also checks that the soft clip bounds the hottest feedback and that the
 * three routings give different tails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LivePlayer.h"
#include "voice/SignalAnalysis.h"

using namespace tavi;
using tavi::test::LivePlayer;

namespace
{
double peak (const std::vector<float>& x)
{
    // Largest absolute sample, as a double; an empty buffer gives 0.
    double p = 0.0;
    for (float v : x)
        p = std::max (p, (double) std::abs (v));
    return p;
}
} // namespace

TEST (EffectsStage, EchoesRingForTwelveSecondsAfterTheEffectsGoOffAndThenTheSectionStops)
{
    LivePlayer s (48000.0, 480);
    s.set (pid::delayMode, 1.0f);
    s.set (pid::delayFeedback1, 90.0f);
    s.set (pid::fxWet, 50.0f);
    s.block ({ { 0, LivePlayer::on (60) } });
    s.run (0.2);
    s.block ({ { 0, LivePlayer::off (60) } });
    // One 480-sample block has run since the tail was set, so twelve seconds at 48 kHz less that
    // block remain.
    EXPECT_EQ (s.processor.fxTailSamples, 12 * 48000 - 480);

    s.set (pid::delayMode, 0.0f);
    s.run (1.0);
    // One second is 100 blocks of 480, and each one counts down once the delay is off.
    EXPECT_EQ (s.processor.fxTailSamples, 12 * 48000 - 480 - 100 * 480);
    // After 10.98 s, 960 samples (two blocks) are left, so the counter stays positive until the
    // last 0.02 s.
    s.run (10.98);
    EXPECT_GT (s.processor.fxTailSamples, 0);
    s.run (0.02);
    EXPECT_LE (s.processor.fxTailSamples, 0);

    s.set (pid::spaceOn, 1.0f); // either effect restarts it
    s.block();
    EXPECT_EQ (s.processor.fxTailSamples, 12 * 48000 - 480);
}

TEST (EffectsStage, WetZeroPassesTheDrySoundAndTheSoftClipHoldsTheLoudestFeedback)
{
    const auto render = [] (float wet, float feedback, int delayMode, float drive, bool spaceFedBack = false)
    {
        LivePlayer s (48000.0, 256);
        if (spaceFedBack)
        {
            s.set (pid::spaceOn, 1.0f);
            s.set (pid::spaceDecay, 100.0f);
            s.set (pid::spaceSize, 100.0f);
            s.set (pid::spaceLevel, 100.0f);
            s.set (pid::fxRouting, 2.0f);
            s.set (pid::delayMix, 100.0f);
        }
        s.set (pid::delayMode, (float) delayMode);
        s.set (pid::delayFeedback1, feedback);
        s.set (pid::delayFeedback2, feedback);
        s.set (pid::fxWet, wet);
        s.set (pid::fADrive, drive);
        s.block ({ { 0, LivePlayer::on (48, 127) }, { 0, LivePlayer::on (55, 127) }, { 0, LivePlayer::on (60, 127) } });
        s.run (2.0);
        return s.tail (0.0);
    };

    // Delay mode 2 with feedback but wet 0 must match the delay-off render within 1e-6 on every
    // sample.
    const auto dry = render (0.0f, 0.0f, 0, 0.0f);
    const auto wetZero = render (0.0f, 60.0f, 2, 0.0f);
    ASSERT_EQ (dry.size(), wetZero.size());
    double difference = 0.0;
    for (size_t i = 0; i < dry.size(); ++i)
        difference = std::max (difference, (double) std::abs (dry[i] - wetZero[i]));
    EXPECT_GT (peak (dry), 0.05);
    EXPECT_LT (peak (dry), 3.9); // below the soft clip, which only acts while the section runs
    EXPECT_LT (difference, 1e-6);

    // Space and delay at full level through routing 2, with full feedback and maximum drive. The
    // output must stay finite and within 4.
    const auto loudest = render (100.0f, 100.0f, 2, 24.0f, true);
    EXPECT_LE (peak (loudest), 4.0); // within +-1 before the headroom is undone
    for (float v : loudest)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (peak (loudest), 0.05);
}

TEST (EffectsStage, EachRoutingFeedsTheSpaceAndDelayDifferently)
{
    const auto render = [] (int routing)
    {
        LivePlayer s (48000.0, 256);
        s.set (pid::spaceOn, 1.0f);
        s.set (pid::delayMode, 2.0f);
        s.set (pid::delayFeedback1, 40.0f);
        s.set (pid::fxRouting, (float) routing);
        s.set (pid::fxWet, 60.0f);
        s.block ({ { 0, LivePlayer::on (60) } });
        s.run (0.1);
        s.block ({ { 0, LivePlayer::off (60) } });
        s.run (1.5);
        return s.tail (0.8); // after the note: echoes and the room only
    };
    // The same note through routings 0, 1 and 2; routings 1 and 2 must each differ from 0 by more
    // than 1e-4 somewhere in the tail.
    const auto parallel = render (0), delayToSpace = render (1), spaceToDelay = render (2);
    double a = 0.0, b = 0.0;
    for (size_t i = 0; i < parallel.size(); ++i)
    {
        a = std::max (a, (double) std::abs (parallel[i] - delayToSpace[i]));
        b = std::max (b, (double) std::abs (parallel[i] - spaceToDelay[i]));
    }
    EXPECT_GT (peak (parallel), 1e-3);
    EXPECT_GT (a, 1e-4);
    EXPECT_GT (b, 1e-4);
}
