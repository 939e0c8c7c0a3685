/*
 * Checks the parameter table's free functions and the JUCE parameter layout built from it. Table
 * tests call paramId, paramName, paramIndex, paramDefault, the block-index helpers and the lookup
 * tables directly. Layout tests build a TreeHost, whose AudioProcessorValueTreeState is
 * constructed from createParameterLayout, and read the parameters back through the tree: their
 * host order, kinds, ranges, skews, defaults and text conversions. One test calls formatValue on
 * its own to pin how off-grid values print. Each layout test makes its own host, so no state is
 * shared between tests.
 */
#include "params/ParamTable.h"
#include "params/ParamText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

// The tables below are laid out by hand, one case to a line.
// clang-format off

using namespace tavi;

namespace
{

// Just enough of a processor to own a parameter tree built from the real layout.
struct TreeHost : juce::AudioProcessor
{
    // The tree is built in the initialiser list with this processor as owner and no undo manager.
    // Constructing it registers every parameter from the layout with the processor, which is why
    // getParameters in the layout tests sees them straight after construction.
    TreeHost() : tree (*this, nullptr, "PARAMS", createParameterLayout()) {}

    using juce::AudioProcessor::processBlock;

    // These overrides fill in AudioProcessor's pure virtual interface with fixed answers; none of
    // the tests process audio or save state, so they do nothing.
    const juce::String getName() const override { return "TreeHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Looks a parameter up by its string id and records a test failure naming the id when the tree
    // has none.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = tree.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Reads the atomic value the tree keeps for the parameter, which is in the parameter's own
    // units such as Hz or dB, not the normalised 0 to 1 host value.
    float raw (const char* id) { return tree.getRawParameterValue (id)->load(); }

    // Maps a value in parameter units to 0 to 1 through the parameter's range, then asks the
    // parameter to print it; the 1024 limit is large enough that no text here is cut. For a choice
    // such as osc1Wave with 8 items, item 7 maps to 1.0 and prints as that item's name.
    juce::String textFor (const char* id, float rawValue)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (rawValue), 1024);
    }

    // The inverse of textFor: the parameter parses the text to a normalised value, which the range
    // maps back to units. Because the value passes through the range, text past either end comes
    // back clamped, as with "30 dB" for volume reading back as 24.
    float rawFromText (const char* id, const juce::String& text)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }

    // Must be built in TreeHost's initialiser list, since its constructor needs the processor it
    // registers with.
    juce::AudioProcessorValueTreeState tree;
};

} // namespace

// Index order within [0, kNumParams) is what every other lookup is checked against: each id must
// be non-empty and map back to its own index, and each display name must be distinct.
TEST (ParamTable, IdsAndNamesAreUniqueAndLookUpToTheirIndex)
{
    std::set<std::string> names;

    for (int i = 0; i < kNumParams; ++i)
    {
        EXPECT_STRNE (paramId (i), "") << i;
        EXPECT_EQ (paramIndex (paramId (i)), i) << paramId (i); // a duplicate would find the first copy
        // insert sets second to false when the name is already in the set, so a repeated display
        // name fails here.
        EXPECT_TRUE (names.insert (paramName (i)).second) << paramName (i);
    }

    // Indices just outside the table on either side give an empty id or name rather than a
    // neighbour's entry; lookup by id is exact and case-sensitive, so an unknown or differently
    // cased id returns -1.
    EXPECT_STREQ (paramId (-1), "");
    EXPECT_STREQ (paramId (kNumParams), "");
    EXPECT_STREQ (paramName (kNumParams), "");
    EXPECT_EQ (paramIndex ("osc5On"), -1);
    EXPECT_EQ (paramIndex (""), -1);
    EXPECT_EQ (paramIndex ("OSC1ON"), -1);
}

TEST (ParamTable, SpotChecksAcrossEveryFamily)
{
    struct Row { int index; const char* id; const char* name; };
    // Rows sample each family of the table. They also pin the uneven oscillator blocks: osc 1 runs
    // 0 to 9 and osc 3 runs 21 to 30 with ten entries each, while osc 2 runs 10 to 20 and osc 4
    // runs 31 to 41 with eleven, the extra one being sync.
    const Row rows[] = {
        { 0, "osc1On", "Osc 1 on" },          { 9, "osc1Ratio", "Osc 1 ratio" },
        { 10, "osc2On", "Osc 2 on" },         { 18, "osc2FmSrc", "Osc 2 FM source" },
        { 20, "osc2Sync", "Osc 2 sync" },     { 21, "osc3On", "Osc 3 on" },
        { 27, "osc3Pan", "Osc 3 pan" },       { 30, "osc3Ratio", "Osc 3 ratio" },
        { 31, "osc4On", "Osc 4 on" },         { 38, "osc4Fm", "Osc 4 FM" },
        { 41, "osc4Sync", "Osc 4 sync" },     { 43, "subOct", "Sub octave" },
        { 52, "oscReset", "Osc reset on key" }, { 56, "fAEnv", "Filter A env amount" },
        { 64, "fBKey", "Filter B key track" }, { 67, "blend", "Blend A-B" },
        { 68, "blendMode", "Filter routing" }, { 72, "envFR", "Env filter release" },
        { 77, "envMA", "Env 3 attack" },      { 82, "velFilter", "Velocity to filter env" },
        { 85, "bendRange", "Bend range" },    { 89, "lfo1Div", "LFO 1 division" },
        { 97, "lfo2Dest", "LFO 2 destination" }, { 98, "mod1Src", "Mod 1 source" },
        { 118, "mod7Amt", "Mod 7 amount" },   { 132, "mod12Dst", "Mod 12 destination" },
        { 133, "mod12Amt", "Mod 12 amount" }, { 135, "spread", "Stereo spread" },
        { 137, "chorusMode", "Chorus" },      { 139, "eqHpf", "EQ rumble cut" },
        { 144, "eqMidQ", "EQ mid Q" },        { 149, "spacePreset", "Space room" },
        { 155, "spaceEarly", "Space early reflections" }, { 163, "spaceVintage", "Space vintage converter" },
        { 170, "delayPingPong", "Delay ping-pong" }, { 173, "fxWet", "Wet balance" },
        { 181, "seqKeyFollow", "Sequencer follows keys" }, { 184, "morphTime", "Preset morph time" },
        { 190, "sampleBandwidth", "Sample bandwidth" }, { 191, "osc1KeyLo", "Osc 1 key low" },
        { 198, "osc2FadeOut", "Osc 2 fade out" }, { 200, "osc3KeyHi", "Osc 3 key high" },
        { 205, "osc4FadeIn", "Osc 4 fade in" }, { 207, "glideTime", "Glide time" },
    };

    for (const auto& r : rows)
    {
        // The index goes into the failure message so a shifted row is easy to locate.
        EXPECT_STREQ (paramId (r.index), r.id) << r.index;
        EXPECT_STREQ (paramName (r.index), r.name) << r.index;
    }
}

TEST (ParamTable, NamedIndicesMatchTheirIds)
{
    struct Row { int index; const char* id; };
// Stringises the enumerator name, so each row pairs pid::x with the text "x"; a pid constant that
// points at any other slot of the table fails the comparison below.
#define PID(name) Row { pid::name, #name }
    const Row rows[] = {
        PID (subOn), PID (subOct), PID (subWave), PID (subLevel), PID (subPan), PID (h1On), PID (h1Level),
        PID (noiseOn), PID (noiseLevel), PID (noisePan), PID (oscReset),
        PID (fAMode), PID (fACutoff), PID (fARes), PID (fAEnv), PID (fAKey), PID (fALevel), PID (fADrive),
        PID (fBMode), PID (fBCutoff), PID (fBRes), PID (fBEnv), PID (fBKey), PID (fBLevel), PID (fBDrive),
        PID (blend), PID (blendMode),
        PID (envFA), PID (envFD), PID (envFS), PID (envFR), PID (envAA), PID (envAD), PID (envAS), PID (envAR),
        PID (envMA), PID (envMD), PID (envMS), PID (envMR),
        PID (velAmp), PID (velFilter), PID (atFilter), PID (atVibrato), PID (bendRange),
        PID (lfo1Wave), PID (lfo1Rate), PID (lfo1Sync), PID (lfo1Div), PID (lfo1Depth), PID (lfo1Delay), PID (lfo1Dest),
        PID (lfo2Rate), PID (lfo2Sync), PID (lfo2Div), PID (lfo2Depth), PID (lfo2Dest),
        PID (mod1Src), PID (pan), PID (spread), PID (analogue),
        PID (chorusMode), PID (eqOn), PID (eqHpf), PID (eqLowGain), PID (eqLowFreq), PID (eqMidGain), PID (eqMidFreq),
        PID (eqMidQ), PID (eqHighGain), PID (eqHighFreq), PID (eqDrive),
        PID (spaceOn), PID (spacePreset), PID (spaceDecay), PID (spacePreDelay), PID (spaceSize), PID (spaceCharacter),
        PID (spaceLevel), PID (spaceEarly), PID (spaceModDepth), PID (spaceModRate), PID (spaceDetune), PID (spaceLink),
        PID (spaceLowCut), PID (spaceRtLow), PID (spaceRtHigh), PID (spaceVintage),
        PID (delayMode), PID (delayTime1), PID (delayTime2), PID (delaySync), PID (delayFeedback1), PID (delayFeedback2),
        PID (delayPingPong), PID (delayMix), PID (fxRouting), PID (fxWet), PID (delayTone), PID (delayDiv1), PID (delayDiv2),
        PID (seqOn), PID (seqSwing), PID (seqGate), PID (seqTrack), PID (seqKeyFollow), PID (volume), PID (accuracy),
        PID (morphTime), PID (sampleOn), PID (sampleLevel), PID (samplePan), PID (sampleKeyTrack), PID (sampleStart),
        PID (sampleBandwidth), PID (osc1KeyLo), PID (glideTime),
    };
#undef PID

    for (const auto& r : rows)
        EXPECT_STREQ (paramId (r.index), r.id);
}

TEST (ParamTable, BlockHelpersAddressTheRightParameters)
{
    // Field order here must match the order inside each oscillator block and zone block, since f
    // is passed straight to the helpers as the field position.
    const char* oscFields[] = { "On", "Wave", "Oct", "Detune", "Shape", "Level", "Pan", "Fm", "FmSrc", "Ratio", "Sync" };
    const char* zoneFields[] = { "KeyLo", "KeyHi", "FadeIn", "FadeOut" };

    for (int osc = 0; osc < 4; ++osc)
    {
        const auto prefix = "osc" + juce::String (osc + 1);
        // Zero-based oscillators 1 and 3 (osc 2 and osc 4) carry the trailing "Sync" field and so
        // have 11 fields; the other two stop at "Ratio" after 10.
        const int numFields = (osc == 1 || osc == 3) ? 11 : 10;

        for (int f = 0; f < numFields; ++f)
            EXPECT_EQ (juce::String (paramId (oscParam (osc, f))), prefix + oscFields[f]);

        for (int f = 0; f < 4; ++f)
            EXPECT_EQ (juce::String (paramId (oscZoneParam (osc, f))), prefix + zoneFields[f]);
    }

    // Each mod slot is a source, destination and amount triple. With mod1Src at 98 and three ids
    // per slot, slot s starts at 98 + 3s, so mod7Amt lands at 118 and mod12Amt at 133, as the spot
    // checks show.
    for (int slot = 0; slot < kNumModSlots; ++slot)
    {
        const auto prefix = "mod" + juce::String (slot + 1);
        EXPECT_EQ (juce::String (paramId (modSrcParam (slot))), prefix + "Src");
        EXPECT_EQ (juce::String (paramId (modDstParam (slot))), prefix + "Dst");
        EXPECT_EQ (juce::String (paramId (modAmtParam (slot))), prefix + "Amt");
    }
}

TEST (ParamTable, TrackAndInstrumentParametersSplitAt137And184)
{
    // Indices 137 (chorusMode) through 184 (morphTime) are the parameters that are not track
    // parameters: 48 of the 208 entries the layout test counts, leaving 160. Indices outside the
    // table count as neither.
    int trackCount = 0;

    for (int i = 0; i < kNumParams; ++i)
        trackCount += isTrackParam (i) ? 1 : 0;

    EXPECT_EQ (trackCount, 160);
    EXPECT_TRUE (isTrackParam (pid::analogue));
    EXPECT_FALSE (isTrackParam (pid::chorusMode));
    EXPECT_FALSE (isTrackParam (pid::morphTime));
    EXPECT_TRUE (isTrackParam (pid::sampleOn));
    EXPECT_TRUE (isTrackParam (pid::glideTime));
    EXPECT_FALSE (isTrackParam (-1));
    EXPECT_FALSE (isTrackParam (kNumParams));
}

TEST (ParamLayout, HostSeesParametersInTheFixedOrderWithVersionHintOne)
{
    // Host order differs from index order. Each pair is an inclusive run of table indices,
    // appended in this sequence; for example 134 to 137 come after 177 to 181, and glideTime at
    // 207 sits before 182 to 184. The runs add up to 208 positions.
    const std::pair<int, int> runs[] = {
        { 0, 41 }, { 42, 52 }, { 53, 59 }, { 60, 66 }, { 67, 68 }, { 69, 80 }, { 81, 97 }, { 98, 133 },
        { 138, 176 }, { 177, 181 }, { 134, 137 }, { 207, 207 }, { 182, 184 }, { 185, 190 }, { 191, 206 },
    };
    std::vector<int> expected;

    for (const auto& [first, last] : runs)
        for (int i = first; i <= last; ++i)
            expected.push_back (i);

    TreeHost host;
    const auto& params = host.getParameters();
    // Both counts are asserted first because ASSERT ends the test, so the loop below never indexes
    // past either list.
    ASSERT_EQ (params.size(), kNumParams);
    ASSERT_EQ ((int) expected.size(), kNumParams);

    for (int k = 0; k < kNumParams; ++k)
    {
        // The cast gives access to paramID, which the base parameter class does not carry.
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[k]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, juce::String (paramId (expected[(size_t) k]))) << "position " << k;
        EXPECT_EQ (p->getName (100), juce::String (paramName (expected[(size_t) k])));
        // Every parameter is expected to carry version hint 1.
        EXPECT_EQ (p->getVersionHint(), 1);
    }
}

TEST (ParamLayout, KindsAndChoiceItems)
{
    TreeHost host;

    // Switches must be AudioParameterBool; the cast yields null for any other kind.
    for (auto* id : { "osc1On", "osc2Sync", "subOn", "lfo2Sync", "eqOn", "spaceVintage", "delaySync", "seqKeyFollow", "sampleKeyTrack" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&host.param (id)), nullptr) << id;

    // Continuous controls, including zone keys, fades and mod amounts, must be
    // AudioParameterFloat.
    for (auto* id : { "osc1Detune", "fACutoff", "osc1KeyLo", "osc4FadeOut", "morphTime", "glideTime", "mod12Amt" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&host.param (id)), nullptr) << id;

    // Each row names a choice parameter, its item count, one item position and the name expected
    // at that position.
    struct Row { const char* id; int numItems; int item; const char* name; };
    const Row rows[] = {
        { "osc1Wave", 8, 7, "Digi" },           { "osc3Oct", 4, 0, "32'" },
        { "osc2FmSrc", 7, 6, "Noise" },         { "osc4Ratio", 16, 12, "1/2" },
        { "osc1Ratio", 16, 15, "7/2" },         { "subOct", 2, 1, "-2" },
        { "subWave", 2, 1, "Sine" },            { "fBMode", 4, 3, "HP 12" },
        { "blendMode", 2, 1, "Serial" },        { "bendRange", 3, 2, "+/-48" },
        { "lfo1Wave", 4, 3, "S&H" },            { "lfo1Div", 10, 9, "16" },
        { "lfo2Div", 10, 0, "1/32" },           { "lfo1Dest", 4, 3, "VCA" },
        { "lfo2Dest", 2, 1, "VCF" },            { "mod1Src", 11, 10, "Env 3" },
        { "mod12Src", 11, 6, "Aftertouch" },    { "mod5Dst", 48, 18, "Blend A-B" },
        { "mod1Dst", 48, 47, "EQ drive" },      { "chorusMode", 4, 3, "III" },
        { "spacePreset", 4, 3, "Luxe" },        { "delayMode", 3, 2, "Stereo" },
        { "fxRouting", 3, 2, "Space to delay" }, { "delayDiv1", 5, 4, "1/2" },
        { "seqTrack", 8, 7, "8" },              { "accuracy", 3, 2, "Divine" },
    };

    for (const auto& r : rows)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&host.param (r.id));
        ASSERT_NE (choice, nullptr) << r.id;
        // Item count and item text are read straight from the choice list before the printed form
        // is checked.
        EXPECT_EQ (choice->choices.size(), r.numItems) << r.id;
        EXPECT_EQ (choice->choices[r.item], juce::String (r.name)) << r.id;
        EXPECT_EQ (host.textFor (r.id, (float) r.item), juce::String (r.name)) << r.id; // framework text is the item name
    }
}

TEST (ParamLayout, RangesAndSkews)
{
    TreeHost host;

    struct Row { const char* id; float start, end, interval; };
    // Ranges are in parameter units and interval is the step the range snaps to, so fACutoff moves
    // in 0.01 Hz steps and delayTime1 in whole milliseconds.
    const Row ranges[] = {
        { "osc2Detune", -100.0f, 100.0f, 0.1f }, { "osc1Level", -60.0f, 0.0f, 0.1f },
        { "osc3Pan", -100.0f, 100.0f, 1.0f },    { "fACutoff", 20.0f, 20000.0f, 0.01f },
        { "fBDrive", 0.0f, 24.0f, 0.1f },        { "envAR", 0.001f, 10.0f, 0.001f },
        { "lfo2Rate", 0.01f, 20.0f, 0.001f },    { "lfo1Delay", 0.0f, 5.0f, 0.01f },
        { "eqHpf", 0.0f, 300.0f, 1.0f },         { "eqLowGain", -15.0f, 15.0f, 0.1f },
        { "eqMidQ", 0.3f, 4.0f, 0.01f },         { "eqDrive", 0.0f, 12.0f, 0.1f },
        { "spacePreDelay", 0.0f, 255.0f, 1.0f }, { "spaceModRate", 0.05f, 0.6f, 0.01f },
        { "spaceDetune", -1.5f, 1.5f, 0.1f },    { "spaceLink", 0.0f, 70.0f, 1.0f },
        { "spaceLowCut", 30.0f, 200.0f, 1.0f },  { "spaceRtLow", 0.5f, 2.0f, 0.01f },
        { "spaceRtHigh", 0.25f, 1.0f, 0.01f },   { "delayTime1", 0.0f, 999.0f, 1.0f },
        { "delayTime2", 0.0f, 499.0f, 1.0f },    { "delayFeedback2", 0.0f, 95.0f, 1.0f },
        { "seqSwing", 50.0f, 75.0f, 1.0f },      { "seqGate", 5.0f, 100.0f, 1.0f },
        { "volume", -60.0f, 24.0f, 0.1f },       { "morphTime", 0.0f, 30.0f, 0.01f },
        { "sampleBandwidth", 3.0f, 19.2f, 0.01f }, { "osc4KeyHi", 0.0f, 127.0f, 1.0f },
        { "osc2FadeIn", 0.0f, 36.0f, 1.0f },     { "glideTime", 0.0f, 500.0f, 1.0f },
    };

    for (const auto& r : ranges)
    {
        const auto& range = host.param (r.id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, r.start) << r.id;
        EXPECT_FLOAT_EQ (range.end, r.end) << r.id;
        EXPECT_FLOAT_EQ (range.interval, r.interval) << r.id;
    }

    // Skewed controls put their stated centre at half travel; everything else is linear.
    struct Centre { const char* id; float centre; };
    // Each listed value must map to 0.5 through its range; for fACutoff that puts 1000 Hz at half
    // travel within 20 to 20000 Hz.
    const Centre centres[] = {
        { "fACutoff", 1000.0f }, { "fBCutoff", 1000.0f }, { "envFA", 0.3f }, { "envFD", 0.3f }, { "envFR", 0.3f },
        { "envAA", 0.3f }, { "envAD", 0.3f }, { "envAR", 0.3f }, { "envMA", 0.3f }, { "envMD", 0.3f },
        { "envMR", 0.3f }, { "lfo1Rate", 1.0f }, { "lfo2Rate", 1.0f }, { "eqLowFreq", 200.0f },
        { "eqMidFreq", 2000.0f }, { "eqHighFreq", 7000.0f }, { "morphTime", 3.0f },
    };
    std::set<juce::String> skewed;

    for (const auto& c : centres)
    {
        EXPECT_NEAR (host.param (c.id).convertTo0to1 (c.centre), 0.5f, 1.0e-4f) << c.id;
        skewed.insert (c.id);
    }

    // Every parameter not named above must keep skew exactly 1, so a stray skew on any other
    // control fails here.
    for (int i = 0; i < kNumParams; ++i)
    {
        if (skewed.count (paramId (i)) == 0)
        {
            EXPECT_EQ (host.param (paramId (i)).getNormalisableRange().skew, 1.0f) << paramId (i);
        }
    }
}

TEST (ParamLayout, FreshTreeHoldsTheTableDefaults)
{
    TreeHost host;

    // The tolerance grows with the size of the default: 1e-5 for values up to 1, but 0.018 for
    // fACutoff's 1800.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NEAR (host.raw (paramId (i)), paramDefault (i), 1.0e-5f * std::max (1.0f, std::abs (paramDefault (i))))
            << paramId (i); // off-grid or out-of-range defaults would move here

    struct Row { const char* id; float value; };
    // These rows pin a sample of defaults to literal numbers and check them both in the live tree
    // and in the table, so a change to either one shows.
    const Row rows[] = {
        { "osc1On", 1 }, { "osc2On", 1 }, { "osc3On", 0 }, { "osc4On", 0 },
        { "osc1Detune", 0 }, { "osc2Detune", 3 }, { "osc3Detune", 0 }, { "osc4Detune", -3 },
        { "osc1Oct", 1 }, { "osc1Shape", 50 }, { "osc2Sync", 0 },
        { "fAMode", 0 }, { "fACutoff", 1800 }, { "fARes", 20 }, { "fAEnv", 40 },
        { "fBMode", 1 }, { "fBCutoff", 640 }, { "fBRes", 20 }, { "fBEnv", 40 },
        { "envFA", 0.012f }, { "envFD", 0.34f }, { "envFS", 60 }, { "envFR", 0.8f },
        { "envAA", 0.012f }, { "envAD", 0.34f }, { "envAS", 60 }, { "envAR", 0.8f },
        { "envMA", 0.5f }, { "envMD", 1.0f }, { "envMS", 0 }, { "envMR", 0.5f },
        { "osc1KeyLo", 0 }, { "osc1KeyHi", 127 }, { "osc1FadeIn", 0 }, { "osc1FadeOut", 0 },
        { "osc4KeyLo", 0 }, { "osc4KeyHi", 127 }, { "osc4FadeIn", 0 }, { "osc4FadeOut", 0 },
        { "subLevel", -6 }, { "h1Level", -12 }, { "noiseLevel", -24 }, { "oscReset", 1 },
        { "lfo1Wave", 1 }, { "lfo1Rate", 2.4f }, { "lfo1Div", 3 }, { "lfo1Dest", 2 }, { "lfo2Rate", 5 }, { "lfo2Div", 1 },
        { "velAmp", 80 }, { "velFilter", 35 }, { "atFilter", 30 }, { "atVibrato", 20 },
        { "eqLowFreq", 300 }, { "eqMidFreq", 4000 }, { "eqMidQ", 1.2f }, { "eqHighFreq", 10000 },
        { "spacePreset", 3 }, { "spaceDecay", 58 }, { "spacePreDelay", 18 }, { "spaceModRate", 0.1f },
        { "spaceRtLow", 1.15f }, { "spaceRtHigh", 0.5f }, { "spaceLevel", 100 },
        { "delayTime1", 375 }, { "delayTime2", 250 }, { "delaySync", 1 }, { "delayMix", 100 }, { "fxWet", 20 },
        { "delayTone", 55 }, { "delayDiv1", 3 }, { "delayDiv2", 2 },
        { "seqGate", 80 }, { "seqKeyFollow", 1 }, { "volume", -12 }, { "accuracy", 1 }, { "morphTime", 0 },
        { "sampleKeyTrack", 1 }, { "sampleBandwidth", 19.2f }, { "glideTime", 60 },
    };

    for (const auto& r : rows)
    {
        EXPECT_NEAR (host.raw (r.id), r.value, 1.0e-4f) << r.id;
        EXPECT_NEAR (paramDefault (paramIndex (r.id)), r.value, 1.0e-6f) << r.id;
    }

    // The tree's current value prints through the same text forms: 1800 Hz is at or above 1000 and
    // shows in kHz with two decimals, while a choice prints its item name, item 3 of spacePreset
    // being "Luxe".
    EXPECT_EQ (host.param ("fACutoff").getCurrentValueAsText(), "1.80 kHz");
    EXPECT_EQ (host.param ("osc2Detune").getCurrentValueAsText(), "+3.0 ct");
    EXPECT_EQ (host.param ("envMD").getCurrentValueAsText(), "1.00 s");
    EXPECT_EQ (host.param ("volume").getCurrentValueAsText(), "-12.0 dB");
    EXPECT_EQ (host.param ("spacePreset").getCurrentValueAsText(), "Luxe");
    EXPECT_EQ (host.param ("accuracy").getCurrentValueAsText(), "Great");
}

TEST (ParamLayout, ValuesPrintInTheirTextForms)
{
    TreeHost host;

    struct Row { const char* id; float value; const char* text; };
    // Rows pin each unit family: dB and cents keep one decimal, signed percentages always carry a
    // sign, frequencies switch to kHz at 1000 Hz, times switch from ms to s at 1 s, pan prints L,
    // C or R with a magnitude, blend prints bare A and B at its ends, eqHpf below 20 Hz and zero
    // fades or morph times print "off", and keys use note names.
    const Row rows[] = {
        { "osc1Level", -6.0f, "-6.0 dB" },   { "volume", 24.0f, "24.0 dB" },    { "fADrive", 0.0f, "0.0 dB" },
        { "osc1Shape", 50.0f, "50 %" },      { "spaceLink", 70.0f, "70 %" },
        { "fAEnv", 40.0f, "+40 %" },         { "fBEnv", -20.0f, "-20 %" },      { "mod3Amt", 0.0f, "+0 %" },
        { "fACutoff", 1800.0f, "1.80 kHz" }, { "fBCutoff", 640.0f, "640 Hz" },  { "fACutoff", 999.0f, "999 Hz" },
        { "fACutoff", 1000.0f, "1.00 kHz" }, { "fACutoff", 20000.0f, "20.00 kHz" }, { "spaceLowCut", 60.0f, "60 Hz" },
        { "envFA", 0.012f, "12 ms" },        { "envFD", 2.5f, "2.50 s" },       { "envFR", 0.999f, "999 ms" },
        { "envAR", 1.0f, "1.00 s" },         { "lfo1Delay", 0.0f, "0 ms" },     { "envMD", 10.0f, "10.00 s" },
        { "osc1Pan", -30.0f, "L 30" },       { "osc1Pan", 0.0f, "C" },          { "samplePan", 100.0f, "R 100" },
        { "pan", 1.0f, "R 1" },              { "noisePan", -1.0f, "L 1" },
        { "osc2Detune", 3.0f, "+3.0 ct" },   { "osc4Detune", -3.0f, "-3.0 ct" }, { "osc1Detune", 0.0f, "+0.0 ct" },
        { "spaceDetune", -1.5f, "-1.5 ct" },
        { "blend", 0.0f, "A" },              { "blend", 1.0f, "1 % B" },        { "blend", 40.0f, "40 % B" },
        { "blend", 99.0f, "99 % B" },        { "blend", 100.0f, "B" },
        { "lfo1Rate", 2.4f, "2.40 Hz" },     { "spaceModRate", 0.1f, "0.10 Hz" },
        { "delayTime1", 375.0f, "375 ms" },  { "glideTime", 0.0f, "0 ms" },     { "spacePreDelay", 255.0f, "255 ms" },
        { "spaceRtLow", 1.15f, "1.15 x" },   { "spaceRtHigh", 0.25f, "0.25 x" },
        { "eqHpf", 0.0f, "off" },            { "eqHpf", 19.0f, "off" },         { "eqHpf", 20.0f, "20 Hz" },
        { "eqHpf", 80.0f, "80 Hz" },
        { "eqMidQ", 1.2f, "Q 1.20" },        { "eqMidQ", 4.0f, "Q 4.00" },
        { "morphTime", 0.0f, "off" },        { "morphTime", 0.01f, "10 ms" },   { "morphTime", 0.25f, "250 ms" },
        { "morphTime", 3.0f, "3.00 s" },
        { "sampleBandwidth", 19.2f, "19.2 kHz" }, { "sampleBandwidth", 3.0f, "3.0 kHz" },
        { "osc1KeyLo", 61.0f, "C#3" },       { "osc1KeyLo", 60.0f, "C3" },      { "osc2KeyHi", 59.0f, "B2" },
        { "osc3KeyLo", 0.0f, "C-2" },        { "osc4KeyHi", 127.0f, "G8" },
        { "osc1FadeIn", 0.0f, "off" },       { "osc1FadeOut", 12.0f, "12 st" }, { "osc3FadeIn", 1.0f, "1 st" },
        { "eqLowFreq", 200.0f, "200 Hz" },   { "eqHighFreq", 15000.0f, "15.00 kHz" },
        { "osc1On", 1.0f, "On" },            { "subOn", 0.0f, "Off" },
    };

    // Each value goes through textFor, so the range's own mapping is part of what is checked.
    for (const auto& r : rows)
        EXPECT_EQ (host.textFor (r.id, r.value), juce::String (r.text)) << r.id << " " << r.value;
}

// Calls formatValue with no parameter or range involved, so the values need not lie on any grid.
TEST (ParamText, OffGridValuesNeverPrintNegativeZero)
{
    struct Row { TextForm form; float value; const char* text; };
    // Each value prints as its rounded result would, so -0.4 % prints "+0 %", a pan of plus or
    // minus 0.5 prints "C" while 0.6 reaches "R 1" or "L 1", and note 59.7 prints as 60, "C3".
    const Row rows[] = {
        { TextForm::signedPercent, -0.4f, "+0 %" }, { TextForm::decibels, -0.04f, "0.0 dB" },
        { TextForm::cents, -0.04f, "+0.0 ct" },     { TextForm::hertz, -0.001f, "0.00 Hz" },
        { TextForm::pan, -0.5f, "C" },              { TextForm::pan, 0.5f, "C" },
        { TextForm::pan, 0.6f, "R 1" },             { TextForm::pan, -0.6f, "L 1" },
        { TextForm::percent, 49.5f, "50 %" },       { TextForm::blend, 0.99f, "A" },
        { TextForm::blend, 99.4f, "B" },            { TextForm::morphTime, 0.009f, "off" },
        { TextForm::time, 0.0004f, "0 ms" },        { TextForm::semitones, 0.4f, "off" },
        { TextForm::note, 59.7f, "C3" },
    };

    for (const auto& r : rows)
        EXPECT_EQ (formatValue (r.form, r.value), juce::String (r.text)) << r.value;
}

TEST (ParamLayout, TypedTextReadsBack)
{
    TreeHost host;

    struct Row { const char* id; const char* text; float value; };
    // Parsing accepts the printed forms and shorter ones: a bare number is taken in the
    // parameter's own unit ("0.5" for envFA is 0.5 s), "k" and "kHz" scale frequencies, "8000 Hz"
    // for sampleBandwidth, which is kept in kHz, reads as 8, note names accept flats in any case
    // ("db3" is 61), and values past the range clamp, "30 dB" for volume giving 24.
    const Row rows[] = {
        { "fACutoff", "1.80 kHz", 1800.0f }, { "fACutoff", "1.8k", 1800.0f },   { "fBCutoff", "640 Hz", 640.0f },
        { "fBCutoff", "640", 640.0f },       { "osc1Pan", "L 30", -30.0f },     { "osc1Pan", "C", 0.0f },
        { "osc1Pan", "R 100", 100.0f },      { "osc1Pan", "-25", -25.0f },      { "eqHpf", "off", 0.0f },
        { "eqHpf", "80 Hz", 80.0f },         { "blend", "A", 0.0f },            { "blend", "B", 100.0f },
        { "blend", "40 % B", 40.0f },        { "osc2Detune", "+3.0 ct", 3.0f }, { "osc2Detune", "-12.5", -12.5f },
        { "osc1Level", "-6.0 dB", -6.0f },   { "fAEnv", "+40 %", 40.0f },       { "fAEnv", "-20 %", -20.0f },
        { "envFA", "12 ms", 0.012f },        { "envFA", "2.50 s", 2.5f },       { "envFA", "0.5", 0.5f },
        { "eqMidQ", "Q 1.20", 1.2f },        { "eqMidQ", "2", 2.0f },           { "sampleBandwidth", "19.2 kHz", 19.2f },
        { "sampleBandwidth", "8000 Hz", 8.0f }, { "osc1KeyLo", "C#3", 61.0f },  { "osc1KeyLo", "C-2", 0.0f },
        { "osc1KeyHi", "G8", 127.0f },       { "osc1KeyLo", "db3", 61.0f },     { "osc1KeyLo", "64", 64.0f },
        { "osc1FadeIn", "off", 0.0f },       { "osc1FadeIn", "12 st", 12.0f },  { "morphTime", "off", 0.0f },
        { "morphTime", "250 ms", 0.25f },    { "morphTime", "3.00 s", 3.0f },   { "delayTime1", "375 ms", 375.0f },
        { "spaceRtLow", "1.15 x", 1.15f },   { "lfo1Rate", "2.40 Hz", 2.4f },   { "volume", "30 dB", 24.0f },
    };

    // Relative tolerance as for defaults, here 1e-4, so 1800 Hz may be off by 0.18.
    for (const auto& r : rows)
        EXPECT_NEAR (host.rawFromText (r.id, r.text), r.value, 1.0e-4f * std::max (1.0f, std::abs (r.value)))
            << r.id << " '" << r.text << "'";
}

// Printing, parsing and printing again at five points of travel must give identical text for every
// parameter, so text typed back from a display never changes what is shown.
TEST (ParamLayout, PrintedTextReadsBackToTheSameText)
{
    TreeHost host;

    for (int i = 0; i < kNumParams; ++i)
    {
        auto& p = host.param (paramId (i));

        // 0.13 and 0.77 need not fall on a step or a choice item, so positions between steps must
        // also print stably.
        for (float x : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
        {
            const auto text = p.getText (x, 1024);
            EXPECT_EQ (p.getText (p.getValueForText (text), 1024), text) << paramId (i) << " at " << x;
        }
    }
}

TEST (ParamLayout, EveryDefaultPrintsAsTextThatReadsBackToIt)
{
    TreeHost host;

    for (int i = 0; i < kNumParams; ++i)
    {
        auto& p = host.param (paramId (i));
        // getDefaultValue is normalised, so the default is printed from its 0 to 1 form, parsed,
        // and compared back in units against the table.
        const auto text = p.getText (p.getDefaultValue(), 1024);
        const auto def = paramDefault (i);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (text)), def, 1.0e-5f * std::max (1.0f, std::abs (def)))
            << paramId (i) << " '" << text << "'";
    }
}

TEST (ParamTable, LookupTables)
{
    // Sixteen ratio positions: whole ratios 1 to 10, then 12 and 16, then 0.5 to 3.5 in the last
    // four, which is why osc4Ratio item 12 prints "1/2" and osc1Ratio item 15 prints "7/2".
    const float ratios[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 0.5f, 1.5f, 2.5f, 3.5f };

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (ratioValue (i), ratios[i]) << i;

    // Beats per LFO cycle double from 1/8 of a beat at item 0 to 64 at item 9.
    const double beats[] = { 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64 };

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (lfoDivisionBeats (i), beats[i]) << i;

    // Item 0 is "off" with 0 steps; every other item gives 1/n steps for the n in its name.
    const double steps[] = { 0, 1, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 6, 1.0 / 8, 1.0 / 12, 1.0 / 16 };
    const char* names[] = { "off", "1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16" };

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_DOUBLE_EQ (retrigRateSteps (i), steps[i]) << i;
        EXPECT_STREQ (retrigRateName (i), names[i]);
    }

    // The three bendRange items give 2, 12 and 48 semitones.
    EXPECT_EQ (bendRangeSemitones (0), 2.0f);
    EXPECT_EQ (bendRangeSemitones (1), 12.0f);
    EXPECT_EQ (bendRangeSemitones (2), 48.0f);

    // Out-of-range indices clamp to the ends.
    EXPECT_EQ (ratioValue (-1), 1.0f);
    EXPECT_EQ (ratioValue (16), 3.5f);
    EXPECT_EQ (lfoDivisionBeats (10), 64.0);
    EXPECT_EQ (bendRangeSemitones (3), 48.0f);
    EXPECT_EQ (retrigRateSteps (-2), 0.0);
    EXPECT_STREQ (retrigRateName (9), "1/16");
}

// Note 60 is C3, so the rows imply octave note / 12 - 2 with the pitch from note % 12 in sharps:
// 127 gives octave 10 - 2 = 8 and pitch 7, "G8", and 0 gives "C-2".
TEST (ParamTable, NoteNamesUseSharpsWithMiddleCAsC3)
{
    struct Row { int note; const char* name; };
    const Row rows[] = { { 0, "C-2" }, { 1, "C#-2" }, { 11, "B-2" }, { 12, "C-1" }, { 24, "C0" }, { 59, "B2" },
                         { 60, "C3" }, { 61, "C#3" }, { 66, "F#3" }, { 70, "A#3" }, { 127, "G8" } };

    for (const auto& r : rows)
        EXPECT_EQ (noteName (r.note), juce::String (r.name)) << r.note;
}

// clang-format on
