/*
 * Covers lock mode, live recording of parameter locks, and notes played from the panel, all
 * through SeqPlayer. enterLockMode(step) shows that step's locks on the knobs, and knob moves made
 * while it is on are written into the step as locks. leaveLockMode puts the knobs back.
 * Throughout, the sound keeps playing from the values the knobs held before lock mode began.
 */
#include <gtest/gtest.h>

#include "SeqPlayer.h"

using namespace tavi;
using tavi::test::SeqPlayer;

// The transport is stopped, so only lock mode moves the knobs. On step 3 the cutoff knob shows the
// lock 2000, while the shared voice record keeps 500. Writing the lock's own value back leaves one
// lock, not two.
TEST (LockMode, TheHeldStepShowsItsLocksWhileTheSoundPlaysOnAndLeavingRestoresTheKnobs)
{
    SeqPlayer s;
    s.head.playing = false;
    s.set (pid::fACutoff, 500.0f);
    s.trig (0, 3, 60).setLock (pid::fACutoff, 2000.0f);

    s.processor.enterLockMode (3);
    EXPECT_NEAR (s.raw (pid::fACutoff), 2000.0f, 1.0f);
    s.block();
    EXPECT_FLOAT_EQ (ProcessorTestAccess::sharedVoiceParams (s.processor).filterA.cutoff, 500.0f); // still the sound
    ASSERT_EQ (s.step (0, 3).lockCount, 1);                                                        // rewritten, not doubled

    s.processor.leaveLockMode();
    EXPECT_FLOAT_EQ (s.raw (pid::fACutoff), 500.0f);
    EXPECT_FALSE (s.processor.lockMode.load());
    EXPECT_EQ (s.step (0, 3).lockCount, 1);
}

// Two resonance moves end as a single lock holding the last value, 45. Volume and swing are
// instrument settings and add no lock. The step gets lockTrig but no trig. Removing the held
// step's lock puts its knob back to the sound's value, here the parameter default.
TEST (LockMode, KnobsTurnedInLockModeBecomeLocksButInstrumentSettingsNever)
{
    SeqPlayer s;
    s.processor.enterLockMode (9);
    s.set (pid::fARes, 30.0f);
    s.set (pid::fARes, 45.0f);
    s.set (pid::volume, -12.0f);
    s.set (pid::seqSwing, 66.0f);

    const auto& step = s.step (0, 9);
    EXPECT_EQ (step.trig, 0);
    EXPECT_EQ (step.lockTrig, 1);
    ASSERT_EQ (step.lockCount, 1);
    EXPECT_EQ (step.lockParam[0], pid::fARes);
    EXPECT_FLOAT_EQ (step.lockValue[0], 45.0f);

    // Removing the held step's lock shows the sound's value again; another step's
    // lock only leaves the data.
    s.step (0, 2).setLock (pid::pan, 0.5f);
    s.processor.removeLock (2, pid::pan);
    EXPECT_EQ (s.step (0, 2).lockCount, 0);
    s.processor.removeLock (9, pid::fARes);
    EXPECT_EQ (step.lockCount, 0);
    EXPECT_FLOAT_EQ (s.raw (pid::fARes), paramDefault (pid::fARes));
    s.processor.leaveLockMode();
}

// play() runs each time to 3000 samples into a 6000-sample step before the knob moves, so steps 0
// to 3 each get one lock: 300, 400, 500 and 600.
TEST (LockMode, LiveRecordingWritesAKnobSweepIntoTheStepsAsTheyPlay)
{
    SeqPlayer s;
    s.processor.recordMode = RecordMode::live;
    for (int step = 0; step < 4; ++step)
    {
        s.play (step * 6000L + 3000 - s.total);
        s.set (pid::fACutoff, 300.0f + 100.0f * (float) step);
    }
    for (int step = 0; step < 4; ++step)
    {
        const auto& st = s.step (0, step);
        ASSERT_EQ (st.lockCount, 1) << step;
        EXPECT_NEAR (st.lockValue[0], 300.0f + 100.0f * (float) step, 0.5f) << step;
        EXPECT_EQ (st.lockTrig, 1) << step;
    }

    s.processor.recordMode = RecordMode::grid; // grid: a knob is only a sound change
    s.set (pid::fACutoff, 900.0f);
    // In grid mode the move adds no lock. The total stays 1: step 0's lock from the live pass, and
    // none on step 4.
    EXPECT_EQ (s.step (0, 0).lockCount + s.step (0, 4).lockCount, 1);
}

// Note 200 is clamped to 127, plays at velocity 0.85, and lastNote reports the clamped key. The
// note-off with the same unclamped number must still release it.
TEST (LockMode, PanelNotesPlayAtTheirFixedVelocityOnTheTopKeyWhenOutOfRange)
{
    SeqPlayer s;
    s.set (pid::seqOn, 0.0f);
    s.processor.panelNoteOn (200);
    s.block();
    ASSERT_EQ (s.synth().countActiveVoices(), 1);
    EXPECT_EQ (s.voice (0).note, 127);
    EXPECT_FLOAT_EQ (s.voice (0).velocity, 0.85f);
    EXPECT_EQ (s.processor.lastNote.load(), 127);

    s.processor.panelNoteOff (200);
    s.block();
    EXPECT_FALSE (s.voice (0).isHeld());
}

// Seven panel events queued before one block must be applied in the order they came, which leaves
// only 65 held.
TEST (LockMode, PanelNotesQueuedInOneBlockKeepTheirOrder)
{
    SeqPlayer s;
    s.set (pid::seqOn, 0.0f);
    // A quick slide across the key map's keyboard between two blocks: each key on, then off.
    for (int note : { 60, 62, 64 })
    {
        s.processor.panelNoteOn (note);
        s.processor.panelNoteOff (note);
    }
    s.processor.panelNoteOn (65);
    s.block();
    int held = 0, heldNote = -1;
    for (int i = 0; i < Synth::kNumVoices; ++i)
        if (s.voice (i).isActive() && s.voice (i).isHeld())
            ++held, heldNote = s.voice (i).note;
    EXPECT_EQ (held, 1);
    EXPECT_EQ (heldNote, 65);
}
