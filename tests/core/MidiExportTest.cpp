/*
 * Checks that patternToMidi and writeMidiFile turn a sequencer pattern into a file whose note-ons
 * match, tick for tick, what the instrument itself starts when it plays that pattern. played()
 * runs a SeqPlayer for one cycle and turns each voice start into a NoteOn tuple, and noteOns()
 * reads the same tuples back out of the written file. Both lists are sorted so they can be
 * compared whole. Further tests cover note lengths, chance and slides, empty patterns, failed
 * writes, and the file replayed in a fresh processor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "OfflineRender.h"
#include "SeqPlayer.h"
#include "sequencer/MidiExport.h"

using namespace tavi;
using tavi::test::SeqPlayer;

namespace
{
// A note-on as both sides can state it: tick at 960 per quarter, track 0..7, key, MIDI velocity.
using NoteOn = std::tuple<long, int, int, int>;

// A uniquely named folder under the system temp directory, removed with everything in it on
// destruction. Read-only is cleared recursively first, so a folder a test locked can still be
// deleted.
struct TempDir
{
    TempDir() { dir.createDirectory(); }
    ~TempDir()
    {
        dir.setReadOnly (false, true);
        dir.deleteRecursively();
    }
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-midi-export-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

// Export settings taken from the player's live state. Swing and gate percentages become 0..1, so
// 55 becomes 0.55.
MidiExportSettings settingsOf (SeqPlayer& s)
{
    MidiExportSettings e;
    e.bpm = s.head.bpm;
    e.swing = (float) (s.raw (pid::seqSwing) / 100.0);
    e.gate = (float) (s.raw (pid::seqGate) / 100.0);
    e.sampleRate = s.sampleRate;
    return e;
}

// Sample position to ticks, rounded to the nearest tick. At 120 BPM and 48 kHz a tick is 48000 *
// 60 / (120 * 960) = 25 samples, so sample 3000 becomes tick 120.
long ticksOf (long sample, const MidiExportSettings& e)
{
    return std::lround ((double) sample * e.bpm * kMidiTicksPerQuarter / (60.0 * e.sampleRate));
}

// What the instrument's voices start over one cycle of `beats`, as note-ons.
std::vector<NoteOn> played (SeqPlayer& s, double beats)
{
    const auto e = settingsOf (s);
    // Beats to samples, floored; four beats at 120 BPM and 48 kHz give 96000.
    const auto cycle = (long) std::floor (beats * 60.0 / e.bpm * e.sampleRate);
    std::vector<NoteOn> result;
    // Plays in pieces of at most 256 samples up to the cycle end and converts only the starts
    // added during each piece. Velocity goes back to MIDI 0..127 as the rounded product of the
    // voice's velocity and 127.
    while (s.total < cycle)
    {
        const size_t before = s.starts.size();
        s.play (std::min<long> (256, cycle - s.total));
        for (size_t i = before; i < s.starts.size(); ++i)
        {
            const auto& st = s.starts[i];
            result.emplace_back (ticksOf (st.at, e), st.track, st.note, (int) std::lround (s.voice (st.voice).velocity * 127.0f));
        }
    }
    std::sort (result.begin(), result.end());
    return result;
}

// Reads the file back from disk, so the bytes actually written are what gets checked. A failed
// write or read is reported, but a MidiFile is still returned.
juce::MidiFile writeAndRead (const SeqData& seq, const MidiExportSettings& e, const juce::File& file)
{
    const auto written = writeMidiFile (patternToMidi (seq, e), file);
    EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    EXPECT_TRUE (in.openedOk() && midi.readFrom (in));
    return midi;
}

// The file's note-ons; a track is known by its name "Track N".
std::vector<NoteOn> noteOns (const juce::MidiFile& midi)
{
    std::vector<NoteOn> result;
    // Track 0 is skipped, since it holds the tempo. "Track N" maps to N-1 so it lines up with
    // SeqPlayer's 0-based track numbers. A note-on before any name event gets track -1.
    for (int t = 1; t < midi.getNumTracks(); ++t)
    {
        int track = -1;
        for (const auto* h : *midi.getTrack (t))
        {
            const auto& m = h->message;
            if (m.isTrackNameEvent())
                track = m.getTextFromTextMetaEvent().fromFirstOccurrenceOf ("Track ", false, false).getIntValue() - 1;
            else if (m.isNoteOn())
                result.emplace_back ((long) m.getTimeStamp(), track, m.getNoteNumber(), (int) m.getVelocity());
        }
    }
    std::sort (result.begin(), result.end());
    return result;
}

void workedExample (SeqPlayer& s)
{
    s.writeWorkedExample();
}

// Three tracks against each other: swing, micro timing both ways, rolls with decay,
// an accent, a chord, a condition met on the second round, a 1/8 track and a muted one.
void grooveWithMutedTrack (SeqPlayer& s)
{
    s.set (pid::seqSwing, 55.0f);
    s.set (pid::seqGate, 50.0f);
    s.trig (0, 0, 36).accent = 1;
    s.trig (0, 4, 36).micro = 3;
    auto& roll = s.trig (0, 7, 38, 2.0f);
    roll.retrigRate = 5; // 1/6
    roll.retrigHits = 3;
    roll.retrigDecay = -6;
    s.trig (0, 11, 36).micro = -4;
    s.trig (0, 15, 42).velocity = 64;

    auto& t1 = s.processor.liveSeq.tracks[1];
    t1.length = 6;
    t1.scale = 0; // 1/8: twelve eighths fill the bar twice
    auto& chord = s.trig (1, 1, 60, 0.5f);
    chord.notes[1] = 63;
    chord.notes[2] = 67;
    s.trig (1, 0, 72).condition = 0x22; // the second of every two rounds: the bar's seventh eighth
    s.trig (1, 5, 70).micro = 5;

    // Track 2 is muted but still has trigs, so its notes must be missing from both the file and
    // the playback. That is why this case expects two note tracks.
    s.processor.liveSeq.tracks[2].on = 0;
    s.trig (2, 2, 48);
    s.trig (2, 10, 50);
}
} // namespace

TEST (MidiExport, FileNoteOnsMatchWhatTheInstrumentPlaysTickForTick)
{
    struct Case
    {
        const char* name;
        std::function<void (SeqPlayer&)> write;
        int tracks; // note tracks in the file
    };
    // The worked example fills one note track; the groove fills two, because its third track is
    // muted.
    const Case cases[] = { { "worked example", workedExample, 1 }, { "groove with a muted track", grooveWithMutedTrack, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SeqPlayer s;
        c.write (s);
        TempDir temp;
        const auto midi = writeAndRead (s.processor.liveSeq, settingsOf (s), temp.dir.getChildFile ("p.mid"));
        ASSERT_EQ (midi.getNumTracks(), 1 + c.tracks);
        EXPECT_EQ (midi.getTimeFormat(), kMidiTicksPerQuarter);

        const auto file = noteOns (midi);
        // Compared against the instrument playing four beats from the start of the cycle.
        EXPECT_EQ (file, played (s, 4.0));
        EXPECT_FALSE (file.empty());
    }
}

// getTimeOfMatchingKeyUp pairs each note-on in the file with its note-off. The last two hits
// overlap (420 starts before 456).
TEST (MidiExport, WorkedExampleHoldsItsLengthsAndTheBarEndsTheTracks)
{
    SeqPlayer s;
    workedExample (s);
    TempDir temp;
    auto midi = writeAndRead (s.processor.liveSeq, settingsOf (s), temp.dir.getChildFile ("p.mid"));
    const auto& track = *midi.getTrack (1);

    // 25 samples to the tick: hits end one sample before the next, the last at 0.8 of a step.
    std::vector<std::pair<long, long>> notes;
    for (int i = 0; i < track.getNumEvents(); ++i)
        if (track.getEventPointer (i)->message.isNoteOn())
            notes.emplace_back ((long) track.getEventTime (i), (long) track.getTimeOfMatchingKeyUp (i));
    const std::vector<std::pair<long, long>> expected { { 0, 60 }, { 60, 120 }, { 120, 180 }, { 180, 192 }, { 264, 456 }, { 420, 612 } };
    EXPECT_EQ (notes, expected);

    // 960 ticks per quarter times four beats: the bar's end, not the last note-off at 612, sets
    // where both the note track and the tempo track end.
    EXPECT_EQ (track.getEndTime(), 960 * 4.0);
    EXPECT_EQ (midi.getTrack (0)->getEndTime(), 960 * 4.0);
}

// Step 0 has chance 0 and is still exported, because the file treats chance as always. Step 4, at
// 960 ticks, is a slide. The note before it must last past 960 so the two overlap, while the slide
// keeps its own 192 ticks. Track index 3 comes out on channel 4 and is named "Track 4".
TEST (MidiExport, ChanceIsTakenAsAlwaysAndSlidesOverlap)
{
    SeqData seq;
    auto& t = seq.tracks[3];
    for (int i : { 0, 4 })
    {
        t.steps[i].trig = 1;
        t.steps[i].notes[0] = (int8_t) (40 + i);
    }
    t.steps[0].chance = 0;
    t.steps[4].slide = 1;

    const auto midi = patternToMidi (seq, {});
    ASSERT_EQ (midi.getNumTracks(), 2);
    // A copy, because updateMatchedPairs cannot run on the const file. Without it,
    // getTimeOfMatchingKeyUp finds no note-offs.
    auto track = *midi.getTrack (1);
    track.updateMatchedPairs();
    std::vector<std::tuple<long, long, int>> notes;
    juce::String name;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        if (m.isTrackNameEvent())
            name = m.getTextFromTextMetaEvent();
        if (m.isNoteOn())
        {
            EXPECT_EQ (m.getChannel(), 4);
            notes.emplace_back ((long) track.getEventTime (i), (long) track.getTimeOfMatchingKeyUp (i), m.getNoteNumber());
        }
    }
    EXPECT_EQ (name, "Track 4");
    // The first note reaches past the slide's start (step 4 at 960 ticks); the slide keeps its own length.
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (std::get<0> (notes[0]), 0);
    EXPECT_GT (std::get<1> (notes[0]), 960);
    EXPECT_EQ (notes[1], (std::tuple<long, long, int> { 960, 960 + 192, 44 }));
}

// The only trig sits on a muted track, so the file holds just the tempo track, with one tempo
// event. Converted from seconds per quarter back to BPM, it must give 93, and hasExportableNotes
// must agree that there is nothing to export.
TEST (MidiExport, AnEmptyPatternGivesOnlyTheTempoTrack)
{
    SeqData seq;
    seq.tracks[5].on = 0; // a muted track's trigs are left out as well
    seq.tracks[5].steps[0].trig = 1;

    TempDir temp;
    const auto midi = writeAndRead (seq, { 93.0, 0.5f, 0.8f, 44100.0 }, temp.dir.getChildFile ("empty.mid"));
    ASSERT_EQ (midi.getNumTracks(), 1);
    juce::MidiMessageSequence tempos;
    midi.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_NEAR (60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 93.0, 1.0e-3);
    EXPECT_FALSE (hasExportableNotes (seq));
}

// Two failing targets: a file inside a folder that does not exist, and a file inside a read-only
// folder. The second is used only if the probe shows the system enforces the read-only flag. Each
// write must fail, name the parent folder in its message and leave no file. The missing folder
// must not be created along the way.
TEST (MidiExport, AFolderThatCannotBeWrittenFailsWithTheReasonAndLeavesNothing)
{
    SeqData seq;
    seq.tracks[0].steps[0].trig = 1;
    const auto midi = patternToMidi (seq, {});

    TempDir temp;
    const auto locked = temp.dir.getChildFile ("locked");
    locked.createDirectory();
    locked.setReadOnly (true);
    const bool canLock = ! locked.getChildFile ("probe").create().wasOk();
    locked.getChildFile ("probe").deleteFile();

    const auto gone = temp.dir.getChildFile ("gone");
    std::vector<juce::File> targets { gone.getChildFile ("A01.mid") };
    if (canLock) // the superuser writes anywhere
        targets.push_back (locked.getChildFile ("A01.mid"));

    for (const auto& target : targets)
    {
        const auto result = writeMidiFile (midi, target);
        EXPECT_TRUE (result.failed()) << target.getFullPathName();
        EXPECT_TRUE (result.getErrorMessage().contains (target.getParentDirectory().getFullPathName())) << result.getErrorMessage();
        EXPECT_FALSE (target.exists());
    }
    EXPECT_EQ (locked.findChildFiles (juce::File::findFiles, false, "*").size(), 0);
    EXPECT_FALSE (gone.exists());

    // A good write replaces an older file whole and leaves no part file beside it.
    const auto target = temp.dir.getChildFile ("A01.mid");
    target.replaceWithText ("an older file, longer than the new one will be ........................................................................................");
    ASSERT_TRUE (writeMidiFile (midi, target).wasOk());
    juce::FileInputStream in (target);
    juce::MidiFile back;
    EXPECT_TRUE (back.readFrom (in));
    EXPECT_EQ (temp.dir.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

// Exports the groove, reads it with the renderer's MIDI reader and plays it into a fresh processor
// for 2.2 s in 256-sample blocks. After each block the callback works out each active voice's
// start as pos minus age. Each start is recorded once, and only before sample 96000, the end of
// the four-beat cycle. The heard starts must equal tick * 25 samples with the same key and
// velocity, 15 notes in all.
TEST (MidiExport, TheFileRenderedIntoAFreshInstanceSoundsAtTheSameSamples)
{
    SeqPlayer s;
    grooveWithMutedTrack (s);
    TempDir temp;
    const auto file = temp.dir.getChildFile ("groove.mid");
    ASSERT_TRUE (writeMidiFile (patternToMidi (s.processor.liveSeq, settingsOf (s)), file).wasOk());
    // At 120 BPM and 48 kHz a tick is 25 samples, so the instrument's starts are exact in ticks.
    std::vector<std::tuple<long, int, int>> expected;
    for (const auto& [tick, track, key, velocity] : played (s, 4.0))
        expected.emplace_back (tick * 25, key, velocity);

    // What the renderer's --midi does: read the file, play it as live MIDI.
    juce::MidiMessageSequence events;
    juce::String error;
    ASSERT_TRUE (render::readMidiFile (file, events, error)) << error;
    TaviProcessor fresh;
    auto& synth = ProcessorTestAccess::synth (fresh);
    std::vector<std::tuple<long, int, int>> heard;
    // The last start seen per voice, so a voice seen over many blocks is recorded once per note.
    // It changes only while the voice is active.
    long lastStart[Synth::kNumVoices];
    std::fill (std::begin (lastStart), std::end (lastStart), -1L);
    render::Settings settings;
    settings.sampleRate = 48000.0;
    settings.blockSize = 256;
    settings.seconds = 2.2;
    render::render (fresh, settings, events, [&] (juce::int64 pos) {
        for (int i = 0; i < Synth::kNumVoices; ++i)
        {
            const auto& v = synth.voice (i);
            const long at = (long) pos - (long) v.age;
            if (v.isActive() && at != lastStart[i] && at < 96000)
                heard.emplace_back (at, v.note, (int) std::lround (v.velocity * 127.0f));
            lastStart[i] = v.isActive() ? at : lastStart[i];
        }
    });

    std::sort (expected.begin(), expected.end());
    std::sort (heard.begin(), heard.end());
    EXPECT_EQ (heard, expected);
    EXPECT_EQ (expected.size(), 15u);
}
