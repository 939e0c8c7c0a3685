/*
 * Checks the envelope as a stage machine stepped one sample per process() call. Each test builds
 * an envelope with the helpers below, advances it with run or runStage, and then compares
 * getStage() and getLevel() with values worked out from the parameters and the rate. The cases
 * cover stage timing, attacks shorter than one sample, release from any stage, retrigger, slide,
 * zero sustain and parameter changes while a note sounds.
 */
#include "voice/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavi;

namespace
{

// Returns an envelope already in its attack stage, set up in the order prepare, setParameters,
// noteOn that the other tests also follow.
Envelope started (const EnvParams& p, float rate, float timeScale = 1.0f)
{
    Envelope e;
    e.prepare (rate);
    e.setParameters (p, timeScale);
    e.noteOn();
    return e;
}

// Runs while the stage stays as it is; returns the samples it took.
int runStage (Envelope& e, int32_t stage, int limit = 10000000)
{
    int n = 0;
    // The limit stops a stage that never ends from hanging the test, and the returned count then
    // equals the limit.
    while (e.getStage() == stage && n < limit)
    {
        e.process();
        ++n;
    }
    return n;
}

void run (Envelope& e, int samples)
{
    for (int i = 0; i < samples; ++i)
        e.process();
}

} // namespace

TEST (Envelope, StagesTakeTheirTimesAndHoldTheSustainAtEachRate)
{
    // The attack reaches full level at its time (the curve aims at 1.3 and crosses 1.0
    // then); decay and release have covered 99 % of their way at theirs.
    struct Case
    {
        float rate;
        EnvParams p;
        float timeScale;
    };
    const Case cases[] = {
        { 48000.0f, { 0.001f, 0.1f, 0.5f, 0.2f }, 1.0f },
        { 44100.0f, { 0.25f, 1.0f, 0.2f, 2.0f }, 1.0f },
        { 96000.0f, { 0.01f, 0.05f, 0.8f, 0.05f }, 1.0f },
        { 48000.0f, { 0.1f, 0.2f, 0.3f, 0.4f }, 1.1f }, // the analogue tolerance stretches every time
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, attack " << c.p.attack << " s, scale " << c.timeScale);
        auto e = started (c.p, c.rate, c.timeScale);
        // Samples per second of stage time after stretching. At 48000 Hz with scale 1.1 this is
        // 52800, so the 0.1 s attack in the last case should take about 5280 samples.
        const float s = c.timeScale * c.rate;

        const int attack = runStage (e, Envelope::attack);
        // Allows one sample of rounding either way in the attack length.
        EXPECT_NEAR (attack, c.p.attack * s, 1.0);
        EXPECT_EQ (e.getLevel(), 1.0f);
        EXPECT_EQ (e.getStage(), Envelope::decay);

        run (e, (int) std::lround (c.p.decay * s));
        // After the decay time, 1 % of the distance to the sustain should remain. With sustain 0.5
        // a level of 0.505 gives (0.505 - 0.5) / 0.5 = 0.01.
        EXPECT_NEAR ((e.getLevel() - c.p.sustain) / (1.0f - c.p.sustain), 0.01f, 0.001f);

        // Finishes the decay so that the sustain level can be checked for exact equality.
        runStage (e, Envelope::decay);
        EXPECT_EQ (e.getStage(), Envelope::sustain);
        run (e, 1000);
        EXPECT_EQ (e.getLevel(), c.p.sustain);

        e.noteOff();
        run (e, (int) std::lround (c.p.release * s));
        // Release starts from the sustain level, so after the release time the level should be
        // about 1 % of the sustain.
        EXPECT_NEAR (e.getLevel() / c.p.sustain, 0.01f, 0.001f);
        runStage (e, Envelope::release);
        EXPECT_EQ (e.getStage(), Envelope::idle);
        EXPECT_EQ (e.getLevel(), 0.0f);
    }
}

TEST (Envelope, AnAttackShorterThanOneSampleIsFullAtOnce)
{
    // At 48 kHz, 0.00001 s is 0.48 samples, so both values fall under one sample.
    for (float attack : { 0.0f, 0.00001f })
    {
        auto e = started ({ attack, 0.1f, 0.5f, 0.1f }, 48000.0f);
        EXPECT_EQ (e.process(), 1.0f);
        EXPECT_EQ (e.getStage(), Envelope::decay);
    }
}

TEST (Envelope, NoteOffReleasesFromTheCurrentLevelInAnyStage)
{
    const EnvParams p { 0.05f, 0.05f, 0.6f, 0.05f };
    struct Case
    {
        const char* what;
        int samplesBeforeOff;
        int32_t stageAtOff;
    };
    // At 48 kHz the attack and the decay each last 2400 samples. Sample 1000 is inside the attack,
    // sample 3000 is 600 samples into the decay, and sample 20000 is well into the sustain.
    const Case cases[] = { { "attack", 1000, Envelope::attack },
                           { "decay", 3000, Envelope::decay },
                           { "sustain", 20000, Envelope::sustain } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto e = started (p, 48000.0f);
        run (e, c.samplesBeforeOff);
        ASSERT_EQ (e.getStage(), c.stageAtOff);

        float previous = e.getLevel();
        e.noteOff();
        EXPECT_EQ (e.getStage(), Envelope::release);
        bool falling = true;
        while (e.isActive())
        {
            const float level = e.process();
            // Each sample must drop, and by no more than 1 % plus 0.001, which rules out a jump
            // down at note off.
            falling = falling && level < previous && level > previous * 0.99f - 0.001f;
            previous = level;
        }
        EXPECT_TRUE (falling);
        // The loop stops once isActive() is false, so the last level returned must be exactly
        // zero.
        EXPECT_EQ (previous, 0.0f);
    }

    // An idle envelope ignores note off.
    Envelope idle;
    idle.prepare (48000.0f);
    idle.noteOff();
    EXPECT_EQ (idle.getStage(), Envelope::idle);
}

TEST (Envelope, RetriggerAttacksFromWhereTheLevelIs)
{
    const EnvParams p { 0.02f, 0.1f, 0.7f, 0.3f };
    auto fromSilence = started (p, 48000.0f);
    // The sample count of a full attack from silence is the reference for the shorter retriggered
    // attack.
    const int fullAttack = runStage (fromSilence, Envelope::attack);

    auto e = started (p, 48000.0f);
    // 20000 samples reaches the 0.7 sustain. 1000 samples of a 14400-sample release then leaves
    // the level above 0.4.
    run (e, 20000);
    e.noteOff();
    run (e, 1000);
    const float before = e.getLevel();
    ASSERT_GT (before, 0.4f);

    e.noteOn();
    EXPECT_EQ (e.getStage(), Envelope::attack);
    EXPECT_GT (e.process(), before);
    // Starting from above 0.4, the attack must reach full level in under three quarters of the
    // full attack time.
    EXPECT_LT (runStage (e, Envelope::attack), fullAttack * 3 / 4);
}

TEST (Envelope, SlideReturnsIdleOrReleasingEnvelopesToDecayAndLeavesTheOthers)
{
    const EnvParams p { 0.01f, 0.1f, 0.5f, 0.1f };
    struct Case
    {
        int32_t from, to;
        int samples;
        bool noteOff;
    };
    // 10000 samples followed by note off puts the envelope in release, and 40000 samples reaches
    // sustain. Release and idle should move to decay, while attack and sustain stay as they are.
    const Case cases[] = { { Envelope::release, Envelope::decay, 10000, true },
                           { Envelope::idle, Envelope::decay, 0, false },
                           { Envelope::attack, Envelope::attack, 10, false },
                           { Envelope::sustain, Envelope::sustain, 40000, false } };

    for (const auto& c : cases)
    {
        Envelope e;
        e.prepare (48000.0f);
        e.setParameters (p, 1.0f);
        if (c.from != Envelope::idle)
            e.noteOn();
        run (e, c.samples);
        if (c.noteOff)
            e.noteOff();
        ASSERT_EQ (e.getStage(), c.from);

        const float level = e.getLevel();
        e.slide();
        EXPECT_EQ (e.getStage(), c.to) << "from stage " << c.from;
        // slide changes only the stage and keeps the current level.
        EXPECT_EQ (e.getLevel(), level);
    }

    // From a release below the sustain, decay returns to the sustain level at
    // once: the decay ends whenever the level is not above the sustain.
    auto e = started (p, 48000.0f);
    // 40000 samples reaches the 0.5 sustain, and 2000 samples of release then take the level below
    // it.
    run (e, 40000);
    e.noteOff();
    run (e, 2000);
    e.slide();
    e.process();
    EXPECT_EQ (e.getStage(), Envelope::sustain);
    EXPECT_EQ (e.getLevel(), 0.5f);
}

TEST (Envelope, ZeroSustainWaitsSilentlyForNoteOffThenEndsAtOnce)
{
    // Zero sustain with a 1 s release, which would be 48000 samples if the release ran its full
    // time.
    auto e = started ({ 0.001f, 0.05f, 0.0f, 1.0f }, 48000.0f);
    run (e, 48000);
    EXPECT_EQ (e.getStage(), Envelope::sustain);
    EXPECT_EQ (e.getLevel(), 0.0f);
    EXPECT_TRUE (e.isActive());

    // The level is already zero, so the release ends on its first sample.
    e.noteOff();
    e.process();
    EXPECT_EQ (e.getStage(), Envelope::idle);
}

TEST (Envelope, ParameterChangesReachASoundingEnvelopeAtOnce)
{
    EnvParams p { 0.001f, 0.05f, 0.8f, 2.0f };
    auto slow = started (p, 48000.0f);
    auto fast = started (p, 48000.0f);
    // Both envelopes hold the 0.8 sustain after 10000 samples.
    run (slow, 10000);
    run (fast, 10000);

    // The sustain stage follows the sustain.
    p.sustain = 0.4f;
    fast.setParameters (p, 1.0f);
    // The new sustain shows up on the very next sample, with no glide.
    EXPECT_EQ (fast.process(), 0.4f);

    // A shorter release speeds up a release already running.
    p.sustain = 0.8f;
    fast.setParameters (p, 1.0f);
    // Restores 0.8 for one sample so that both envelopes release from the same level.
    fast.process();
    slow.noteOff();
    fast.noteOff();
    // 2400 samples is 0.05 s into a 2 s release.
    run (slow, 2400);
    run (fast, 2400);
    p.release = 0.05f;
    fast.setParameters (p, 1.0f);
    const int fastRest = runStage (fast, Envelope::release);
    const int slowRest = runStage (slow, Envelope::release);
    // The new release time is 2400 samples, and the rest of the release must take less than two of
    // those.
    EXPECT_LT (fastRest, 2 * 2400);
    EXPECT_GT (slowRest, 20 * fastRest);
}
