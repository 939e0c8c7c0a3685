/*
 * Checks the plugin's saved-state format end to end: what a fresh save contains, exact round trips
 * into a second processor, and how restore treats odd, oversized, hostile, malformed or legacy
 * input. The helpers in the anonymous namespace wrap the processor's get/set state calls and
 * JUCE's binary XML envelope, so tests can either save real state or hand-build XML and restore
 * it. Pattern data travels as a compressed, base64-encoded blob in a "patterns" child, which the
 * tests inflate and read word by word. Legacy "seq" and "kit" children are built as raw byte
 * images to pin each old layout's offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>

#include "FifoFile.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"
#include "persistence/LegacyState.h"
#include "persistence/PatternBlob.h"
#include "persistence/SampleState.h"

using namespace tavi;

namespace
{

juce::MemoryBlock saveState (TaviProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Puts hand-built XML into the same binary envelope that getStateInformation produces, so
// setStateInformation sees it as a real save.
juce::MemoryBlock wrap (const juce::XmlElement& root)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

void restore (TaviProcessor& p, const juce::MemoryBlock& block)
{
    // The size is cast to int because that is what the JUCE callback takes.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Undoes the save path for the pattern blob: parse the envelope, decode the "patterns" child's
// base64 attribute, then inflate. EXPECT rather than ASSERT lets the calling test keep running and
// fail on the blob's contents instead.
juce::MemoryBlock inflated (const juce::MemoryBlock& state)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    juce::MemoryBlock compressed, blob;
    compressed.fromBase64Encoding (xml->getChildByName ("patterns")->getStringAttribute ("base64:data"));
    EXPECT_TRUE (inflatePatternBlob (compressed, 0, blob));
    return blob;
}

// Reads a 32-bit word at a byte offset through memcpy, which avoids the alignment and aliasing
// problems of a pointer cast.
uint32_t u32 (const juce::MemoryBlock& b, size_t at)
{
    uint32_t v;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + at, 4);
    return v;
}

// Takes a value in the parameter's own units and converts it to the 0..1 form that
// setValueNotifyingHost expects, so the stored raw value is the one given.
void setRaw (TaviProcessor& p, int index, float raw)
{
    auto* param = p.parameters.getParameter (paramId (index));
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

// Reads the raw, unnormalised value, the same units setRaw writes, so tests can compare exactly.
float raw (TaviProcessor& p, int index) { return p.parameters.getRawParameterValue (paramId (index))->load(); }

// A root element with a "patterns" child holding the given slots.
std::unique_ptr<juce::XmlElement> stateWithPatterns (const PatternSlots& slots, int current, juce::int64 rawOverride = -1)
{
    auto root = std::make_unique<juce::XmlElement> ("TAVI4000");
    const auto blob = encodePatternBlob (slots);
    auto* patterns = root->createNewChildElement ("patterns");
    patterns->setAttribute ("current", current);
    // A non-negative rawOverride replaces the true blob size, letting a test write a "raw"
    // attribute that disagrees with the data.
    patterns->setAttribute ("raw", juce::String (rawOverride >= 0 ? rawOverride : (juce::int64) blob.getSize()));
    patterns->setAttribute ("base64:data", compressPatternBlob (blob).toBase64Encoding());
    return root;
}

} // namespace

TEST (StateFormat, AFreshInstrumentSavesOnePatternAndEveryParameter)
{
    TaviProcessor p;
    const auto state = saveState (p);
    // The first word is the envelope marker that copyXmlToBinary writes, which shows the state is
    // JUCE binary XML.
    EXPECT_EQ (u32 (state, 0), 0x21324356u); // "VC2!"

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TAVI4000");
    // Children are one element per parameter, starting with "osc1On", then the "sample" element at
    // index kNumParams, then "patterns": kNumParams + 2 in all.
    EXPECT_EQ (xml->getNumChildElements(), kNumParams + 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "osc1On");
    EXPECT_EQ (xml->getChildElement (kNumParams)->getTagName(), "sample");
    EXPECT_EQ (xml->getChildByName ("patterns")->getIntAttribute ("current"), 0);

    const auto blob = inflated (state);
    // A fresh instance stores only one pattern record after the header, so unused slots cost
    // nothing in the saved state.
    EXPECT_EQ (blob.getSize(), kPatternBlobHeaderBytes + kPatternRecordBytes);
    EXPECT_EQ (u32 (blob, 0), 1u);
    EXPECT_EQ (u32 (blob, 4), 1u);
    EXPECT_EQ (u32 (blob, 8), 319584u);
    EXPECT_EQ (u32 (blob, 12), 8u);
    EXPECT_EQ (u32 (blob, 16), 208u);
    // Each record starts with its slot index at byte 20, straight after the header words checked
    // above.
    EXPECT_EQ (u32 (blob, 20), 0u); // slot 0
}

TEST (StateFormat, EverythingComesBackBitForBitInASecondInstance)
{
    TaviProcessor a;
    // Non-default values in three different parameters, so the per-parameter comparison after
    // restore can tell a real round trip from defaults.
    setRaw (a, pid::fACutoff, 777.0f);
    setRaw (a, pid::volume, -7.5f);
    setRaw (a, pid::seqTrack, 3.0f);
    a.armedTrack = 3;

    // 128 full patterns: every step a trig with 48 in-range locks.
    for (int pattern = 127; pattern >= 0; --pattern)
    {
        // Patterns are visited from 127 down to 0, and each one's live sequence is edited while it
        // is selected.
        a.selectPattern (pattern);
        // Edits to liveSeq are made while holding seqLock.
        const juce::SpinLock::ScopedLockType lock (a.seqLock);
        for (auto& track : a.liveSeq.tracks)
        {
            // 1 + pattern % 128 gives each pattern its own track length from 1 to 128, so slots
            // swapped during restore would not compare equal.
            track.length = 1 + pattern % 128;
            for (int s = 0; s < kNumSteps; ++s)
            {
                auto& step = track.steps[s];
                step.trig = 1;
                step.notes[1] = (int8_t) (s % 128);
                // s % 47 - 23 runs from -23 to 23, covering negative micro timing.
                step.micro = (int8_t) (s % 47 - 23);
                for (int l = 0; l < kMaxLocks; ++l)
                    step.setLock (l * 4, paramDefault (l * 4));
            }
        }
    }
    // Ends on pattern 42 so the restore must bring back a current pattern that is neither the
    // first nor the last one edited.
    a.selectPattern (42);

    SampleZone zone;
    // Non-ASCII characters check that the path survives the XML text encoding unchanged.
    zone.path = "/nowhere/ünïcode kick.wav";
    zone.name = "kick";
    zone.keyLow = 36;
    zone.keyHigh = 48;
    zone.velocityLow = 5;
    zone.velocityHigh = 99;
    zone.root = 40;
    // These floats have no short decimal form, and they are compared with EXPECT_EQ, so the stored
    // text must keep every bit.
    zone.tune = -12.345678f;
    zone.gain = 1.0f / 3.0f;
    zone.pan = -0.25f;
    zone.loopMode = LoopMode::pingPong;
    // loopStart, loopEnd and start all exceed the 32-bit signed range (start is 2^31), so any
    // narrowing on save or read would show.
    zone.loopStart = 3000000000LL;
    zone.loopEnd = 5000000000LL;
    zone.crossfade = 64;
    zone.start = 2147483648LL;
    a.sampleData.zones = { zone };
    a.sampleData.sliceSourcePath = "/nowhere/loop.wav";
    a.sampleData.sliceMarkers = { 0, 4410, 8820 };
    a.sampleData.sliceBaseNote = 48;

    const auto state = saveState (a);
    TaviProcessor b;
    restore (b, state);

    EXPECT_EQ (b.currentPattern.load(), 42);
    EXPECT_EQ (b.armedTrack.load(), 3);
    // Every parameter is compared by raw value, and the id is printed on failure.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (raw (b, i), raw (a, i)) << paramId (i);
    for (int i = 0; i < kNumPatterns; ++i)
    {
        ASSERT_NE (b.patternSlots[(size_t) i], nullptr) << i;
        // memcmp compares each of the 128 slots as a whole byte image, which is the "bit for bit"
        // in the test name.
        EXPECT_EQ (std::memcmp (b.patternSlots[(size_t) i].get(), a.patternSlots[(size_t) i].get(), sizeof (PatternSlot)), 0) << i;
    }
    EXPECT_EQ (std::memcmp (&b.liveSeq, &a.liveSeq, sizeof (SeqData)), 0);

    ASSERT_EQ (b.sampleData.zones.size(), 1u);
    const auto& z = b.sampleData.zones[0];
    EXPECT_EQ (z.path, zone.path);
    EXPECT_EQ (z.name, zone.name);
    EXPECT_EQ (std::tie (z.keyLow, z.keyHigh, z.velocityLow, z.velocityHigh, z.root, z.loopMode, z.crossfade),
               std::tie (zone.keyLow, zone.keyHigh, zone.velocityLow, zone.velocityHigh, zone.root, zone.loopMode, zone.crossfade));
    EXPECT_EQ (std::tie (z.tune, z.gain, z.pan), std::tie (zone.tune, zone.gain, zone.pan));
    // z.end is never set, so this also checks that the default survives.
    EXPECT_EQ (std::tie (z.loopStart, z.loopEnd, z.start, z.end), std::tie (zone.loopStart, zone.loopEnd, zone.start, zone.end));
    EXPECT_EQ (b.sampleData.sliceSourcePath, "/nowhere/loop.wav");
    EXPECT_EQ (b.sampleData.sliceMarkers, (std::vector<int64_t> { 0, 4410, 8820 }));
    EXPECT_EQ (b.sampleData.sliceBaseNote, 48);
    EXPECT_EQ (ProcessorTestAccess::sampleEngine (b).activeZones().size(), 1u); // listed, though its file is missing
}

TEST (StateFormat, TheLoopModeIsStoredAsItsNumber)
{
    // Saved states hold the number: the enum's values must never move.
    const std::pair<LoopMode, const char*> cases[] = { { LoopMode::off, "0" },
                                                       { LoopMode::forward, "1" },
                                                       { LoopMode::pingPong, "2" } };
    for (const auto& [mode, text] : cases)
    {
        // A fresh SampleData per case, so only the loop mode differs between writes.
        SampleData data;
        data.zones.resize (1);
        data.zones[0].loopMode = mode;
        juce::XmlElement sample ("sample");
        writeSampleElement (sample, data);
        ASSERT_NE (sample.getChildByName ("zone"), nullptr);
        EXPECT_EQ (sample.getChildByName ("zone")->getStringAttribute ("loop"), juce::String (text));

        // Reading back must give the same enum, not only the same text.
        const auto read = readSampleElement (&sample);
        ASSERT_EQ (read.zones.size(), 1u);
        EXPECT_EQ ((int) read.zones[0].loopMode, (int) mode) << text;
    }
}

TEST (StateFormat, TheReaderToleratesOddButHonestBlocks)
{
    // The tag in another case, markers with an empty piece, a current pattern out of
    // range, and a record for a slot that cannot exist.
    PatternSlots slots;
    slots[3] = std::make_unique<PatternSlot>();
    slots[3]->seq.tracks[0].steps[0].trig = 1;
    auto blob = encodePatternBlob (slots);
    // Rewrite the record's slot index to 200 and append a proper one for slot 5.
    std::memcpy (static_cast<char*> (blob.getData()) + 20, "\xC8\0\0\0", 4);
    PatternSlots five;
    five[5] = std::make_unique<PatternSlot>();
    five[5]->seq.tracks[1].length = 7;
    auto second = encodePatternBlob (five);
    // Copies only the record part of the second blob, which starts at byte 20, onto the end of the
    // first.
    blob.append (static_cast<const char*> (second.getData()) + 20, kPatternRecordBytes);
    const uint32_t two = 2;
    // The header word at byte 4, which a fresh save holds as 1 for a single record, becomes 2 to
    // match the two records now present.
    blob.copyFrom (&two, 4, 4);

    // Lower-case root tag; the reader is expected to accept it.
    auto root = std::make_unique<juce::XmlElement> ("tavi4000");
    auto* sample = root->createNewChildElement ("sample");
    // Empty pieces between commas and a trailing comma are dropped, so only 100 and 200 remain.
    sample->setAttribute ("sliceMarkers", "100,,200,");
    auto* patterns = root->createNewChildElement ("patterns");
    patterns->setAttribute ("current", 300);
    patterns->setAttribute ("base64:data", compressPatternBlob (blob).toBase64Encoding());

    TaviProcessor p;
    restore (p, wrap (*root));
    EXPECT_EQ (p.sampleData.sliceMarkers, (std::vector<int64_t> { 100, 200 }));
    // 300 is clamped to the last pattern, 127.
    EXPECT_EQ (p.currentPattern.load(), 127);
    EXPECT_NE (p.patternSlots[5], nullptr);
    EXPECT_EQ (p.patternSlots[5]->seq.tracks[1].length, 7);
    // Slot 3's only record was relabelled 200, so slot 3 stays empty.
    EXPECT_EQ (p.patternSlots[3], nullptr);
    EXPECT_NE (p.patternSlots[127], nullptr); // created from the live pattern

    patterns->setAttribute ("current", -5);
    restore (p, wrap (*root));
    // A negative current index clamps to 0.
    EXPECT_EQ (p.currentPattern.load(), 0);

    // Another root tag changes nothing at all.
    setRaw (p, pid::volume, -3.0f);
    // A root with another tag is ignored as a whole, even though its PARAM names a real parameter
    // id.
    juce::XmlElement other ("SOMETHING");
    other.createNewChildElement ("PARAM")->setAttribute ("id", "volume");
    restore (p, wrap (other));
    EXPECT_FLOAT_EQ (raw (p, pid::volume), -3.0f);
}

TEST (StateFormat, SliceAndZoneListsStopAtTheirCaps)
{
    // A 40 MB marker list once restored to 1.5 GB of strings; zones had no limit at all.
    juce::XmlElement sample ("sample");
    juce::String markers;
    for (int i = 0; i < 100000; ++i)
        markers << (i * 10) << ",";
    sample.setAttribute ("sliceMarkers", markers);
    for (int i = 0; i < kMaxZones + 10; ++i)
        sample.createNewChildElement ("zone")->setAttribute ("loNote", i % 128);

    const auto data = readSampleElement (&sample);
    ASSERT_EQ (data.sliceMarkers.size(), (size_t) kMaxSliceMarkers);
    // Expecting (kMaxSliceMarkers - 1) * 10 means the first kMaxSliceMarkers markers are kept and
    // the rest dropped.
    EXPECT_EQ (data.sliceMarkers.back(), (kMaxSliceMarkers - 1) * 10);
    ASSERT_EQ (data.zones.size(), (size_t) kMaxZones);
    // Likewise the zones kept are the first kMaxZones, not the last.
    EXPECT_EQ (data.zones.back().keyLow, (kMaxZones - 1) % 128);
}

TEST (StateFormat, HostileBlocksRestoreNoSlotsAndNeverInflateWithoutBound)
{
    // A small stream that inflates to far more than any real blob.
    juce::MemoryBlock huge (kMaxPatternBlobBytes + 1000000, true);
    const auto bomb = compressPatternBlob (huge);
    EXPECT_LT (bomb.getSize(), 200000u);
    juce::MemoryBlock out;
    // Inflation must fail both with 0 as the second argument and with a declared size just above
    // the limit.
    EXPECT_FALSE (inflatePatternBlob (bomb, 0, out));
    EXPECT_FALSE (inflatePatternBlob (bomb, (juce::int64) kMaxPatternBlobBytes + 1, out));

    PatternSlots slots;
    slots[0] = std::make_unique<PatternSlot>();
    // NaN, 1.0e30 and -1.0e30 are out of range, and the lock parameter index 9999 and lock count
    // 1000 are beyond any real value; none of these are rejected as a whole.
    slots[0]->kit[0][pid::fACutoff] = std::numeric_limits<float>::quiet_NaN();
    slots[0]->kit[1][pid::fACutoff] = 1.0e30f;
    slots[0]->seq.tracks[0].steps[0].setLock (pid::fARes, -1.0e30f);
    slots[0]->seq.tracks[0].steps[0].lockParam[1] = 9999;
    // The lock count of 1000 marks the slot as coming from this blob, since a default slot never
    // holds it.
    slots[0]->seq.tracks[0].steps[0].lockCount = 1000;

    struct Case
    {
        const char* name;
        std::unique_ptr<juce::XmlElement> root;
        bool slotsRestored;
    };
    std::vector<Case> cases;
    cases.push_back ({ "values out of range", stateWithPatterns (slots, 0), true });
    // A "raw" size four times the limit is refused before inflating, even though the data is a
    // real blob.
    cases.push_back ({ "raw says more than any real blob", stateWithPatterns (slots, 0, (juce::int64) kMaxPatternBlobBytes * 4), false });
    auto garbage = std::make_unique<juce::XmlElement> ("TAVI4000");
    garbage->createNewChildElement ("patterns")->setAttribute ("base64:data", "%%%not base64%%%");
    cases.push_back ({ "garbage data", std::move (garbage), false });
    auto bombRoot = std::make_unique<juce::XmlElement> ("TAVI4000");
    bombRoot->createNewChildElement ("patterns")->setAttribute ("base64:data", bomb.toBase64Encoding());
    cases.push_back ({ "zip bomb", std::move (bombRoot), false });

    for (auto& c : cases)
    {
        TaviProcessor p;
        restore (p, wrap (*c.root));
        // In every case slot 0 exists after restore; a refused blob still leaves a default pattern
        // there.
        ASSERT_NE (p.patternSlots[0], nullptr) << c.name;
        EXPECT_EQ (p.patternSlots[0]->seq.tracks[0].steps[0].lockCount == 1000, c.slotsRestored) << c.name;
        if (c.slotsRestored)
        {
            const auto range = p.parameters.getParameterRange (paramId (pid::fACutoff));
            // Restored kit values are sanitised: NaN falls back to the default and 1.0e30 clamps
            // to the range's end.
            EXPECT_EQ (p.patternSlots[0]->kit[0][pid::fACutoff], paramDefault (pid::fACutoff));
            EXPECT_EQ (p.patternSlots[0]->kit[1][pid::fACutoff], range.end);
            // The lock of -1.0e30 clamps to the parameter's range start.
            EXPECT_EQ (p.patternSlots[0]->seq.tracks[0].steps[0].lockValue[0], p.parameters.getParameterRange (paramId (pid::fARes)).start);
        }
    }
}

TEST (StateFormat, BlocksTheXmlParserCannotSurviveChangeNothing)
{
    // Found by fuzzing: the parser recurses once per level (a stack overflow at
    // depth 100000) and steps over a broken UTF-8 sequence past the text's end.
    const auto envelope = [] (const std::string& text) {
        // Builds the same envelope by hand: marker, text length including the terminator, text,
        // then a zero byte, so the text bypasses copyXmlToBinary.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size() + 1);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    // The PARAM sets volume to -9 before the nesting starts, so a restore that applied part of the
    // document would change volume.
    std::string deep = "<TAVI4000><PARAM id=\"volume\" value=\"-9\"/>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    TaviProcessor p;
    setRaw (p, pid::volume, -3.0f);
    for (const auto& text : { deep, std::string ("<TAVI4000><PARAM id=\"volume\" value=\"-9\"/></\xF0>") })
    {
        restore (p, envelope (text));
        // Volume must stay at -3 after both texts, so neither document is applied at all.
        EXPECT_FLOAT_EQ (raw (p, pid::volume), -3.0f);
    }
}

TEST (StateFormat, OldSequencesAndKitsAreConverted)
{
    // Version 1: 64 steps of 304 bytes per track, length from the old "seqLength".
    juce::MemoryBlock v1 (8 + 155648, true);
    auto* bytes = static_cast<char*> (v1.getData());
    // Version 1 header: version number then payload size; 155648 is eight tracks of 64 steps × 304
    // bytes = 19456 bytes each.
    const int32_t header[] = { 1, 155648 };
    std::memcpy (bytes, header, 8);
    for (int t = 0; t < kNumTracks; ++t)
    {
        // Track t starts at 8 + t * 19456, and step 5 is 5 * 304 bytes into it.
        char* step = bytes + 8 + t * 19456 + 5 * 304; // step 5
        step[0] = 1;                                  // trig
        step[2] = (char) (40 + t);                    // first note
        step[7] = 1;                                  // accent: version 1 had none
        const float length = 2.5f;
        const int32_t locks = 1;
        const int16_t param = pid::fACutoff;
        const float value = 321.0f;
        std::memcpy (step + 8, &length, 4);
        std::memcpy (step + 12, &locks, 4);
        std::memcpy (step + 16, &param, 2);
        // The first lock value sits at byte 112 of the step image, apart from the lock parameter
        // at byte 16.
        std::memcpy (step + 112, &value, 4);
    }

    juce::XmlElement root ("TAVI4000");
    auto* lengthParam = root.createNewChildElement ("PARAM");
    lengthParam->setAttribute ("id", "seqLength");
    lengthParam->setAttribute ("value", 2);
    root.createNewChildElement ("seq")->setAttribute ("base64:data", v1.toBase64Encoding());

    TaviProcessor p;
    restore (p, wrap (root));
    ASSERT_NE (p.patternSlots[0], nullptr);
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& track = p.patternSlots[0]->seq.tracks[t];
        // The old seqLength value of 2 is expected to become a length of 48 on every track.
        EXPECT_EQ (track.length, 48);
        EXPECT_EQ (track.scale, 1);
        const auto& step = track.steps[5];
        EXPECT_EQ (step.trig, 1);
        EXPECT_EQ (step.notes[0], 40 + t);
        EXPECT_EQ (step.accent, 0);
        // Fields that version 1 lacked take defaults: scale 1, chance 100.
        EXPECT_EQ (step.chance, 100);
        EXPECT_FLOAT_EQ (step.length, 2.5f);
        ASSERT_EQ (step.lockCount, 1);
        EXPECT_EQ (step.lockParam[0], pid::fACutoff);
        EXPECT_FLOAT_EQ (step.lockValue[0], 321.0f);
        // Version 1 had only 64 steps, so step 64 and beyond stay empty.
        EXPECT_TRUE (track.steps[64].isEmpty());
    }

    // The other versions, by the bytes each one moved.
    struct Case
    {
        int version;
        size_t payload, stride, stepBytes, lengthAt;
    };
    // Each stride is 64 steps plus a 12-byte trailer: 64 × 304 + 12 = 19468, 64 × 308 + 12 =
    // 19724, 64 × 312 + 12 = 19980, and each payload is eight strides.
    for (const auto& c : { Case { 2, 155744, 19468, 304, 8 }, Case { 3, 157792, 19724, 308, 12 }, Case { 4, 159840, 19980, 312, 16 } })
    {
        juce::MemoryBlock data (8 + c.payload, true);
        auto* d = static_cast<char*> (data.getData());
        const int32_t h[] = { c.version, (int32_t) c.payload };
        std::memcpy (d, h, 8);
        char* step = d + 8 + 2 * c.stride + 63 * c.stepBytes; // track 2, step 63
        step[0] = 1;
        step[8] = 1; // slide from version 3 on; part of the length before
        const float length = 3.0f;
        std::memcpy (step + c.lengthAt, &length, 4);
        const int32_t trailer[] = { 12, 2 };
        // The trailer after track 2's 64 steps holds length 12 and scale 2.
        std::memcpy (d + 8 + 2 * c.stride + 64 * c.stepBytes, trailer, 8);

        SeqData seq;
        ASSERT_TRUE (convertLegacySequence (data, 0, 1, seq)) << c.version;
        const auto& s = seq.tracks[2].steps[63];
        EXPECT_EQ (s.trig, 1) << c.version;
        EXPECT_EQ (s.slide, c.version >= 3 ? 1 : 0) << c.version;
        EXPECT_FLOAT_EQ (s.length, 3.0f) << c.version;
        EXPECT_EQ (seq.tracks[2].length, 12) << c.version;
        EXPECT_EQ (seq.tracks[2].scale, 2) << c.version;

        // One byte short of the expected payload must make conversion fail.
        data.setSize (data.getSize() - 1);
        EXPECT_FALSE (convertLegacySequence (data, 0, 1, seq)) << c.version;
    }

    // A kit of 100 values per track: the rest stay 0, except the armed row's sound.
    juce::MemoryBlock kitData (12 + 32 * 100, true);
    // Header: version 1, 8 tracks, 100 values per track.
    const int32_t kitHeader[] = { 1, 8, 100 };
    std::memcpy (kitData.getData(), kitHeader, 12);
    // Index 3 skips the 12-byte header as three floats; track 4's row then starts 400 floats
    // later, and + 7 picks value 7.
    static_cast<float*> (kitData.getData())[3 + 100 * 4 + 7] = 0.5f; // track 4, value 7
    juce::XmlElement kitRoot ("TAVI4000");
    kitRoot.createNewChildElement ("kit")->setAttribute ("base64:data", kitData.toBase64Encoding());
    TaviProcessor q;
    restore (q, wrap (kitRoot));
    EXPECT_FLOAT_EQ (q.kit[4][7], 0.5f);
    EXPECT_EQ (q.kit[4][150], 0.0f);
    // Values beyond the 100 stored stay 0, even where the parameter has a default.
    EXPECT_EQ (q.kit[4][pid::glideTime], 0.0f);
    EXPECT_EQ (q.kit[0][pid::fACutoff], raw (q, pid::fACutoff)); // the armed track's row
}

// Versions 4 and 5 of the old single sequence keep their step images whole; their locks
// take the same limits as the locks of stored patterns.
TEST (StateFormat, OldSequencesTakeTheLimitsOfStoredPatterns)
{
    Step step;
    step.trig = 1;
    step.notes[0] = 60;
    step.setLock (pid::fACutoff, 1.0e9f);
    step.setLock (pid::fARes, std::numeric_limits<float>::quiet_NaN());
    step.setLock (pid::glideTime, 250.0f);
    step.setLock (pid::fAEnv, -1.0e6f);

    for (const int version : { 4, 5 })
    {
        SCOPED_TRACE (version);
        juce::MemoryBlock data;
        if (version == 5)
        {
            // Version 5 data is the current SeqData image copied whole after the 8-byte header.
            SeqData seq;
            seq.tracks[1].steps[3] = step;
            data.setSize (8 + sizeof (SeqData), true);
            std::memcpy (static_cast<char*> (data.getData()) + 8, &seq, sizeof (SeqData));
        }
        else
        {
            // 64 steps of 312 bytes and a trailer (length, scale, on) per track.
            data.setSize (8 + 159840, true);
            // Track 1 starts one 19980-byte stride after the header; step 3 is 3 * 312 bytes into
            // it.
            char* track = static_cast<char*> (data.getData()) + 8 + 19980;
            std::memcpy (track + 3 * 312, &step, sizeof (Step));
            const int32_t trailer[] = { 16, 1, 1 };
            std::memcpy (track + 64 * 312, trailer, sizeof (trailer));
        }
        // The header is written after the payload so its size field matches whichever layout was
        // built.
        const int32_t header[] = { version, (int32_t) (data.getSize() - 8) };
        std::memcpy (data.getData(), header, 8);

        juce::XmlElement root ("TAVI4000");
        root.createNewChildElement ("seq")->setAttribute ("base64:data", data.toBase64Encoding());
        TaviProcessor p;
        restore (p, wrap (root));

        ASSERT_NE (p.patternSlots[0], nullptr);
        const auto& restored = p.patternSlots[0]->seq.tracks[1].steps[3];
        ASSERT_EQ (restored.lockCount, 4);
        // 1.0e9 clamps to 20000, NaN falls back to the default, 250 is kept, and -1.0e6 clamps to
        // -100.
        EXPECT_EQ (restored.lockValue[0], 20000.0f);
        EXPECT_EQ (restored.lockValue[1], paramDefault (pid::fARes));
        EXPECT_EQ (restored.lockValue[2], 250.0f);
        EXPECT_EQ (restored.lockValue[3], -100.0f);
        const juce::SpinLock::ScopedLockType lock (p.seqLock);
        // The restored slot also becomes the live sequence, read under seqLock.
        EXPECT_EQ (std::memcmp (&p.liveSeq.tracks[1].steps[3], &restored, sizeof (Step)), 0);
    }
}

#if JUCE_LINUX || JUCE_MAC
// Opening a FIFO to read waits for a writer: a project naming one as a sample must
// still open at once, with the zone there and its sample unreadable.
TEST (StateFormat, AZoneNamingAFifoRestoresAtOnceAndIsListedAsUnreadable)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-fifo-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ASSERT_TRUE (dir.createDirectory());
    {
        const test::FifoFile fifo (dir.getChildFile ("loop.wav"));
        ASSERT_TRUE (fifo.created);

        TaviProcessor a;
        SampleZone zone;
        zone.path = fifo.file.getFullPathName().toStdString();
        zone.name = "loop";
        a.sampleData.zones = { zone };
        const auto state = saveState (a);

        TaviProcessor b;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        restore (b, state);
        // Restore must return within a second, so it cannot be opening the FIFO and waiting for a
        // writer.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);

        const auto zones = ProcessorTestAccess::sampleEngine (b).activeZones();
        ASSERT_EQ (zones.size(), 1u);
        EXPECT_EQ (zones[0].name, "loop");
        // The zone still gets a sample object, marked not ready and carrying an error naming the
        // file.
        ASSERT_NE (zones[0].sample, nullptr);
        EXPECT_FALSE (zones[0].sample->ready);
        EXPECT_EQ (zones[0].sample->error, "Could not read loop.wav (not a regular file).");
    }
    dir.deleteRecursively();
}
#endif
