/*
 * Tests the preset file formats. A factory JSON bank and its sequences are read with a clamp for
 * each key. Sound files carry only track parameters, and user preset files wrap the processor's
 * whole state block. Guards refuse files by type, size, external document type or nesting depth
 * before parsing. Folder gives each test a folder it deletes afterwards, and readOneStep wraps a
 * single step so each key's rule can be checked on its own. Round trips compare values exactly,
 * and readers report a refused or broken file as false or an empty optional.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "FifoFile.h"
#include "core/PluginProcessor.h"
#include "persistence/PresetFormat.h"

using namespace tavi;

namespace
{
// A temporary folder named with a random hex suffix, created on construction and deleted with its
// contents on destruction.
struct Folder
{
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

// Places the given step in tracks[0].steps. Every caller uses "s":0, so the step read back from
// index 0 is the one given.
Step readOneStep (const juce::String& json)
{
    SeqData seq;
    readFactorySequence (juce::JSON::parse ("{\"tracks\":[{\"steps\":[" + json + "]}]}"), seq);
    return seq.tracks[0].steps[0];
}
} // namespace

TEST (PresetFormat, FactoryStepsReadEachKeyWithItsOwnRule)
{
    // A step with only a position gets the defaults: no trigger, no note (-1), velocity 1, length
    // 0.25 and chance 100.
    const auto bare = readOneStep ("{\"s\":0}");
    EXPECT_EQ (bare.trig, 0);
    EXPECT_EQ (bare.lockTrig, 0);
    EXPECT_EQ (bare.notes[0], -1);
    EXPECT_EQ (bare.velocity, 1);
    EXPECT_FLOAT_EQ (bare.length, 0.25f);
    EXPECT_EQ (bare.chance, 100);

    // "lt" marks a lock trigger with no note, so trig stays 0. The unknown lock key "nope" is
    // dropped, leaving one lock.
    const auto lockTrig = readOneStep ("{\"s\":0,\"lt\":true,\"lock\":{\"fACutoff\":440,\"nope\":1}}");
    EXPECT_EQ (lockTrig.trig, 0);
    EXPECT_EQ (lockTrig.lockTrig, 1);
    ASSERT_EQ (lockTrig.lockCount, 1);
    EXPECT_EQ (lockTrig.lockParam[0], pid::fACutoff);
    EXPECT_FLOAT_EQ (lockTrig.lockValue[0], 440.0f);

    // Each key has its own limit. Six notes keep the first four, v 300 becomes 127, l 40 becomes
    // 16, p -4 gives chance 0, mt -99 gives -23, rr 12 gives 8, rc 40 gives 16 and rd -50 gives
    // -24. c 19 passes unchanged. Notes set trig to 1, and the repeated "pan" lock keeps its last
    // value, 0.7.
    const auto full = readOneStep ("{\"s\":0,\"n\":[60,62,64,65,67,69],\"v\":300,\"l\":40,\"a\":true,\"sl\":true,\"p\":-4,"
                                   "\"c\":19,\"mt\":-99,\"rr\":12,\"rc\":40,\"rd\":-50,\"lock\":{\"pan\":0.1,\"pan\":0.7}}");
    EXPECT_EQ (full.trig, 1);
    EXPECT_EQ (std::vector<int> (full.notes, full.notes + 4), (std::vector<int> { 60, 62, 64, 65 }));
    EXPECT_EQ (full.velocity, 127);
    EXPECT_FLOAT_EQ (full.length, 16.0f);
    EXPECT_EQ (full.accent, 1);
    EXPECT_EQ (full.slide, 1);
    EXPECT_EQ (full.chance, 0);
    EXPECT_EQ (full.condition, 19);
    EXPECT_EQ (full.micro, -23);
    EXPECT_EQ (full.retrigRate, 8);
    EXPECT_EQ (full.retrigHits, 16);
    EXPECT_EQ (full.retrigDecay, -24);
    ASSERT_EQ (full.lockCount, 1);
    EXPECT_FLOAT_EQ (full.lockValue[0], 0.7f);

    SeqData seq;
    // Length 0 rises to 1, 500 falls to 128 and scale 9 becomes 2. Track 2 is not in the list, so
    // it keeps the length 16 it already had.
    readFactorySequence (juce::JSON::parse ("{\"tracks\":[{\"length\":0},{\"length\":500,\"scale\":9,\"steps\":[{\"s\":200,\"n\":[1]}]}]}"), seq);
    EXPECT_EQ (seq.tracks[0].length, 1);
    EXPECT_EQ (seq.tracks[1].length, 128);
    EXPECT_EQ (seq.tracks[1].scale, 2);
    EXPECT_EQ (seq.tracks[2].length, 16); // not listed: untouched

    // Numbers far beyond int's range clamp like any other.
    readFactorySequence (juce::JSON::parse ("{\"tracks\":[{\"length\":1e10,\"scale\":-1e300,\"steps\":[{\"s\":0,\"n\":[1e300],\"v\":-1e20}]}]}"), seq);
    EXPECT_EQ (seq.tracks[0].length, 128);
    EXPECT_EQ (seq.tracks[0].scale, 0);
    EXPECT_EQ (seq.tracks[0].steps[0].velocity, 1);

    // Only an object whose "presets" is an array yields entries. A top-level array or a number in
    // "presets" gives an empty bank.
    EXPECT_TRUE (parseFactoryBank ("[1,2]").empty());
    EXPECT_TRUE (parseFactoryBank ("{\"presets\":3}").empty());
    const auto bank = parseFactoryBank ("{\"presets\":[{\"name\":\"Deep\",\"category\":\"Pads\",\"params\":{\"volume\":-3}}]}");
    ASSERT_EQ (bank.size(), 1u);
    EXPECT_EQ (bank[0].category, "Pads");

    // Found by fuzzing: the framework's parser overflows on integers of 19 digits.
    // It also recurses once per level of nesting.
    EXPECT_TRUE (parseFactoryBank ("{\"presets\":[{\"name\":\"x\",\"params\":{\"volume\":12345678901234567890}}]}").empty());
    EXPECT_TRUE (parseFactoryBank ("{\"presets\":" + juce::String::repeatedString ("[", 100000)).empty());
    EXPECT_EQ (parseFactoryBank ("{\"presets\":[{\"name\":\"a [{ '\\\" 12345678901234567890\"}]}").size(), 1u);
}

TEST (PresetFormat, ASoundFileBringsBackATracksSoundBitForBit)
{
    Folder f;
    TaviProcessor p;
    float row[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto range = p.parameters.getParameterRange (paramId (i));
        // Spreads the parameters over their ranges so that neighbours differ. For i = 3, 111 % 101
        // = 10, so the value is 10/101 of the way from start to end.
        row[i] = range.start + (range.end - range.start) * (float) ((i * 37) % 101) / 101.0f;
    }

    // The name has outer spaces and a slash, so presetFileName has to turn it into a legal file
    // name. The untouched name is what is stored inside.
    const auto file = f.dir.getChildFile (presetFileName ("  Bass / 3  "));
    // An empty category is written as "Sounds".
    ASSERT_TRUE (writeSoundFile (file, "  Bass / 3  ", "", row).wasOk());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("category=\"Sounds\""));
    EXPECT_FALSE (text.contains ("\"volume\"")); // instrument values stay out

    float back[kNumParams];
    ASSERT_TRUE (readSoundFromFile (file, back));
    // Track parameters come back bit for bit. Every other parameter reads as its default, because
    // the file holds none of them.
    for (int i = 0; i < kNumParams; ++i)
    {
        if (isTrackParam (i))
            EXPECT_EQ (back[i], row[i]) << paramId (i);
        else
            EXPECT_EQ (back[i], paramDefault (i)) << paramId (i);
    }
    EXPECT_EQ (readPresetFileInfo (file)->category, "Sounds");
    EXPECT_TRUE (readPresetFileInfo (file)->isSound);
}

TEST (PresetFormat, AUserPresetWrapsTheWholeStateAndFailsCleanlyWithoutOne)
{
    Folder f;
    TaviProcessor p;
    auto* cutoff = p.parameters.getParameter ("fACutoff");
    // Set before the state is taken, so the later sound read has a value it can check.
    cutoff->setValueNotifyingHost (0.3f);
    juce::MemoryBlock state;
    p.getStateInformation (state);

    const auto file = f.dir.getChildFile (presetFileName ("Night Drive"));
    // The name ends with a space. The exact state block must still come back, and an empty
    // category is stored as "User".
    ASSERT_TRUE (writePresetFile (file, "Night Drive ", "", state).wasOk());
    const auto read = readPresetState (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (*read, state);
    EXPECT_EQ (readPresetFileInfo (file)->category, "User");
    EXPECT_FALSE (readPresetFileInfo (file)->isSound);

    float sound[kNumParams];
    // A full preset also serves as a sound source: its track values come from the wrapped state
    // and match the live cutoff.
    ASSERT_TRUE (readSoundFromFile (file, sound));
    EXPECT_FLOAT_EQ (sound[pid::fACutoff], p.parameters.getRawParameterValue ("fACutoff")->load());

    const auto broken = f.dir.getChildFile ("broken.tavi");
    // An empty state attribute makes both the state reader and the sound reader fail, instead of
    // returning an empty block.
    broken.replaceWithText ("<TAVI4000_PRESET name=\"x\" state=\"\"/>");
    EXPECT_FALSE (readPresetState (broken).has_value());
    EXPECT_FALSE (readSoundFromFile (broken, sound));
    broken.replaceWithText ("garbage");
    EXPECT_FALSE (readPresetFileInfo (broken).has_value());

    const auto readOnly = f.dir.getChildFile ("no").getChildFile ("way");
    // A file stands where the parent folder should be, so writing fails and reports it through the
    // Result.
    f.dir.getChildFile ("no").replaceWithText ("a file where a folder should be");
    EXPECT_TRUE (writePresetFile (readOnly, "x", "", state).failed());
}

TEST (PresetFormat, FilesNamingOtherFilesOrNestedDeepAreRefusedUnread)
{
    // The parser would read the file a document type names (/dev/zero as gladly as
    // this one) and recurse once per level of nesting until the stack overflows.
    Folder f;
    // A document-type file next to the preset defines an entity that external.tavi then uses.
    f.dir.getChildFile ("entities.dtd").replaceWithText ("<!ENTITY e \"from another file\">");
    const auto external = f.dir.getChildFile ("external.tavi");
    external.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE TAVI4000_PRESET SYSTEM \"entities.dtd\">\n"
                              "<TAVI4000_PRESET category=\"&e;\" sound=\"1\"/>");
    const auto deep = f.dir.getChildFile ("deep.tavi");
    // 100000 nested elements, deep enough to overflow a parser that recurses once per level.
    juce::String nested ("<TAVI4000_PRESET sound=\"1\">");
    for (int i = 0; i < 100000; ++i)
        nested << "<a>";
    deep.replaceWithText (nested);

    float values[kNumParams];
    // All three readers must refuse both files.
    for (const auto& file : { external, deep })
    {
        EXPECT_FALSE (readPresetFileInfo (file).has_value()) << file.getFileName();
        EXPECT_FALSE (readSoundFromFile (file, values)) << file.getFileName();
        EXPECT_FALSE (readPresetState (file).has_value()) << file.getFileName();
    }

    // Broken UTF-8 is read as single-byte text rather than walked past its end.
    const auto broken = f.dir.getChildFile ("broken.tavi");
    // 37 bytes leaves out the string's terminating null, so the lone lead byte 0xF0 sits just
    // before the final '>' with nothing after it. The category before it must still read.
    broken.replaceWithData ("<TAVI4000_PRESET category=\"Pads\"></\xF0>", 37);
    ASSERT_TRUE (readPresetFileInfo (broken).has_value());
    EXPECT_EQ (readPresetFileInfo (broken)->category, "Pads");
}

// Preset and sound files are read whole: only regular files, and none larger than the
// limit (whitespace after the document keeps it valid whatever its length).
TEST (PresetFormat, OnlyRegularFilesUpToTheLimitAreRead)
{
    Folder f;
    TaviProcessor p;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto preset = f.dir.getChildFile ("big.tavi");
    ASSERT_TRUE (writePresetFile (preset, "Big", "Pads", state).wasOk());

    // Loads the preset, resizes it to size and fills everything past the original end with spaces.
    // length is the smaller of the two sizes, so the fill starts inside the resized block.
    const auto padTo = [&preset] (juce::int64 size) {
        juce::MemoryBlock bytes;
        preset.loadFileAsData (bytes);
        const auto length = (size_t) std::min<juce::int64> (size, (juce::int64) bytes.getSize());
        bytes.setSize ((size_t) size, false);
        std::memset (static_cast<char*> (bytes.getData()) + length, ' ', (size_t) size - length);
        preset.replaceWithData (bytes.getData(), bytes.getSize());
    };

    float sound[kNumParams];
    // Exactly kMaxPresetFileBytes is read, and one byte more is refused by all three readers.
    padTo (kMaxPresetFileBytes);
    EXPECT_TRUE (readPresetState (preset).has_value());
    EXPECT_TRUE (readSoundFromFile (preset, sound));
    ASSERT_TRUE (readPresetFileInfo (preset).has_value());

    padTo (kMaxPresetFileBytes + 1);
    EXPECT_FALSE (readPresetState (preset).has_value());
    EXPECT_FALSE (readSoundFromFile (preset, sound));
    EXPECT_FALSE (readPresetFileInfo (preset).has_value());

#if JUCE_LINUX || JUCE_MAC
    // Opening a named pipe for reading blocks until a writer appears. Returning within a second
    // shows the readers refuse it by its type without opening it.
    const test::FifoFile fifo (f.dir.getChildFile ("fifo.tavi"));
    ASSERT_TRUE (fifo.created);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (readPresetFileInfo (fifo.file).has_value());
    EXPECT_FALSE (readSoundFromFile (fifo.file, sound));
    EXPECT_FALSE (readPresetState (fifo.file).has_value());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
#endif
}
