#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "persistence/PresetFormat.h"
#include "persistence/PresetManager.h"

using namespace tavi;

namespace
{
struct Fixture
{
    Fixture()
    {
        folder.createDirectory();
        manager = std::make_unique<PresetManager> (processor, folder);
    }
    ~Fixture()
    {
        manager.reset();
        folder.deleteRecursively();
    }

    int indexOf (const juce::String& name) const
    {
        const auto& e = manager->getEntries();
        for (int i = 0; i < (int) e.size(); ++i)
            if (e[(size_t) i].name == name)
                return i;
        return -1;
    }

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
    writeSoundFile (f.folder.getChildFile ("Renamed On Disk.tavi"), "Original Name", "Basses", row);
    f.folder.getChildFile ("junk.tavi").replaceWithText ("not xml");
    f.manager->rescan();

    const auto& entries = f.manager->getEntries();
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

    f.manager->step (-1, "All", ""); // nothing current: the last
    EXPECT_EQ (f.manager->getCurrentIndex(), list.back());
    f.manager->step (+1, "All", ""); // from the last: the first
    EXPECT_EQ (f.manager->getCurrentIndex(), list.front());

    const auto pads = f.manager->indicesFor ("Pads", "");
    f.manager->step (+1, "Sequences", ""); // the current one is outside: the second (here the only)
    EXPECT_EQ (f.manager->getCurrentName(), "Eight Rooms");
    (void) pads;
}

TEST (PresetManager, AFactoryPresetResetsTheInstrumentToOnePatternWithItsSounds)
{
    Fixture f;
    f.processor.selectPattern (9);
    f.set (pid::fARes, 80.0f);

    f.manager->load (f.indexOf ("Rubber Bass"));
    EXPECT_EQ (f.manager->getCurrentName(), "Rubber Bass");
    EXPECT_FLOAT_EQ (f.raw (pid::fACutoff), 420.0f);
    EXPECT_FLOAT_EQ (f.raw (pid::fARes), 55.0f);
    EXPECT_FLOAT_EQ (f.raw (pid::volume), paramDefault (pid::volume));
    EXPECT_EQ (f.processor.currentPattern.load(), 0);
    for (int i = 1; i < kNumPatterns; ++i)
        EXPECT_EQ (f.processor.patternSlots[(size_t) i], nullptr);
    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_FLOAT_EQ (f.processor.kit[t][pid::fACutoff], 420.0f); // no "kit": every track the same
    EXPECT_EQ (f.processor.liveSeq.tracks[0].steps[8].lockTrig, 1);
    EXPECT_FALSE (f.manager->hasChanged());
    f.set (pid::fARes, 10.0f);
    EXPECT_TRUE (f.manager->hasChanged());

    f.set (pid::seqTrack, 2.0f);
    f.processor.armedTrack = 2;
    f.manager->load (f.indexOf ("Eight Rooms"));
    EXPECT_FLOAT_EQ (f.processor.kit[0][pid::fACutoff], 300.0f);
    EXPECT_FLOAT_EQ (f.processor.kit[5][pid::fACutoff], 2500.0f);       // an empty entry keeps "params"
    EXPECT_FLOAT_EQ (f.processor.kit[6][pid::volume], f.raw (pid::volume)); // instrument values are not a sound
    EXPECT_FLOAT_EQ (f.raw (pid::fACutoff), 5000.0f);                   // the armed track 2's sound
    EXPECT_EQ (f.processor.liveSeq.tracks[3].length, 7);
}

TEST (PresetManager, ASoundGoesOntoTheArmedTrackOnly)
{
    Fixture f;
    float row[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        row[i] = paramDefault (i);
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

    EXPECT_EQ (f.manager->loadSoundToTrack (999, 0).getErrorMessage(), "That preset could not be read.");
}

TEST (PresetManager, AUserPresetRestoresTheWholeStateAndSavingLooksTheNameUp)
{
    Fixture f;
    f.set (pid::fACutoff, 640.0f);
    juce::MemoryBlock state;
    f.processor.getStateInformation (state);
    const juce::String typed = "Bass: night/day";
    ASSERT_TRUE (writePresetFile (f.folder.getChildFile (presetFileName (typed)), typed, "", state).wasOk());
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
    f.manager->load (target);
    const float cutoffTarget = f.processor.parameters.getParameter ("fACutoff")->getValue();
    const float waveTarget = f.processor.parameters.getParameter ("osc1Wave")->getValue();

    f.manager->load (f.indexOf ("Warm Bed"));
    const float cutoffStart = f.processor.parameters.getParameter ("fACutoff")->getValue();
    const float waveStart = f.processor.parameters.getParameter ("osc1Wave")->getValue();
    ASSERT_NE (waveStart, waveTarget);

    f.set (pid::morphTime, 1.0f);
    f.manager->load (target);
    EXPECT_TRUE (f.manager->isMorphing());
    EXPECT_FLOAT_EQ (f.processor.parameters.getParameter ("fACutoff")->getValue(), cutoffStart);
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
