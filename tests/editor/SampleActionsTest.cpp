// The sampler from the panel, as a musician uses it: a loop dropped on the window,
// sliced into sixteen keys that play sixteen different pieces; zones added, replaced
// and removed with their undo; files that cannot be read leave everything as it was;
// the key map's keyboard and zone bars under the mouse; and a ten-minute file that
// loads while the panel and the audio keep going.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../core/LivePlayer.h"
#include "EditorDrive.h"
#include "MessagePump.h"
#include "PanelMouse.h"
#include "PanelShot.h"
#include "PlayingThread.h"
#include "editor/Pages.h"
#include "editor/ProcessorLink.h"
#include "editor/TaviEditor.h"
#include "editor/panel/KeyMapPainter.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::panel;
using tavi::test::countNear;
using tavi::test::openOn;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSliceFrames = 6000; // an eighth of a second at 48 kHz

// Slice i of the loop is a sine of its own pitch.
double sliceFrequency (int i)
{
    return 300.0 + 80.0 * i;
}

struct Folder
{
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio, int bits = 16, double rate = kRate)
    {
        auto file = dir.getChildFile (name);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        const auto options = format->getQualityOptions();
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, options.isEmpty() ? 0 : options.size() - 1));
        if (writer == nullptr)
            return {};
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    // Sixteen slices of kSliceFrames, each a sine of sliceFrequency(i).
    juce::File loop (const juce::String& name = "loop.wav")
    {
        juce::AudioBuffer<float> audio (1, 16 * kSliceFrames);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * sliceFrequency (i / kSliceFrames) * i / kRate));
        return write (name, audio);
    }

    juce::File tone (const juce::String& name, int frames = 4800)
    {
        juce::AudioBuffer<float> audio (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                audio.setSample (ch, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 440.0 * i / kRate));
        return write (name, audio);
    }

    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-sample-actions-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

// Lets the loader's worker finish and its answer arrive.
bool waitForLoad (TaviEditor& ed, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    do
        test::pumpMessages (5);
    while (ed.samples().isLoading() && juce::Time::getMillisecondCounter() < end);
    return ! ed.samples().isLoading();
}

void show (TaviEditor& ed, const char* page, const char* sub)
{
    const auto& table = pages();
    for (int p = 0; p < (int) table.size(); ++p)
        if (juce::String (table[(size_t) p].name) == page)
            for (int s = 0; s < (int) table[(size_t) p].subpages.size(); ++s)
                if (juce::String (table[(size_t) p].subpages[(size_t) s].name) == sub)
                {
                    ed.screenArea().showPage (p);
                    ed.screenArea().showSub (s);
                    return;
                }
    ADD_FAILURE() << "no subpage " << page << " / " << sub;
}

// A press on the key under a screen cell.
void pressKey (TaviEditor& ed, int cell)
{
    auto* key = ed.screenArea().getCellKey (cell);
    ASSERT_NE (key, nullptr) << "cell " << cell << " has no key";
    test::click (*key);
}

// The fields of a zone that the key map and the state keep.
auto fields (const SampleZone& z)
{
    return std::tuple (z.path, z.keyLow, z.keyHigh, z.velocityLow, z.velocityHigh, z.root, z.tune, z.gain, z.pan,
                       (int) z.loopMode, z.loopStart, z.loopEnd, z.crossfade, z.start, z.end, z.name);
}

std::vector<decltype (fields (SampleZone()))> fieldsOf (const std::vector<SampleZone>& zones)
{
    std::vector<decltype (fields (SampleZone()))> out;
    for (const auto& z : zones)
        out.push_back (fields (z));
    return out;
}

// Pitch from upward zero crossings, interpolated between samples.
double frequency (const std::vector<float>& x, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double at = (double) (i - 1) + (double) (-x[i - 1] / (x[i] - x[i - 1]));
            first = crossings++ == 0 ? at : first;
            last = at;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * kRate / (last - first);
}

// Samples until the signal stays below -60 dB (from the note's start).
long soundingLength (const std::vector<float>& x, size_t from, size_t to)
{
    long lastLoud = -1;
    for (size_t i = from; i < to; ++i)
        if (std::abs (x[i]) > 0.001f)
            lastLoud = (long) (i - from);
    return lastLoud + 1;
}

struct Instrument
{
    Instrument()
    {
        player.set (pid::spread, 0.0f);
        player.set (pid::analogue, 0.0f);
        ed = openOn (player.processor);
        ed->samples().setAudioFileChooser ([this] (const char* title, std::function<void (const juce::String&)> answer) {
            chooserTitle = title;
            if (chooserAnswer)
                chooserAnswer (answer);
        });
    }

    const SampleData& data() { return ProcessorLink (player.processor).sampleData(); }
    void edit (const std::function<void (SampleData&)>& change) { ProcessorLink (player.processor).editSampleData (change); }
    std::vector<SampleZone> active() const { return ProcessorTestAccess::sampleEngine (player.processor).activeZones(); }
    float param (int index) { return ProcessorLink (player.processor).paramValue (index); }
    // The notes the voices hold down (not those ringing out).
    std::vector<int> heldNotes()
    {
        std::vector<int> notes;
        for (int i = 0; i < 16; ++i)
            if (player.voice (i).isHeld())
                notes.push_back (player.voice (i).note);
        return notes;
    }

    void drop (const juce::StringArray& files)
    {
        ASSERT_TRUE (ed->isInterestedInFileDrag (files));
        ed->fileDragEnter (files, 400, 300);
        ed->filesDropped (files, 400, 300);
        ASSERT_TRUE (waitForLoad (*ed));
    }

    // Plays a note for `seconds` and lets it ring out; returns where it started.
    size_t play (int note, double seconds)
    {
        const size_t start = player.left.size();
        player.block ({ { 0, test::LivePlayer::on (note) } });
        player.run (seconds);
        player.block ({ { 0, test::LivePlayer::off (note) } });
        player.run (0.15);
        return start;
    }

    test::LivePlayer player { kRate, 256 };
    std::unique_ptr<TaviEditor> ed;
    juce::String chooserTitle;
    std::function<void (std::function<void (const juce::String&)>)> chooserAnswer;
};
} // namespace

TEST (SampleActions, ADroppedLoopSlicedIntoSixteenPlaysSixteenPiecesAndRemoveUndoesExactly)
{
    Folder folder;
    Instrument in;
    const auto loop = folder.loop();
    const auto notes = folder.dir.getChildFile ("notes.txt");
    notes.replaceWithText ("not audio");

    // While an audio file hovers, the window is outlined.
    const juce::StringArray hovering { loop.getFullPathName() };
    EXPECT_FALSE (in.ed->isInterestedInFileDrag ({ notes.getFullPathName() }));
    in.ed->fileDragEnter (hovering, 400, 300);
    EXPECT_TRUE (test::colourNear (test::shoot (in.ed->getSurface()).at (3.0f, 400.0f), pc::accent, 20));
    in.ed->fileDragExit (hovering);
    EXPECT_FALSE (test::colourNear (test::shoot (in.ed->getSurface()).at (3.0f, 400.0f), pc::accent, 60));

    // A text file and the loop in one drag: the loop loads, the panel shows its waveform.
    in.drop ({ notes.getFullPathName(), loop.getFullPathName() });
    EXPECT_FALSE (in.ed->isDragOver());
    ASSERT_EQ (in.data().zones.size(), 1u);
    EXPECT_EQ (in.data().zones[0].name, "loop");
    EXPECT_EQ (in.ed->screenArea().getScreen().cells()[7].label, "SLICE");
    EXPECT_GT (in.param (pid::sampleOn), 0.5f);

    // Oscillators off, filters open: the sampler alone.
    show (*in.ed, "SAMPLE", "SOURCE");
    in.ed->screenArea().pressCell (6);
    EXPECT_EQ (in.ed->getHint(), "clean sample voice");
    show (*in.ed, "SAMPLE", "WAVE");
    pressKey (*in.ed, 7);
    EXPECT_EQ (in.ed->getHint(), "16 slices from C1");

    const auto& zones = in.data().zones;
    ASSERT_EQ (zones.size(), 16u);
    EXPECT_EQ (in.data().sliceMarkers.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (zones[(size_t) i].keyLow, 36 + i);
        EXPECT_EQ (zones[(size_t) i].keyHigh, 36 + i);
        EXPECT_EQ (zones[(size_t) i].root, 36 + i);
        EXPECT_EQ (zones[(size_t) i].start, (int64_t) i * kSliceFrames);
        EXPECT_EQ (zones[(size_t) i].end, (int64_t) (i + 1) * kSliceFrames);
        EXPECT_EQ (zones[(size_t) i].name, "Slice " + std::to_string (i + 1));
        EXPECT_EQ (in.data().sliceMarkers[(size_t) i], (int64_t) i * kSliceFrames);
    }
    EXPECT_EQ (fieldsOf (in.active()), fieldsOf (zones));

    // Each key plays its own piece, for as long as the piece lasts.
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        const auto start = in.play (36 + i, 0.25);
        const auto& x = in.player.left;
        EXPECT_NEAR (frequency (x, start + 1200, start + 4800), sliceFrequency (i), 3.0);
        EXPECT_NEAR ((double) soundingLength (x, start, x.size()), (double) kSliceFrames, 600.0);
    }

    // The markers travel with the state.
    juce::MemoryBlock state;
    in.player.processor.getStateInformation (state);
    TaviProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.sampleData.sliceMarkers, in.data().sliceMarkers);
    EXPECT_EQ (restored.sampleData.sliceSourcePath, loop.getFullPathName().toStdString());

    // KEY MAP: pick zone 6 with the ZONE cell, REMOVE it, then undo.
    show (*in.ed, "SAMPLE", "KEY MAP");
    in.ed->screenArea().applyDetents (0, false, 5.0f);
    ASSERT_EQ (in.ed->samples().zoneIndex(), 5);
    const auto before = fieldsOf (in.data().zones);
    pressKey (*in.ed, 7);
    EXPECT_EQ (in.data().zones.size(), 15u);
    EXPECT_EQ (in.data().zones[5].name, "Slice 7");
    EXPECT_EQ (in.active().size(), 15u);
    const auto silent = in.play (41, 0.1);
    EXPECT_EQ (soundingLength (in.player.left, silent, in.player.left.size()), 0);

    ASSERT_EQ (in.ed->panel().undoLabel(), "REMOVE ZONE");
    in.ed->commands().undoLast();
    EXPECT_EQ (in.ed->getHint(), "undone: remove zone");
    EXPECT_EQ (fieldsOf (in.data().zones), before);
    EXPECT_EQ (fieldsOf (in.active()), before);
    EXPECT_EQ (in.ed->samples().zoneIndex(), 5);
    const auto start = in.play (41, 0.25);
    EXPECT_NEAR (frequency (in.player.left, start + 1200, start + 4800), sliceFrequency (5), 3.0);
}

TEST (SampleActions, FilesThatCannotBeReadShowTheirHintAndChangeNothing)
{
    Folder folder;
    Instrument in;
    in.drop ({ folder.loop().getFullPathName() });
    in.ed->screenArea().pressCell (7); // sliced: a key map worth keeping
    in.player.set (pid::sampleOn, 0.0f);

    const auto good = folder.tone ("good.wav");
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    const auto broken = folder.dir.getChildFile ("broken.wav");
    broken.replaceWithData (bytes.getData(), 60);
    const auto empty = folder.dir.getChildFile ("empty.aiff");
    empty.create();
    const auto midi = folder.dir.getChildFile ("song.mid");
    midi.replaceWithText ("MThd");
    const auto gone = folder.dir.getChildFile ("gone.flac");
    gone.replaceWithText ("soon gone");

    struct Case
    {
        juce::File file;
        bool vanishes;
    };
    for (const auto& c : { Case { broken, false }, Case { empty, false }, Case { midi, false }, Case { gone, true } })
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        const auto zonesBefore = fieldsOf (in.data().zones);
        const auto markersBefore = in.data().sliceMarkers;
        show (*in.ed, "SAMPLE", "WAVE");
        in.chooserAnswer = [&c] (std::function<void (const juce::String&)> answer) {
            if (c.vanishes)
                c.file.deleteFile(); // between choosing and loading
            answer (c.file.getFullPathName());
        };
        pressKey (*in.ed, 6);
        EXPECT_EQ (in.chooserTitle, "Load a sample");
        ASSERT_TRUE (waitForLoad (*in.ed));
        EXPECT_EQ (in.ed->getHint(), "could not read " + c.file.getFileName());
        EXPECT_EQ (fieldsOf (in.data().zones), zonesBefore);
        EXPECT_EQ (fieldsOf (in.active()), zonesBefore);
        EXPECT_EQ (in.data().sliceMarkers, markersBefore);
        EXPECT_LT (in.param (pid::sampleOn), 0.5f);

        // The same through ADD and REPLACE on the key map.
        show (*in.ed, "SAMPLE", "KEY MAP");
        pressKey (*in.ed, 6);
        EXPECT_EQ (in.chooserTitle, "Add a sample as a new zone");
        show (*in.ed, "SAMPLE", "ZONE VEL");
        pressKey (*in.ed, 6);
        EXPECT_EQ (in.chooserTitle, "Put a different sample under this zone");
        ASSERT_TRUE (waitForLoad (*in.ed));
        EXPECT_EQ (in.ed->getHint(), "could not read " + c.file.getFileName());
        EXPECT_EQ (fieldsOf (in.data().zones), zonesBefore);
    }

    // Slicing an empty key map only says so.
    in.edit ([] (SampleData& d) { d.zones.clear(); });
    in.ed->screenArea().refresh();
    show (*in.ed, "SAMPLE", "WAVE");
    in.ed->screenArea().pressCell (7);
    EXPECT_EQ (in.ed->getHint(), "load a sample first");
    EXPECT_TRUE (in.data().zones.empty());
}

TEST (SampleActions, EveryFormatLoadsThroughThePanelAndSounds)
{
    Folder folder;
    Instrument in;
    std::vector<juce::File> files { folder.tone ("t.wav"), folder.tone ("t.aif"), folder.tone ("t.flac"), folder.tone ("t.ogg") };
    const auto mp3 = folder.dir.getChildFile ("t.mp3");
    juce::ChildProcess lame;
    ASSERT_TRUE (lame.start (juce::StringArray { "lame", "--quiet", "-b", "128", files[0].getFullPathName(), mp3.getFullPathName() }));
    lame.waitForProcessToFinish (30000);
    files.push_back (mp3);

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.getFileName().toStdString());
        in.drop ({ f.getFullPathName() });
        ASSERT_EQ (in.data().zones.size(), 1u);
        EXPECT_EQ (in.data().zones[0].path, f.getFullPathName().toStdString());
        EXPECT_EQ (in.ed->getHint(), "");
        ASSERT_EQ (in.active().size(), 1u);
        EXPECT_TRUE (in.active()[0].sample->ready);
        const auto start = in.play (60, 0.08);
        EXPECT_GT (soundingLength (in.player.left, start, in.player.left.size()), 2000);
    }
}

TEST (SampleActions, AddReplaceAndRemoveEditTheKeyMapAndUndo)
{
    Folder folder;
    Instrument in;
    const auto a = folder.tone ("a.wav"), b = folder.tone ("b.wav"), c = folder.tone ("c.wav");
    auto answer = [&in] (const juce::File& f) {
        in.chooserAnswer = [f] (std::function<void (const juce::String&)> answerWith) { answerWith (f.getFullPathName()); };
    };

    // REMOVE on an empty key map changes nothing and is still undoable.
    in.ed->samples().removeZone();
    EXPECT_EQ (in.ed->panel().undoLabel(), "REMOVE ZONE");
    EXPECT_TRUE (in.data().zones.empty());

    // ADD with nothing selected and key tracking off: one key, C1.
    in.player.set (pid::sampleKeyTrack, 0.0f);
    show (*in.ed, "SAMPLE", "KEY MAP");
    answer (a);
    pressKey (*in.ed, 6);
    ASSERT_TRUE (waitForLoad (*in.ed));
    ASSERT_EQ (in.data().zones.size(), 1u);
    EXPECT_EQ (std::tuple (in.data().zones[0].keyLow, in.data().zones[0].keyHigh, in.data().zones[0].root), std::tuple (36, 36, 36));
    EXPECT_GT (in.param (pid::sampleOn), 0.5f);

    // ADD with a zone up to E2 (40) selected: the new zone sits on F2, first in the list.
    in.edit ([] (SampleData& d) { d.zones[0].keyHigh = 40; });
    answer (b);
    pressKey (*in.ed, 6);
    ASSERT_TRUE (waitForLoad (*in.ed));
    ASSERT_EQ (in.data().zones.size(), 2u);
    EXPECT_EQ (in.data().zones[0].name, "b");
    EXPECT_EQ (std::tuple (in.data().zones[0].keyLow, in.data().zones[0].keyHigh, in.data().zones[0].root), std::tuple (41, 41, 41));
    EXPECT_EQ (in.ed->samples().zoneIndex(), 0);
    EXPECT_EQ (in.ed->panel().undoLabel(), "ADD ZONE");
    in.ed->commands().undoLast();
    EXPECT_EQ (in.data().zones.size(), 1u);
    EXPECT_EQ (in.active().size(), 1u);

    // REPLACE keeps keys, root and levels; the old file's loop goes.
    in.edit ([] (SampleData& d) {
        auto& z = d.zones[0];
        z.root = 38;
        z.gain = -6.0f;
        z.loopMode = LoopMode::forward;
        z.loopStart = 100;
        z.loopEnd = 2000;
        z.start = 50;
    });
    show (*in.ed, "SAMPLE", "ZONE VEL");
    answer (c);
    pressKey (*in.ed, 6);
    ASSERT_TRUE (waitForLoad (*in.ed));
    const auto& r = in.data().zones[0];
    EXPECT_EQ (r.name, "c");
    EXPECT_EQ (std::tuple (r.keyLow, r.keyHigh, r.root, r.gain), std::tuple (36, 40, 38, -6.0f));
    EXPECT_EQ (std::tuple (r.loopStart, r.loopEnd, r.start, r.end), (std::tuple<int64_t, int64_t, int64_t, int64_t> (0, 0, 0, -1)));
    EXPECT_EQ (r.loopMode, LoopMode::forward);
    EXPECT_EQ (in.active()[0].path, c.getFullPathName().toStdString());
    EXPECT_EQ (in.ed->panel().undoLabel(), "REPLACE ZONE");

    // A new load replaces the slices and resets the base key.
    in.ed->screenArea().pressCell (7);
    show (*in.ed, "SAMPLE", "WAVE");
    in.ed->screenArea().applyDetents (5, false, 4.0f);
    EXPECT_EQ (in.ed->samples().sliceBase(), 40);
    in.ed->screenArea().pressCell (7);
    EXPECT_EQ (in.data().sliceBaseNote, 40);
    in.drop ({ a.getFullPathName() });
    EXPECT_EQ (in.data().zones.size(), 1u);
    EXPECT_TRUE (in.data().sliceMarkers.empty());
    EXPECT_EQ (in.ed->samples().sliceBase(), 36);
}

TEST (SampleActions, SourceShortcutsLeaveTheSamplerAloneAndTheFilterLevelsAsTheyWere)
{
    Instrument in;
    in.player.set (pid::fALevel, -12.0f);
    in.player.set (pid::envFA, 0.5f);
    show (*in.ed, "SAMPLE", "SOURCE");
    in.ed->screenArea().pressCell (6);
    for (int osc = 0; osc < 4; ++osc)
        EXPECT_LT (in.param (oscParam (osc, oscField::on)), 0.5f);
    for (int sw : { (int) pid::subOn, (int) pid::h1On, (int) pid::noiseOn })
        EXPECT_LT (in.param (sw), 0.5f);
    EXPECT_GT (in.param (pid::sampleOn), 0.5f);
    EXPECT_NEAR (in.param (pid::fACutoff), 20000.0f, 1.0f);
    EXPECT_NEAR (in.param (pid::envAR), 0.08f, 0.005f);
    EXPECT_NEAR (in.param (pid::velAmp), 60.0f, 0.5f);
    EXPECT_NEAR (in.param (pid::fALevel), -12.0f, 0.05f);
    EXPECT_NEAR (in.param (pid::envFA), 0.5f, 0.01f);
    EXPECT_EQ (in.ed->screenArea().getScreen().cells()[7].valueText, "none");

    in.player.set (oscParam (1, oscField::on), 1.0f);
    in.ed->screenArea().refresh();
    EXPECT_EQ (in.ed->screenArea().getScreen().cells()[7].valueText, "1 on");
    in.ed->screenArea().pressCell (7);
    EXPECT_LT (in.param (oscParam (1, oscField::on)), 0.5f);
}

TEST (SampleActions, KeyMapKeyboardAuditionsAndZoneBarsDragTheirEdges)
{
    Folder folder;
    Instrument in;
    in.drop ({ folder.loop().getFullPathName() });
    in.ed->screenArea().pressCell (7); // sixteen slices on C1..D#2
    show (*in.ed, "SAMPLE", "KEY MAP");
    auto& screen = in.ed->screenArea().getScreen();
    test::shoot (screen); // the gestures follow the geometry of the last paint
    const auto area = in.ed->samples().mapArea();
    ASSERT_FALSE (area.isEmpty());
    const auto keys = KeyMapPainter::keysFor (area);
    const float keyY = (float) area.getY() + 28.0f; // on white keys only
    auto whiteKeyX = [&] (int note) { return keys.keyLeft (note) + 0.5f * keys.whiteWidth(); };

    // Press C4, slide over D4 and E4, come off the keyboard, release: each key once.
    test::press (screen, { whiteKeyX (72), keyY });
    EXPECT_EQ (in.ed->samples().auditionNote(), 72);
    in.player.block();
    EXPECT_EQ (in.heldNotes(), std::vector<int> { 72 });
    // The host's blocks run between the mouse's moves.
    test::drag (screen, { whiteKeyX (72), keyY }, { whiteKeyX (74), keyY });
    in.player.block();
    EXPECT_EQ (in.heldNotes(), std::vector<int> { 74 });
    test::drag (screen, { whiteKeyX (72), keyY }, { whiteKeyX (76), keyY });
    in.player.block();
    test::drag (screen, { whiteKeyX (72), keyY }, { whiteKeyX (77), keyY + 200.0f });
    EXPECT_EQ (in.ed->samples().auditionNote(), 76);
    in.player.block();
    EXPECT_EQ (in.heldNotes(), std::vector<int> { 76 });
    test::release (screen, { whiteKeyX (77), keyY + 200.0f }, { whiteKeyX (72), keyY });
    EXPECT_EQ (in.ed->samples().auditionNote(), -1);
    in.player.block();
    EXPECT_TRUE (in.heldNotes().empty());

    // One wide zone left: drag its middle up two octaves, then its high edge, then its root.
    const auto& zones = in.data().zones;
    auto setZone = [&in] (int low, int high, int root) {
        in.edit ([=] (SampleData& d) {
            d.zones.resize (1);
            d.zones[0].keyLow = low;
            d.zones[0].keyHigh = high;
            d.zones[0].root = root;
        });
    };
    setZone (48, 59, 48);
    in.ed->screenArea().refresh();
    test::shoot (screen);
    // The panel's screen leaves the rows a strip a few pixels high under the keyboard.
    const auto rows = KeyMapPainter::rowsFor (area, 1, 0);
    ASSERT_LT (rows.top, area.getBottom());
    const float rowY = (float) rows.top + 1.0f;
    const float mid = 0.5f * (keys.keyLeft (48) + keys.keyRight (59));
    test::press (screen, { mid, rowY });
    test::drag (screen, { mid, rowY }, { mid + 14.0f * keys.whiteWidth(), rowY });
    test::release (screen, { mid + 14.0f * keys.whiteWidth(), rowY }, { mid, rowY });
    EXPECT_EQ (std::tuple (zones[0].keyLow, zones[0].keyHigh, zones[0].root), std::tuple (72, 83, 72));
    EXPECT_EQ (in.active()[0].keyLow, 72);

    // A wide zone pulled far past the top keeps its width: high stops at 127.
    setZone (60, 100, 64);
    in.ed->screenArea().refresh();
    const float inside = whiteKeyX (62);
    test::press (screen, { inside, rowY });
    test::drag (screen, { inside, rowY }, { (float) area.getRight() + 50.0f, rowY });
    test::release (screen, { (float) area.getRight() + 50.0f, rowY }, { inside, rowY });
    EXPECT_EQ (std::tuple (zones[0].keyLow, zones[0].keyHigh, zones[0].root), std::tuple (87, 127, 91));

    // Move back down, then grab the high edge and pull it in by a white key.
    setZone (48, 59, 53);
    in.ed->screenArea().refresh();
    const float highEdge = keys.keyRight (59) - 2.0f;
    test::press (screen, { highEdge, rowY });
    test::drag (screen, { highEdge, rowY }, { keys.keyLeft (57) + 2.0f, rowY });
    test::release (screen, { keys.keyLeft (57) + 2.0f, rowY }, { highEdge, rowY });
    EXPECT_EQ (std::tuple (zones[0].keyLow, zones[0].keyHigh, zones[0].root), std::tuple (48, 57, 53));

    // Near the root's edge the root moves.
    const float rootX = keys.keyLeft (53) + 1.0f;
    test::press (screen, { rootX, rowY });
    test::drag (screen, { rootX, rowY }, { whiteKeyX (50), rowY });
    test::release (screen, { whiteKeyX (50), rowY }, { rootX, rowY });
    EXPECT_EQ (std::tuple (zones[0].keyLow, zones[0].keyHigh, zones[0].root), std::tuple (48, 57, 50));

    // Between the keyboard and the rows the press is not the area's; nor on other subpages.
    const juce::Point<float> gap { mid, (float) area.getY() + 37.0f };
    test::press (screen, gap);
    EXPECT_FALSE (screen.isAreaDragging());
    test::release (screen, gap, gap);
    show (*in.ed, "SOUND", "ZONE 1 - 2");
    test::press (screen, { whiteKeyX (72), keyY });
    EXPECT_EQ (in.ed->samples().auditionNote(), -1);
    EXPECT_FALSE (screen.isAreaDragging());
}

TEST (SampleActions, KeyMapAndWaveformWithSliceMarkersOnTheScreen)
{
    Folder folder;
    Instrument in;
    in.drop ({ folder.loop().getFullPathName() });
    in.ed->screenArea().pressCell (7);
    auto& screen = in.ed->screenArea().getScreen();
    const auto area = screen.drawingArea();

    // WAVE: a marker at every sixteenth of the width, over the waveform.
    in.ed->pollProcessor();
    const auto wave = test::shoot (screen, 1.0f, "samples-waveform-slices");
    const auto marker = pc::screenBg.interpolatedWith (pc::accent, 0.75f);
    for (int i = 1; i < 16; ++i)
    {
        const int x = area.getX() + (int) std::floor ((double) i * area.getWidth() / 16.0);
        EXPECT_GT (countNear (wave, { x, area.getY(), 1, area.getHeight() }, marker, 40), area.getHeight() / 3) << i;
    }
    EXPECT_EQ (countNear (wave, { area.getX() + 40, area.getY(), 1, area.getHeight() }, marker, 40), 0);

    // KEY MAP: the keyboard on top, the selected slice's bar under it.
    show (*in.ed, "SAMPLE", "KEY MAP");
    in.ed->pollProcessor();
    const auto map = test::shoot (screen, 1.0f, "samples-keymap-slices");
    const auto mapArea = in.ed->samples().mapArea();
    const auto keys = KeyMapPainter::keysFor (mapArea);
    EXPECT_TRUE (test::colourNear (map.at (keys.keyLeft (60) + 3.0f, (float) mapArea.getY() + 30.0f), KeyStrip::whiteColour, 10));
    // The screen has room for one row: the selected slice's bar, under its own key.
    auto barPixels = [&] (const test::PanelShot& shot, int note) {
        const auto rows = KeyMapPainter::rowsFor (mapArea, 16, in.ed->samples().zoneIndex());
        const auto row = juce::Rectangle<int> (mapArea.getX(), rows.top, mapArea.getWidth(), mapArea.getBottom() - rows.top);
        const auto under = juce::Rectangle<int> ((int) keys.keyLeft (note) - 2, row.getY(), (int) (keys.keyRight (note) - keys.keyLeft (note)) + 4, row.getHeight());
        return std::pair (countNear (shot, under, pc::accent, 60), countNear (shot, row, pc::accent, 60));
    };
    const auto first = barPixels (map, 36);
    EXPECT_GT (first.first, 4);
    EXPECT_EQ (first.first, first.second);
    in.ed->screenArea().applyDetents (0, false, 7.0f);
    const auto eighth = barPixels (test::shoot (screen, 1.0f, "samples-keymap-slice8"), 43);
    EXPECT_GT (eighth.first, 4);
    EXPECT_EQ (eighth.first, eighth.second);
}

TEST (SampleActions, ATenMinuteFileLoadsWhileThePanelAndTheAudioKeepGoing)
{
    Folder folder;
    const auto file = folder.dir.getChildFile ("ten-minutes.wav");
    {
        // 10 minutes of stereo 48 kHz, written in pieces.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), kRate, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> piece (2, 48000);
        for (int s = 0; s < 600; ++s)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < piece.getNumSamples(); ++i)
                    piece.setSample (ch, i, 0.4f * (float) std::sin (0.01 * (i + s * 48000) * (ch + 1)));
            writer->writeFromAudioSampleBuffer (piece, 0, piece.getNumSamples());
        }
    }

    Instrument in;
    // The host's audio thread keeps playing; its longest block is timed.
    std::atomic<double> longestBlockMs { 0.0 };
    double blockStart = 0.0;
    test::PlayingThread audio (
        in.player.processor, 256,
        [&blockStart] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m, int n) {
        test::PlayingThread::playNotes (b, m, n);
        blockStart = juce::Time::getMillisecondCounterHiRes();
        },
        [&] (juce::AudioBuffer<float>&, juce::MidiBuffer&, int) {
        longestBlockMs = std::max (longestBlockMs.load(), juce::Time::getMillisecondCounterHiRes() - blockStart);
        juce::Thread::sleep (1);
    });

    // Every message the message thread handles while the file loads is timed.
    double longestMs = 0.0;
    auto timed = [&longestMs] (auto&& f) {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        f();
        longestMs = std::max (longestMs, juce::Time::getMillisecondCounterHiRes() - t0);
    };
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    timed ([&] { in.ed->filesDropped ({ file.getFullPathName() }, 400, 300); });
    EXPECT_TRUE (in.ed->samples().isLoading());
    int handled = 0;
    while (in.ed->samples().isLoading() && juce::Time::getMillisecondCounterHiRes() - t0 < 60000.0)
        timed ([&] {
            if (juce::dispatchNextMessageOnSystemQueue (true))
                ++handled;
            else
                juce::Thread::sleep (1);
        });
    const auto loadMs = juce::Time::getMillisecondCounterHiRes() - t0;
    ASSERT_FALSE (in.ed->samples().isLoading());
    // The next ticks draw its waveform.
    for (int i = 0; i < 3; ++i)
        timed ([&] { in.ed->pollProcessor(); });
    timed ([&] { test::shoot (in.ed->screenArea().getScreen()); });
    audio.stop();

    // What of the longest stall is the waveform's one pass over the decoded file.
    WaveformPainter painter;
    const auto s0 = juce::Time::getMillisecondCounterHiRes();
    painter.setAudio (in.active()[0].sample, "again");
    const auto summaryMs = juce::Time::getMillisecondCounterHiRes() - s0;

    ASSERT_EQ (in.data().zones.size(), 1u);
    EXPECT_EQ (in.active()[0].sample->numFrames(), (int64_t) 600 * 48000);
    EXPECT_TRUE (in.ed->samples().waveformPainter().hasAudio());
    std::printf ("[ ten-minute load ] %.0f ms to load, %d messages handled meanwhile, longest message-thread stall %.1f ms "
                 "(the waveform's pass over the file alone: %.1f ms), longest audio block %.2f ms\n",
                 loadMs, handled, longestMs, summaryMs, longestBlockMs.load());
    RecordProperty ("longestStallMs", juce::String (longestMs, 1).toStdString());
    // Times are reported, not judged (sanitiser builds run several times slower); the
    // load itself must have left the message thread free to handle what came meanwhile.
    EXPECT_GT (handled, 0);
}
