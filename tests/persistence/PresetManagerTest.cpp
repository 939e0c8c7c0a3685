/*
 * Tests a preset manager. It lists factory presets from a JSON bank followed by the .tavi files in
 * a user folder, filters and steps through that list, loads entries into a processor, and saves or
 * removes user files. Fixture builds a processor, a temporary folder and a manager bound to the
 * processor's preset target, then gives it kSmallBank in place of the compiled bank. Loading
 * depends on the kind of entry: a factory preset resets patterns and kit, a sound changes only the
 * armed track, and a user preset restores the saved state. With a morph time set, timerCallback
 * glides between old and new values. The last tests read the compiled bank and check what is saved
 * or removed.
 */
#include <set>

#include <gtest/gtest.h>

#include "Audition.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"
#include "persistence/PresetFormat.h"
#include "persistence/PresetManager.h"

using namespace tavi;

namespace
{
// A small bank that touches every field, so these tests do not depend on what the
// shipped bank happens to contain.
const char* const kSmallBank = R"json({
  "bank": "Kolt VESSA factory",
  "version": 1,
  "presets": [
    { "name": "Warm Bed", "category": "Pads",
      "params": { "osc1Wave": 0, "osc2On": true, "osc2Wave": 0, "osc2Detune": 7, "fACutoff": 1200, "fARes": 15,
                  "envAA": 600, "envAR": 1800, "chorusMode": 2, "spaceOn": true, "morphTime": 0 } },
    { "name": "Rubber Bass", "category": "Basses",
      "params": { "osc1Wave": 1, "osc1Oct": 1, "subOn": true, "fACutoff": 420, "fARes": 55, "fAEnv": 60,
                  "envFD": 220, "envFS": 0, "seqOn": true, "seqSwing": 56 },
      "seq": { "tracks": [
        { "length": 16, "scale": 1, "steps": [
          { "s": 0, "n": [36], "v": 120, "a": true },
          { "s": 3, "n": [36], "v": 90, "sl": true },
          { "s": 6, "n": [39], "v": 100, "p": 70 },
          { "s": 8, "lt": true, "lock": { "fACutoff": 900 } },
          { "s": 10, "n": [43], "v": 100, "rr": 4, "rc": 3, "rd": -6 },
          { "s": 14, "n": [36, 48], "v": 110, "c": 18, "mt": -4 } ] } ] } },
    { "name": "Eight Rooms", "category": "Sequences",
      "params": { "seqOn": true, "fACutoff": 2500, "delayMode": 2, "fxWet": 25 },
      "seq": { "tracks": [
        { "length": 16, "steps": [ { "s": 0, "n": [36] }, { "s": 8, "n": [36] } ] },
        { "length": 12, "steps": [ { "s": 4, "n": [48, 55] } ] },
        { "length": 16, "steps": [ { "s": 2, "n": [60] }, { "s": 10, "n": [63] } ] },
        { "length": 7, "steps": [ { "s": 0, "n": [67] } ] },
        { "length": 16, "scale": 2, "steps": [ { "s": 5, "n": [72], "l": 2 } ] },
        { "length": 32, "scale": 0, "steps": [ { "s": 1, "n": [41] } ] },
        { "length": 16, "steps": [ { "s": 12, "lt": true, "lock": { "pan": -0.8, "eqDrive": 6 } } ] },
        { "length": 5, "steps": [ { "s": 3, "n": [79], "v": 60 } ] } ] },
      "kit": [
        { "osc1Wave": 1, "fACutoff": 300 },
        { "osc1Wave": 0, "fACutoff": 3000 },
        { "osc1Wave": 2, "fACutoff": 5000, "pan": -0.5 },
        { "osc1Wave": 3, "fACutoff": 8000, "pan": 0.5 },
        { "fACutoff": 1500, "envAR": 900 },
        {},
        { "fACutoff": 700, "volume": -30 },
        { "osc1Wave": 2, "fACutoff": 12000, "glideTime": 80 } ] },
    { "name": "Glass Keys", "category": "Keys + Pad",
      "params": { "osc1Wave": 5, "osc2On": true, "osc2Wave": 6, "fACutoff": 6000, "envAD": 900, "envAS": 30, "morphTime": 0.5 } }
  ]
})json";

struct Fixture
{
    Fixture()
    {
        folder.createDirectory();
        // folder is declared before processor and manager, so it is initialised first and created
        // on disk before the manager is given it.
        manager = std::make_unique<PresetManager> (ProcessorTestAccess::presetTarget (processor), folder);
        manager->useFactoryBank (kSmallBank);
    }
    ~Fixture()
    {
        // The manager is destroyed before its folder is deleted.
        manager.reset();
        folder.deleteRecursively();
    }

    // Linear search by displayed name that returns the first match, or -1 when no entry has that
    // name.
    int indexOf (const juce::String& name) const
    {
        const auto& e = manager->getEntries();
        for (int i = 0; i < (int) e.size(); ++i)
            if (e[(size_t) i].name == name)
                return i;
        return -1;
    }

    // Takes a value in the parameter's own units and converts it to 0..1 for the host call, so
    // set(pid::fACutoff, 640) leaves raw() at 640.
    void set (int index, float raw)
    {
        auto* p = processor.parameters.getParameter (paramId (index));
        p->setValueNotifyingHost (p->convertTo0to1 (raw));
    }
    float raw (int index) { return processor.parameters.getRawParameterValue (paramId (index))->load(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kolt-manager-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TaviProcessor processor;
    std::unique_ptr<PresetManager> manager;
};
} // namespace

TEST (PresetManager, ListsTheFactoryBankFirstThenTheUsersFilesAndFilters)
{
    Fixture f;
    float row[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        row[i] = paramDefault (i);
    // Written as "Original Name" but listed as "Renamed On Disk": the entry's name comes from the
    // file name and its category from the file's contents.
    writeSoundFile (f.folder.getChildFile ("Renamed On Disk.tavi"), "Original Name", "Basses", row);
    // An unreadable file is still listed, as a non-sound entry in "User".
    f.folder.getChildFile ("junk.tavi").replaceWithText ("not xml");
    f.manager->rescan();

    const auto& entries = f.manager->getEntries();
    // Four factory presets plus two user files.
    ASSERT_GE (entries.size(), 6u);
    EXPECT_EQ (entries[0].name, "Warm Bed");
    EXPECT_TRUE (entries[0].factory);
    const int renamed = f.indexOf ("Renamed On Disk");
    ASSERT_GE (renamed, 4);
    EXPECT_TRUE (entries[(size_t) renamed].sound);
    EXPECT_EQ (entries[(size_t) renamed].category, "Basses");
    const int junk = f.indexOf ("junk");
    ASSERT_GE (junk, 4);
    EXPECT_EQ (entries[(size_t) junk].category, "User");
    EXPECT_FALSE (entries[(size_t) junk].sound);

    // "All" and an empty category both mean no category filter. The search ignores case and
    // matches category as well as name, so "bass" finds Rubber Bass by name and the Basses user
    // file by category.
    EXPECT_EQ (f.manager->indicesFor ("All", "").size(), entries.size());
    EXPECT_EQ (f.manager->indicesFor ("", "rUbBeR").size(), 1u);
    EXPECT_EQ (f.manager->indicesFor ("Basses", "").size(), 2u);
    EXPECT_EQ (f.manager->indicesFor ("", "bass").size(), 2u); // by category too
}

TEST (PresetManager, SteppingWrapsWithinTheFilter)
{
    Fixture f;
    const auto list = f.manager->indicesFor ("All", "");
    ASSERT_GE (list.size(), 3u);

    // With no current preset, stepping back wraps to the last entry in the filtered list, and
    // stepping forward from there wraps to the first.
    f.manager->step (-1, "All", ""); // nothing current: the last
    EXPECT_EQ (f.manager->getCurrentIndex(), list.back());
    f.manager->step (+1, "All", ""); // from the last: the first
    EXPECT_EQ (f.manager->getCurrentIndex(), list.front());

    const auto pads = f.manager->indicesFor ("Pads", "");
    // The category filter holds only "Eight Rooms", so stepping lands there even though the
    // current preset is outside the filter.
    f.manager->step (+1, "Sequences", ""); // the current one is outside: the second (here the only)
    EXPECT_EQ (f.manager->getCurrentName(), "Eight Rooms");
    (void) pads;
}

TEST (PresetManager, AFactoryPresetResetsTheInstrumentToOnePatternWithItsSounds)
{
    Fixture f;
    // Pattern 9 and a changed resonance show what the load resets.
    f.processor.selectPattern (9);
    f.set (pid::fARes, 80.0f);

    f.manager->load (f.indexOf ("Rubber Bass"));
    EXPECT_EQ (f.manager->getCurrentName(), "Rubber Bass");
    EXPECT_FLOAT_EQ (f.raw (pid::fACutoff), 420.0f);
    EXPECT_FLOAT_EQ (f.raw (pid::fARes), 55.0f);
    // volume is missing from "params" yet returns to its default, so a factory load starts from
    // defaults instead of keeping earlier values.
    EXPECT_FLOAT_EQ (f.raw (pid::volume), paramDefault (pid::volume));
    EXPECT_EQ (f.processor.currentPattern.load(), 0);
    for (int i = 1; i < kNumPatterns; ++i)
        EXPECT_EQ (f.processor.patternSlots[(size_t) i], nullptr);
    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_FLOAT_EQ (f.processor.kit[t][pid::fACutoff], 420.0f); // no "kit": every track the same
    // Step "s":8 in the bank is the lock trigger, so the sequence reached the live pattern.
    EXPECT_EQ (f.processor.liveSeq.tracks[0].steps[8].lockTrig, 1);
    // A fresh load counts as unchanged. Any later edit marks it changed.
    EXPECT_FALSE (f.manager->hasChanged());
    f.set (pid::fARes, 10.0f);
    EXPECT_TRUE (f.manager->hasChanged());

    // Arming track 2 before the load makes the panel show kit entry 2 afterwards, so the live
    // cutoff becomes that entry's 5000.
    f.set (pid::seqTrack, 2.0f);
    f.processor.armedTrack = 2;
    f.manager->load (f.indexOf ("Eight Rooms"));
    EXPECT_FLOAT_EQ (f.processor.kit[0][pid::fACutoff], 300.0f);
    // Kit entry 5 is empty, so it falls back to the preset's "params" cutoff of 2500. Entry 6's
    // volume of -30 is ignored because volume belongs to the whole instrument.
    EXPECT_FLOAT_EQ (f.processor.kit[5][pid::fACutoff], 2500.0f);           // an empty entry keeps "params"
    EXPECT_FLOAT_EQ (f.processor.kit[6][pid::volume], f.raw (pid::volume)); // instrument values are not a sound
    EXPECT_FLOAT_EQ (f.raw (pid::fACutoff), 5000.0f);                       // the armed track 2's sound
    EXPECT_EQ (f.processor.liveSeq.tracks[3].length, 7);
}

TEST (PresetManager, ASoundGoesOntoTheArmedTrackOnly)
{
    Fixture f;
    float row[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        row[i] = paramDefault (i);
    // cutoff is a track value and volume is not, so only the cutoff should be applied from this
    // file.
    row[pid::fACutoff] = 3333.0f;
    row[pid::volume] = -40.0f;
    writeSoundFile (f.folder.getChildFile ("Lead.tavi"), "Lead", "", row);
    f.manager->rescan();

    f.processor.armTrack (5);
    const float otherTrack = f.processor.kit[4][pid::fACutoff];
    f.manager->load (f.indexOf ("Lead"));
    EXPECT_FLOAT_EQ (f.processor.kit[5][pid::fACutoff], 3333.0f);
    EXPECT_FLOAT_EQ (f.processor.kit[4][pid::fACutoff], otherTrack);
    EXPECT_FLOAT_EQ (f.raw (pid::fACutoff), 3333.0f);
    EXPECT_NE (f.raw (pid::volume), -40.0f);
    EXPECT_EQ (f.manager->getCurrentName(), "Lead");

    // An index far past the list's end returns an error Result.
    EXPECT_EQ (f.manager->loadSoundToTrack (999, 0).getErrorMessage(), "That preset could not be read.");
}

TEST (PresetManager, AUserPresetRestoresTheWholeStateAndSavingLooksTheNameUp)
{
    Fixture f;
    f.set (pid::fACutoff, 640.0f);
    juce::MemoryBlock state;
    f.processor.getStateInformation (state);
    const juce::String typed = "Bass: night/day";
    // The typed name holds ':' and '/', so the file on disk, and the listed entry, carry a
    // different name.
    ASSERT_TRUE (writePresetFile (f.folder.getChildFile (presetFileName (typed)), typed, "", state).wasOk());
    // Looking up the typed name finds no entry, because the list shows the legal file name. No
    // entry becomes current.
    f.manager->savedAs (typed);
    EXPECT_EQ (f.manager->getCurrentIndex(), -1); // listed under the legal file name

    const int index = f.indexOf (juce::File::createLegalFileName (typed));
    ASSERT_GE (index, 0);
    f.set (pid::fACutoff, 5000.0f);
    f.manager->load (index);
    EXPECT_FLOAT_EQ (f.raw (pid::fACutoff), 640.0f);
}

TEST (PresetManager, AMorphGlidesContinuousParametersAndFlipsSwitchesHalfWay)
{
    Fixture f;
    const int target = f.indexOf ("Rubber Bass");
    // Rubber Bass is loaded once only to capture its normalised targets, then Warm Bed becomes the
    // starting point.
    f.manager->load (target);
    const float cutoffTarget = f.processor.parameters.getParameter ("fACutoff")->getValue();
    const float waveTarget = f.processor.parameters.getParameter ("osc1Wave")->getValue();

    f.manager->load (f.indexOf ("Warm Bed"));
    const float cutoffStart = f.processor.parameters.getParameter ("fACutoff")->getValue();
    const float waveStart = f.processor.parameters.getParameter ("osc1Wave")->getValue();
    ASSERT_NE (waveStart, waveTarget);

    f.set (pid::morphTime, 1.0f);
    // morphTime of 1.0 starts a glide. Nothing moves until timerCallback runs, so cutoff still
    // reads its start value.
    f.manager->load (target);
    EXPECT_TRUE (f.manager->isMorphing());
    EXPECT_FLOAT_EQ (f.processor.parameters.getParameter ("fACutoff")->getValue(), cutoffStart);
    // Rubber Bass has no morphTime, so that parameter takes its default at once instead of taking
    // part in the glide.
    EXPECT_FLOAT_EQ (f.raw (pid::morphTime), paramDefault (pid::morphTime)); // never glided: set at once

    for (int tick = 0; tick < 25; ++tick)
        f.manager->timerCallback();
    EXPECT_NEAR (f.processor.parameters.getParameter ("fACutoff")->getValue(), (cutoffStart + cutoffTarget) / 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ (f.processor.parameters.getParameter ("osc1Wave")->getValue(), waveTarget);

    for (int tick = 0; tick < 25; ++tick)
        f.manager->timerCallback();
    EXPECT_FALSE (f.manager->isMorphing());
    EXPECT_FLOAT_EQ (f.processor.parameters.getParameter ("fACutoff")->getValue(), cutoffTarget);
}

TEST (PresetManager, TheShippedBankListsItsNineteenCategoriesInOrder)
{
    TaviProcessor processor;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kolt-bank-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    {
        // The folder is never created first, and only factory entries are counted anyway.
        PresetManager manager (ProcessorTestAccess::presetTarget (processor), folder);

        std::vector<std::pair<juce::String, int>> categories;
        std::set<juce::String> names;
        int factory = 0;
        for (const auto& e : manager.getEntries())
        {
            if (! e.factory)
                continue;
            ++factory;
            // set::insert returns false in .second for a name it already holds, so a duplicate
            // fails here.
            EXPECT_TRUE (names.insert (e.name).second) << "listed twice: " << e.name;
            // Counts runs of the same category in list order, so a category split into two runs
            // appears twice and fails the comparison.
            if (categories.empty() || categories.back().first != e.category)
                categories.push_back ({ e.category, 0 });
            ++categories.back().second;
        }
        // 238 is the sum of the counts in expected.
        EXPECT_EQ (factory, 238);
        const std::vector<std::pair<juce::String, int>> expected {
            { "Pads", 10 }, { "Basses", 10 }, { "Shorts", 10 }, { "Leads", 10 }, { "Techno", 16 }, { "House", 10 }, { "Ambient", 10 }, { "Classics", 10 }, { "Sequences", 14 }, { "Arps", 10 }, { "Polymeter", 6 }, { "Trance", 10 }, { "Drums", 20 }, { "Percussion", 12 }, { "Keys + Pad", 12 }, { "FM", 16 }, { "Soundscapes", 20 }, { "Electro", 16 }, { "Acid", 16 }
        };
        EXPECT_EQ (categories, expected);
    }
    folder.deleteRecursively();

    int withSeq = 0, eightTracks = 0, withKit = 0;
    // Reads the compiled bank text directly to count presets that carry a sequence, an eight-track
    // sequence or a kit.
    for (const auto& preset : parseFactoryBank (tavi::PresetManager::compiledFactoryBankText()))
    {
        if (const auto* tracks = preset.object["seq"]["tracks"].getArray())
        {
            ++withSeq;
            eightTracks += tracks->size() == 8 ? 1 : 0;
        }
        if (const auto* kit = preset.object["kit"].getArray())
        {
            EXPECT_EQ (kit->size(), 8) << preset.name;
            ++withKit;
        }
    }
    EXPECT_EQ (withSeq, 69);
    EXPECT_EQ (eightTracks, 38);
    EXPECT_EQ (withKit, 38);
}

TEST (PresetManager, SavesSoundsAndPresetsAndRemovesOnlyUserFiles)
{
    Fixture f;
    const auto userFiles = [&f] { return f.folder.findChildFiles (juce::File::findFiles, false, "*.tavi").size(); };
    // A name of only whitespace is refused. Track index 8 is refused as well, and no file is
    // written.
    EXPECT_EQ (f.manager->saveSound (" \t ", "", 0).getErrorMessage(), "The sound needs a name.");
    EXPECT_EQ (f.manager->saveSound ("Lost", "", 8).getErrorMessage(), "No track.");
    // "///" has no character that survives making a legal file name, so it is refused like an
    // empty name.
    EXPECT_EQ (f.manager->savePreset ("///", "").getErrorMessage(), "The preset needs a name."); // nothing legal left
    EXPECT_EQ (userFiles(), 0);

    // The armed track saves what the panel plays, not what its row held before.
    f.processor.armTrack (3);
    f.set (pid::fACutoff, 777.0f);
    // The name is trimmed, so the file is Pluck.tavi and the read value is the live 777.
    ASSERT_TRUE (f.manager->saveSound ("  Pluck  ", "Sounds", 3).wasOk());
    const int pluck = f.indexOf ("Pluck");
    ASSERT_GE (pluck, 0);
    EXPECT_TRUE (f.manager->getEntries()[(size_t) pluck].sound);
    float values[kNumParams];
    ASSERT_TRUE (readSoundFromFile (f.folder.getChildFile ("Pluck.tavi"), values));
    EXPECT_FLOAT_EQ (values[pid::fACutoff], 777.0f);

    // A saved preset becomes the current entry and keeps the category it was given.
    ASSERT_TRUE (f.manager->savePreset ("Night", "Pads").wasOk());
    EXPECT_EQ (f.manager->getCurrentIndex(), f.indexOf ("Night"));
    EXPECT_EQ (f.manager->getEntries()[(size_t) f.indexOf ("Night")].category, "Pads");

    // Factory entries cannot be removed. Removing a user entry deletes its file and clears the
    // current index, leaving only Pluck.tavi.
    EXPECT_TRUE (f.manager->remove (f.indexOf ("Warm Bed")).failed());
    EXPECT_GE (f.indexOf ("Warm Bed"), 0);
    ASSERT_TRUE (f.manager->remove (f.indexOf ("Night")).wasOk());
    EXPECT_EQ (f.indexOf ("Night"), -1);
    EXPECT_FALSE (f.folder.getChildFile ("Night.tavi").exists());
    EXPECT_EQ (f.manager->getCurrentIndex(), -1);
    EXPECT_EQ (userFiles(), 1);
}

TEST (PresetManager, NamesWithControlCharactersOrBeyondTheFileLimitSaveUnderUsableNames)
{
    Fixture f;
    // Newline, tab and DEL must not reach the file name. Each character is checked to be at least
    // 0x20 and not 0x7F.
    ASSERT_TRUE (f.manager->savePreset ("Bass\nLine\tTwo\x7f", "").wasOk());
    const auto files = f.folder.findChildFiles (juce::File::findFiles, false, "*.tavi");
    ASSERT_EQ (files.size(), 1);
    for (const auto c : files[0].getFileName())
        EXPECT_TRUE (c >= 0x20 && c != 0x7f) << files[0].getFileName();

    // Cut to the file-name limit, and still the current preset.
    const auto longName = juce::String::repeatedString ("Long ", 60).trim();
    ASSERT_TRUE (f.manager->savePreset (longName, "").wasOk());
    const int current = f.manager->getCurrentIndex();
    ASSERT_GE (current, 0);
    const auto& entry = f.manager->getEntries()[(size_t) current];
    EXPECT_FALSE (entry.factory);
    EXPECT_TRUE (longName.startsWith (entry.name));
    EXPECT_LT (entry.name.length(), longName.length());
}
