/*
 * Drives a TaviProcessor through LivePlayer one block at a time with live MIDI and checks the
 * results inside the synth: which voice a note lands on, envelope stages and levels, the held-key
 * list, performance controller values, the oversampling factor and LFO phases. Each test builds
 * its own player, so no state carries from one test to the next. After each block, the voice and
 * held-key helpers read internals through the test-access layer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LivePlayer.h"
#include "core/ProcessorTestAccess.h"

using namespace tavi;
using tavi::test::LivePlayer;

namespace
{

// Returns the index of the first active voice sounding note, or -1 when none does; a voice in its
// release stage is still active, so it is found too.
int voiceWithNote (LivePlayer& player, int note)
{
    for (int i = 0; i < Synth::kNumVoices; ++i)
        if (player.voice (i).isActive() && player.voice (i).note == note)
            return i;
    return -1;
}

// The tests below expect this list in press order, with released keys removed and the gaps they
// leave closed.
std::vector<int> heldKeys (const TaviProcessor& p)
{
    return ProcessorTestAccess::heldKeys (p);
}

// Largest absolute sample, starting from 0, so an empty vector (a tail starting past the end of
// the recording) reads as silence.
float peak (const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max (m, std::abs (v));
    return m;
}

} // namespace

// Sixteen notes arrive one block apart, so voice i holds note 40+i and the voices' ages differ by
// one block each. The seventeenth note takes voice 0, the oldest. Once note 49 is released on
// voice 9, the next note goes to voice 9 even though voice 1 is older, because a releasing voice
// is taken before a held one.
TEST (LiveMidi, ASeventeenthNoteStealsTheOldestVoiceButAReleasedVoiceGoesFirst)
{
    LivePlayer player;
    for (int i = 0; i < 16; ++i)
        player.block ({ { 0, LivePlayer::on (40 + i) } }); // one block apart: voice 0 is the oldest
    ASSERT_EQ (player.processor.activeVoices.load(), 16);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ (player.voice (i).note, 40 + i);

    player.block ({ { 0, LivePlayer::on (70) } });
    EXPECT_EQ (voiceWithNote (player, 70), 0) << "all held: the oldest voice is taken";

    // Voice 9 is younger than every other held voice, but released.
    player.block ({ { 0, LivePlayer::off (49) } });
    EXPECT_EQ (player.voice (9).ampStage(), Envelope::release);
    player.block ({ { 0, LivePlayer::on (71) } });
    EXPECT_EQ (voiceWithNote (player, 71), 9);
    EXPECT_EQ (voiceWithNote (player, 41), 1) << "the oldest held voice keeps playing";
}

// Half a second held and 0.2 s released leave the amp level between 0.05 and 0.5. The repeated
// note-on comes in a one-sample block, so the envelope advances by one sample only: the level must
// rise a little from the release level, stay within 0.05 of it, and the same voice must be reused.
TEST (LiveMidi, ReplayingASoundingNoteRetriggersItsVoiceFromTheCurrentLevel)
{
    LivePlayer player;
    player.block ({ { 0, LivePlayer::on (60) } });
    player.run (0.5);
    player.block ({ { 0, LivePlayer::off (60) } });
    player.run (0.2);

    const float before = player.voice (0).envelope (Voice::ampEnvelope).getLevel();
    ASSERT_GT (before, 0.05f);
    ASSERT_LT (before, 0.5f);

    player.block ({ { 0, LivePlayer::on (60) } }, 1);
    EXPECT_EQ (player.processor.activeVoices.load(), 1);
    EXPECT_EQ (player.voice (0).ampStage(), Envelope::attack);
    const float after = player.voice (0).envelope (Voice::ampEnvelope).getLevel();
    EXPECT_GT (after, before) << "attack continues upward from where the release was";
    EXPECT_LT (after, before + 0.05f) << "no jump back to zero or to full level";
}

// Both messages sit at sample 100, with the note-on added first. The processor must still apply
// the note-off before the note-on, so the voice ends up in attack rather than released.
TEST (LiveMidi, ANoteOffAndNoteOnAtOneSampleKeepTheNewNote)
{
    LivePlayer player;
    player.block ({ { 0, LivePlayer::on (60) } });
    // The buffer holds the note-on first; the note-off must still be applied first.
    player.block ({ { 100, LivePlayer::on (60) }, { 100, LivePlayer::off (60) } });
    EXPECT_EQ (player.voice (0).ampStage(), Envelope::attack);
    EXPECT_EQ (player.processor.activeVoices.load(), 1);
}

// All Sound Off is sent on channel 5, while the notes came on channel 1, and it must still release
// all three voices, every envelope and not just amp, and empty the held keys. After 3 s every
// voice is inactive and the last 0.1 s is exactly zero.
TEST (LiveMidi, AllSoundOffReleasesEveryVoiceAndForgetsTheHeldKeys)
{
    LivePlayer player;
    player.block ({ { 0, LivePlayer::on (60) }, { 0, LivePlayer::on (64) }, { 5, LivePlayer::on (67) } });
    ASSERT_EQ (heldKeys (player.processor).size(), 3);

    player.block ({ { 3, juce::MidiMessage::allSoundOff (5) } });
    for (int i = 0; i < 3; ++i)
        for (int e = 0; e < Voice::numEnvelopes; ++e)
            EXPECT_EQ (player.voice (i).envelope (e).getStage(), Envelope::release);
    EXPECT_EQ (heldKeys (player.processor).size(), 0);

    player.run (3.0);
    EXPECT_EQ (player.processor.activeVoices.load(), 0);
    // left.size() / sampleRate is the recording length in seconds; stepping back 0.1 s takes its
    // last 4800 samples at 48 kHz.
    EXPECT_EQ (peak (player.tail (player.left.size() / player.sampleRate - 0.1)), 0.0f);
}

// Each message goes to a fresh player at offset 7, on different channels, and the values are
// compared exactly. The pitch wheel maps to (value - 8192) / 8192: 0x2000 gives 0, 0 gives -1 and
// 0x3FFF gives 8191/8192. Controller 1 at 127 gives modWheel 1, controller 7 moves nothing, and
// channel pressure 64 gives 64/127.
TEST (LiveMidi, PerformanceControllersReachTheSynth)
{
    struct Case
    {
        juce::MidiMessage message;
        float bend, modWheel, aftertouch;
    };
    const Case cases[] = {
        { juce::MidiMessage::pitchWheel (1, 0x2000), 0.0f, 0.0f, 0.0f },
        { juce::MidiMessage::pitchWheel (3, 0), -1.0f, 0.0f, 0.0f },
        { juce::MidiMessage::pitchWheel (16, 0x3FFF), 8191.0f / 8192.0f, 0.0f, 0.0f },
        { juce::MidiMessage::controllerEvent (2, 1, 127), 0.0f, 1.0f, 0.0f },
        { juce::MidiMessage::controllerEvent (2, 7, 127), 0.0f, 0.0f, 0.0f }, // not the mod wheel
        { juce::MidiMessage::channelPressureChange (9, 64), 0.0f, 0.0f, 64.0f / 127.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message.getDescription().toStdString());
        LivePlayer player;
        player.block ({ { 7, c.message } });
        const auto& perf = player.synth().getPerformance();
        EXPECT_EQ (perf.bend, c.bend);
        EXPECT_EQ (perf.modWheel, c.modWheel);
        EXPECT_EQ (perf.aftertouch, c.aftertouch);
    }
}

// With seqOn set, keys start no voice and the output stays silent, but the held list and lastNote
// still follow them. Releasing 64 removes it from the middle, leaving 60 and 67. Turning the
// sequencer off keeps that list, so key 72 both sounds and is appended to it.
TEST (LiveMidi, WithTheSequencerOnKeysAreSilentButFillTheHeldKeys)
{
    LivePlayer player;
    player.set (pid::seqOn, 1.0f);
    player.block ({ { 0, LivePlayer::on (60) }, { 10, LivePlayer::on (64) }, { 20, LivePlayer::on (67) } });
    player.block ({ { 0, LivePlayer::off (64) } });
    player.run (0.2);

    EXPECT_EQ (player.processor.activeVoices.load(), 0);
    EXPECT_EQ (peak (player.left), 0.0f);
    EXPECT_EQ (heldKeys (player.processor), (std::vector<int> { 60, 67 }));
    EXPECT_EQ (player.processor.lastNote.load(), 67);

    // Off again: the same keys play the panel's sound.
    player.set (pid::seqOn, 0.0f);
    player.block ({ { 0, LivePlayer::on (72) } });
    player.run (0.1);
    EXPECT_EQ (player.processor.activeVoices.load(), 1);
    // By here 15168 samples (about 0.316 s) are recorded and note 72 started at sample 10112
    // (about 0.211 s), so the tail from 0.25 s holds only that note.
    EXPECT_GT (peak (player.tail (0.25)), 0.01f);
    EXPECT_EQ (heldKeys (player.processor), (std::vector<int> { 60, 67, 72 }));
}

// Keys 30 to 46 arrive one block apart. Only the first sixteen, 30 to 45, are kept, so index 15 is
// 45, but lastNote still follows 46. Releasing 31 closes the gap, so 32 moves to index 1. A
// note-off for 99, which was never held, changes nothing, so the size drops by exactly one.
TEST (LiveMidi, TheHeldKeyStackKeepsSixteenKeysInPressOrder)
{
    LivePlayer player;
    player.set (pid::seqOn, 1.0f);
    for (int i = 0; i < 17; ++i)
        player.block ({ { 0, LivePlayer::on (30 + i) } });
    EXPECT_EQ (heldKeys (player.processor).size(), 16);
    EXPECT_EQ (heldKeys (player.processor)[15], 45);
    EXPECT_EQ (player.processor.lastNote.load(), 46) << "the seventeenth key is not held but is still the last note";

    player.block ({ { 0, LivePlayer::off (31) }, { 0, LivePlayer::off (99) } });
    EXPECT_EQ (heldKeys (player.processor).size(), 15);
    EXPECT_EQ (heldKeys (player.processor)[0], 30);
    EXPECT_EQ (heldKeys (player.processor)[1], 32);
}

// In real time the factor is 1 << accuracy, giving 1, 2 and 4 for accuracy 0, 1 and 2. Offline
// rendering uses 4 whatever the setting. One empty block is enough for the setting to take effect.
TEST (LiveMidi, OversamplingFollowsAccuracyInRealTimeAndIsFourOffline)
{
    for (const bool offline : { false, true })
    {
        for (int accuracy = 0; accuracy < 3; ++accuracy)
        {
            LivePlayer player (48000.0, 256, offline);
            player.set (pid::accuracy, (float) accuracy);
            player.block();
            EXPECT_EQ (player.synth().getOversampling(), offline ? 4 : (1 << accuracy))
                << (offline ? "offline" : "real time") << ", accuracy " << accuracy;
        }
    }
}

// Moving accuracy from 0 to 2 changes the factor from 1 to 4. The two sounding voices must be cut
// within that same block, and every sample of that block must be zero. cut is the recording length
// just before that block.
TEST (LiveMidi, ChangingTheOversamplingFactorCutsSoundingNotes)
{
    LivePlayer player;
    player.set (pid::accuracy, 0.0f);
    player.block ({ { 0, LivePlayer::on (60) }, { 0, LivePlayer::on (64) } });
    player.run (0.1);
    ASSERT_EQ (player.processor.activeVoices.load(), 2);

    player.set (pid::accuracy, 2.0f);
    const auto cut = player.left.size();
    player.block();
    EXPECT_EQ (player.synth().getOversampling(), 4);
    EXPECT_EQ (player.processor.activeVoices.load(), 0);
    EXPECT_EQ (peak ({ player.left.begin() + (long) cut, player.left.end() }), 0.0f);

    // The instrument plays on at the new factor.
    player.block ({ { 0, LivePlayer::on (60) } });
    player.run (0.05);
    // The tail from cut spans the silent switching block and the new note, so a peak above 0.01
    // can only come from the new note, which plays at factor 4.
    EXPECT_GT (peak (player.tail ((double) cut / player.sampleRate)), 0.01f);
}

// Each case starts the host at startPpq, 100 BPM, and renders one 256-sample block, which moves
// the position on by 256/48000 * 100/60, about 0.00889 quarters. Each synced LFO phase must equal
// the fractional part of that position divided by its division's length in beats. For LFO 2, at
// division 4, the test uses a two-beat cycle.
TEST (LiveMidi, SyncedLfoPhasesFollowTheHostPosition)
{
    struct Case
    {
        int division;
        double startPpq;
    };
    for (const auto c : { Case { 3, 1.25 }, Case { 5, 6.5 }, Case { 0, 0.0625 } })
    {
        LivePlayer player;
        player.set (pid::lfo1Sync, 1.0f);
        player.set (pid::lfo1Div, (float) c.division);
        player.set (pid::lfo2Sync, 1.0f);
        player.set (pid::lfo2Div, 4.0f);
        player.head.playing = true;
        player.head.bpm = 100.0;
        player.head.startPpq = c.startPpq;

        player.block();
        const double ppqAfter = c.startPpq + 256.0 / 48000.0 * 100.0 / 60.0;
        const auto frac = [] (double x) { return x - std::floor (x); };
        EXPECT_NEAR (player.synth().getGlobalLfoPhase (0), frac (ppqAfter / lfoDivisionBeats (c.division)), 1.0e-5);
        EXPECT_NEAR (player.synth().getGlobalLfoPhase (1), frac (ppqAfter / 2.0), 1.0e-5);
    }
}

// LFO 1 drives pan at full amount, and the two notes start 0.13 s apart. A free LFO follows each
// voice's own start, so the two pan amounts must differ by more than 0.1. Synced, both LFOs follow
// the host position and must agree within 1e-5.
TEST (LiveMidi, AFreeLfoStaysWithItsVoiceAndASyncedOneRunsInStep)
{
    // LFO 1 onto the pan through the matrix: two notes started apart show its phase.
    for (const bool synced : { false, true })
    {
        LivePlayer player;
        player.set (pid::lfo1Wave, 0.0f); // sine
        player.set (pid::lfo1Sync, synced ? 1.0f : 0.0f);
        player.set (pid::lfo1Div, 3.0f);
        player.set (modSrcParam (0), (float) modSrc::lfo1);
        player.set (modDstParam (0), (float) modDst::pan);
        player.set (modAmtParam (0), 100.0f);
        player.head.playing = true;

        player.block ({ { 0, LivePlayer::on (60) } });
        player.run (0.13);
        player.block ({ { 0, LivePlayer::on (67) } });
        player.run (0.05);

        const float a = player.voice (0).getMatrix().amount (modDst::pan);
        const float b = player.voice (1).getMatrix().amount (modDst::pan);
        if (synced)
            EXPECT_NEAR (a, b, 1.0e-5);
        else
            EXPECT_GT (std::abs (a - b), 0.1f);
    }
}
