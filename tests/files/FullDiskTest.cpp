// Every writer on a nearly full disk: a save that cannot be stored whole fails, keeps
// the old file as it was, leaves nothing beside it, and what the instrument holds in
// memory says what the disk says.

#include <gtest/gtest.h>

#include "SmallDisk.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"
#include "files/SafeFiles.h"
#include "persistence/Favourites.h"
#include "persistence/MidiMap.h"
#include "persistence/PresetFormat.h"
#include "persistence/PresetManager.h"
#include "sequencer/MidiExport.h"

using namespace tavi;

namespace
{
// Less than any file below needs, so each is cut short part way.
constexpr size_t kFree = 4096;
} // namespace

// Checks replaceFileSafely on its own: a write larger than the free space must fail, name the
// target in its message, keep the old bytes and leave no other file in the directory.
TEST (FullDisk, TheSafeWriteKeepsTheOldFileAndNamesTheNewOne)
{
    test::SmallDisk disk;
    KOLT_SKIP_WITHOUT_SMALL_DISK (disk);
    const auto target = disk.dir.getChildFile ("notes.txt");
    const juce::String old ("the old text");
    ASSERT_TRUE (replaceFileSafely (target, old.toRawUTF8(), (size_t) old.getNumBytesAsUTF8()).wasOk());
    // From here on only 4096 bytes are free, and the 13219-byte write below is more than three
    // times that.
    ASSERT_TRUE (disk.leaveFree (kFree));

    const std::vector<char> big (13219, 'x');
    const auto result = replaceFileSafely (target, big.data(), big.size());
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("notes.txt")) << result.getErrorMessage();
    EXPECT_EQ (target.loadFileAsString(), old);
    // A listing that holds only the target shows that no partly written file was left beside it.
    EXPECT_EQ (disk.files(), juce::Array<juce::File> { target });

    // With room again the same write replaces the file whole.
    ASSERT_TRUE (disk.filler().deleteFile());
    ASSERT_TRUE (replaceFileSafely (target, big.data(), big.size()).wasOk());
    // All 13219 bytes are present, so the second attempt replaced the file in full rather than
    // cutting it short.
    EXPECT_EQ (target.getSize(), (juce::int64) big.size());
    EXPECT_EQ (disk.files(), juce::Array<juce::File> { target });
}

TEST (FullDisk, APresetSaveFailsAndTheOldPresetStillLoads)
{
    test::SmallDisk disk;
    KOLT_SKIP_WITHOUT_SMALL_DISK (disk);
    TaviProcessor processor;
    PresetManager manager (ProcessorTestAccess::presetTarget (processor), disk.dir);
    ASSERT_TRUE (manager.savePreset ("Keep", "Bass").wasOk());
    const auto file = disk.dir.getChildFile ("Keep.tavi");
    const auto before = readPresetState (file);
    ASSERT_TRUE (before.has_value());
    // The preset must be larger than kFree, or the later save could fit and the failure path would
    // never run.
    ASSERT_GT (file.getSize(), (juce::int64) kFree);

    ASSERT_TRUE (disk.leaveFree (kFree));
    // Changing the cutoff makes the second save differ from the stored one, so an unchanged
    // read-back proves the old file survived.
    processor.parameters.getParameter ("fACutoff")->setValueNotifyingHost (0.1f);
    const auto result = manager.savePreset ("Keep", "Bass");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Keep.tavi")) << result.getErrorMessage();
    const auto after = readPresetState (file);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (*after, *before);
    EXPECT_EQ (disk.files(), juce::Array<juce::File> { file });

    // A sound file that cannot be stored whole is not listed either.
    EXPECT_TRUE (manager.saveSound ("Pluck", "Keys", 0).failed());
    // The listing still holds only Keep.tavi, so the failed sound save left no Pluck file behind.
    EXPECT_EQ (disk.files(), juce::Array<juce::File> { file });
}

TEST (FullDisk, AStarThatCannotBeSavedGoesOutAndTheSavedStarsStay)
{
    test::SmallDisk disk;
    KOLT_SKIP_WITHOUT_SMALL_DISK (disk);
    const auto file = disk.dir.getChildFile (Favourites::fileName);
    Favourites stars (file);
    // These 301 names are stored while there is room, and the checks after the failures below rely
    // on every one of them still being there.
    for (int i = 0; i < 301; ++i)
        ASSERT_TRUE (stars.set ("Star " + juce::String (i), false, true).wasOk());

    ASSERT_TRUE (disk.leaveFree (kFree));
    // A failed add leaves the name out of memory, and a failed removal of Star 7 keeps it, so
    // memory agrees with the file.
    EXPECT_TRUE (stars.set ("One more", false, true).failed());
    EXPECT_FALSE (stars.contains ("One more", false));
    EXPECT_TRUE (stars.set ("Star 7", false, false).failed());
    EXPECT_TRUE (stars.contains ("Star 7", false));

    // A fresh instance reading the same file sees the first, a middle and the last name, so the
    // failed writes did not damage it.
    const Favourites reread (file);
    EXPECT_TRUE (reread.contains ("Star 0", false));
    EXPECT_TRUE (reread.contains ("Star 7", false));
    EXPECT_TRUE (reread.contains ("Star 300", false));
    EXPECT_EQ (disk.files(), juce::Array<juce::File> { file });
}

TEST (FullDisk, ALearnedControllerThatCannotBeSavedIsNotKept)
{
    test::SmallDisk disk;
    KOLT_SKIP_WITHOUT_SMALL_DISK (disk);
    TaviProcessor processor;
    const auto file = disk.dir.getChildFile ("midi-map.xml");
    MidiMap map (file);
    // Learning follows this order: arm a parameter, deliver a controller move, then drain into the
    // processor's parameters to apply the binding.
    const auto learn = [&] (int param, int cc) {
        map.startLearning (param);
        map.controllerArrived (cc, 64);
        map.drain (processor.parameters);
    };
    // Controller n is bound to parameter n for all 128 controllers, so each check below can expect
    // the two numbers to match.
    for (int cc = 0; cc < 128; ++cc)
        learn (cc, cc);

    ASSERT_TRUE (disk.leaveFree (kFree));
    // Binding controller 5 to parameter 200 cannot be saved, so parameter 200 stays unbound and
    // controller 5 stays on parameter 5.
    learn (200, 5);
    EXPECT_EQ (map.controllerOf (200), -1);
    EXPECT_EQ (map.controllerOf (5), 5);
    EXPECT_EQ (map.parameterOf (5), 5);

    // Clearing a binding also has to be saved, so when that save fails, controller 9 stays on
    // parameter 9.
    map.clearBinding (9);
    EXPECT_EQ (map.controllerOf (9), 9);
    EXPECT_EQ (map.parameterOf (9), 9);

    const MidiMap reread (file);
    for (int cc = 0; cc < 128; ++cc)
        EXPECT_EQ (reread.controllerOf (cc), cc);
    EXPECT_EQ (disk.files(), juce::Array<juce::File> { file });
}

TEST (FullDisk, AMidiExportFailsAndTheOldFileStaysWhole)
{
    test::SmallDisk disk;
    KOLT_SKIP_WITHOUT_SMALL_DISK (disk);
    juce::MidiMessageSequence notes;
    // The 2000 notes give 4000 events, enough for the file to be larger than kFree, as checked
    // below.
    for (int i = 0; i < 2000; ++i)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), i * 10.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, i % 128), i * 10.0 + 5.0);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (notes);

    const auto target = disk.dir.getChildFile ("A01.mid");
    ASSERT_TRUE (writeMidiFile (midi, target).wasOk());
    const auto size = target.getSize();
    ASSERT_GT (size, (juce::int64) kFree);

    ASSERT_TRUE (disk.leaveFree (kFree));
    const auto result = writeMidiFile (midi, target);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("A01.mid")) << result.getErrorMessage();
    // The file keeps its old size and still parses with every event, so the failed export did not
    // cut it short.
    EXPECT_EQ (target.getSize(), size);
    juce::FileInputStream in (target);
    juce::MidiFile back;
    ASSERT_TRUE (back.readFrom (in));
    EXPECT_EQ (back.getTrack (0)->getNumEvents(), notes.getNumEvents() + 1); // and its end of track
    EXPECT_EQ (disk.files(), juce::Array<juce::File> { target });
}
