#include <gtest/gtest.h>

#include <cstring>

#include "SeqPlayer.h"

using namespace tavi;
using tavi::test::SeqPlayer;

namespace
{
// 120 BPM at 48 kHz: a sixteenth is 6000 samples.
constexpr long kStep = 6000;

// A running pattern in live mode without key follow, so played notes land as played.
struct LiveRecorder : SeqPlayer
{
    LiveRecorder()
    {
        set (pid::seqKeyFollow, 0.0f);
        processor.recordMode = RecordMode::live;
    }

    // Plays on to `at` and sends the notes there, in the middle of a block.
    void noteAt (long at, std::initializer_list<std::pair<int, int>> notes)
    {
        constexpr int lead = 100;
        play (at - lead - total);
        juce::MidiBuffer midi;
        std::vector<Timed> timed;
        for (const auto& [note, velocity] : notes)
            timed.push_back ({ lead, on (note, velocity) });
        for (const auto& [offset, message] : timed)
            midi.addEvent (message, offset);
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor.processBlock (buffer, midi);
        head.samplePosition += blockSize;
        total += blockSize;
    }

    std::vector<int> notesOf (int index)
    {
        std::vector<int> result;
        if (step (0, index).trig == 0)
            return result;
        for (auto n : step (0, index).notes)
            if (n >= 0)
                result.push_back (n);
        return result;
    }
};

bool sameSequence (const SeqData& a, const SeqData& b)
{
    return std::memcmp (&a, &b, sizeof (SeqData)) == 0;
}
} // namespace

TEST (Recording, LiveNotesLandOnTheNearestStepToTheSampleWithTheirVelocity)
{
    struct Case
    {
        long at; // sample of the note-on
        int step;
    };
    // Halves round up; the last half step belongs to step 0 of the next round.
    const Case cases[] = {
        { 64 * kStep / 10, 6 },        // position 6.4
        { 65 * kStep / 10 - 1, 6 },    // one sample before 6.5
        { 65 * kStep / 10, 7 },        // 6.5
        { 157 * kStep / 10, 0 },       // 15.7 of 16
        { 16 * kStep + kStep / 2, 1 }, // second round, 0.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at);
        LiveRecorder r;
        r.noteAt (c.at, { { 64, 93 } });

        int trigs = 0;
        for (int i = 0; i < 16; ++i)
            trigs += r.step (0, i).trig;
        EXPECT_EQ (trigs, 1);
        EXPECT_EQ (r.notesOf (c.step), std::vector<int> { 64 });
        EXPECT_EQ (r.step (0, c.step).velocity, 93);
    }
}

TEST (Recording, NotesOnOneStepBuildAChordOfFourWithoutRepeats)
{
    LiveRecorder r;
    auto& step = r.trig (0, 3, 48);
    step.velocity = 20;
    step.setLock (pid::pan, 0.3f);

    // Into an existing trig: a repeat is not doubled, a fourth different note fills
    // the last slot, a fifth is dropped; the velocity is the last note's either way.
    r.noteAt (3 * kStep, { { 60, 90 }, { 48, 91 }, { 64, 92 }, { 67, 93 }, { 71, 94 } });
    EXPECT_EQ (r.notesOf (3), (std::vector<int> { 48, 60, 64, 67 }));
    EXPECT_EQ (step.velocity, 94);
    EXPECT_EQ (step.lockCount, 1);

    // An empty step that only had stale notes and locks becomes a one-note trig
    // keeping its locks.
    auto& lockOnly = r.step (0, 9);
    lockOnly.notes[1] = 50;
    lockOnly.lockTrig = 1;
    lockOnly.setLock (pid::pan, 0.7f);
    r.noteAt (9 * kStep, { { 62, 100 } });
    EXPECT_EQ (lockOnly.trig, 1);
    EXPECT_EQ (r.notesOf (9), std::vector<int> { 62 });
    EXPECT_EQ (lockOnly.lockTrig, 1);
    EXPECT_EQ (lockOnly.lockCount, 1);
}

TEST (Recording, KeyFollowTransposeIsTakenOffSoTheNoteLandsUntransposed)
{
    LiveRecorder r;
    r.set (pid::seqKeyFollow, 1.0f);
    r.noteAt (2 * kStep, { { 67, 100 } }); // nothing held yet: 67 as played
    r.noteAt (6 * kStep, { { 67, 100 } }); // 67 held: +7
    r.noteAt (8 * kStep, { { 2, 100 } });  // below the range after the transpose

    EXPECT_EQ (r.notesOf (2), std::vector<int> { 67 });
    EXPECT_EQ (r.notesOf (6), std::vector<int> { 60 });
    EXPECT_EQ (r.notesOf (8), std::vector<int> { 0 });
}

TEST (Recording, VelocityIsScaledTo1To127)
{
    const std::pair<float, int> cases[] = { { 0.004f, 1 }, { 1.0f, 127 }, { 100.0f / 127.0f, 100 }, { 0.85f, 107 }, { 0.0f, 1 }, { -1.0f, 1 }, { 3.0f, 127 } };
    SeqPlayer s;
    s.processor.recordMode = RecordMode::step;
    for (const auto& [velocity, expected] : cases)
    {
        SCOPED_TRACE (velocity);
        const int at = s.processor.stepCursor.load();
        s.processor.recordNote (60, velocity);
        EXPECT_EQ (s.step (0, at).velocity, expected);
    }
}

TEST (Recording, NothingIsRecordedInGridModeOrWhileTheSequencerIsStopped)
{
    struct Case
    {
        RecordMode mode;
        bool sequencerOn, hostPlaying;
    };
    const Case cases[] = {
        { RecordMode::grid, true, true },
        { RecordMode::live, false, true },
        { RecordMode::live, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        SeqPlayer s;
        s.set (pid::seqKeyFollow, 0.0f);
        s.set (pid::seqOn, c.sequencerOn ? 1.0f : 0.0f);
        s.head.playing = c.hostPlaying;
        s.trig (0, 0, 40);
        s.processor.recordMode = c.mode;
        const auto before = std::make_unique<SeqData> (s.processor.liveSeq);

        s.play (3 * kStep);
        s.block ({ { 10, SeqPlayer::on (64) } });
        s.processor.panelNoteOn (65);
        s.play (kStep);

        EXPECT_TRUE (sameSequence (s.processor.liveSeq, *before));
        EXPECT_EQ (s.processor.lastNote.load(), 65); // the notes did arrive
    }
}

TEST (Recording, StepModeFillsUnderTheCursorAndWrapsAtTheTrackLength)
{
    SeqPlayer s;
    s.head.playing = false; // step recording needs no running sequencer
    s.set (pid::seqKeyFollow, 0.0f);
    s.set (pid::seqTrack, 2.0f);
    s.processor.liveSeq.tracks[2].length = 16;
    s.block();
    s.processor.recordMode = RecordMode::step;
    s.processor.stepCursor = 15;

    s.block ({ { 0, SeqPlayer::on (62, 80) } });
    EXPECT_EQ (s.step (2, 15).trig, 1);
    EXPECT_EQ (s.step (2, 15).notes[0], 62);
    EXPECT_EQ (s.step (2, 15).velocity, 80);
    EXPECT_EQ (s.processor.stepCursor.load(), 0);

    s.processor.panelNoteOn (64); // the panel's notes record too, at their fixed velocity
    EXPECT_EQ (s.step (2, 0).notes[0], 64);
    EXPECT_EQ (s.step (2, 0).velocity, 107);
    EXPECT_EQ (s.processor.stepCursor.load(), 1);
    EXPECT_EQ (s.step (0, 15).trig, 0); // only the armed track

    // A cursor left beyond a shortened track wraps into it.
    s.processor.liveSeq.tracks[2].length = 4;
    s.processor.stepCursor = 6;
    s.processor.recordNote (70, 0.5f);
    EXPECT_EQ (s.step (2, 2).notes[0], 70);
    EXPECT_EQ (s.processor.stepCursor.load(), 3);
}
