// The held keys as a musician uses them: a tap of P latches lock mode and a hold is a
// momentary lock, F held is FUNC for as long as it is held, and N or V held over a trig
// drags its note or velocity with the pointer. The keyboard, pointer and clock are the
// test's own.

#include <gtest/gtest.h>

#include <set>

#include "PanelMouse.h"
#include "core/PluginProcessor.h"
#include "editor/ProcessorLink.h"
#include "editor/TaviEditor.h"

using namespace tavi;

namespace
{
struct HeldKeysTest : ::testing::Test
{
    void SetUp() override
    {
        ed.reset (dynamic_cast<TaviEditor*> (processor.createEditor()));
        tavi::panel::HeldKeys::Source keys;
        keys.isDown = [this] (juce::juce_wchar k) { return down.count (juce::CharacterFunctions::toUpperCase (k)) > 0; };
        keys.pointer = [this] { return pointer; };
        keys.shift = [this] { return shift; };
        keys.now = [this] { return now; };
        ed->heldKeys().setSource (keys);
    }

    // Either case counts, as on a real keyboard with caps lock.
    void hold (juce::juce_wchar key) { down.insert (juce::CharacterFunctions::toUpperCase (key)); }
    void let (juce::juce_wchar key) { down.erase (juce::CharacterFunctions::toUpperCase (key)); }
    void after (int ms) { now += ms; }

    // The pointer over slot k of the trig row, in screen pixels, moved up by `up`.
    void pointAt (int k, float up = 0.0f)
    {
        auto& row = ed->sequencer().getTrigRow();
        pointer = row.localPointToGlobal (row.slotBounds (k).getCentre()) - juce::Point<float> (0.0f, up);
    }

    Step step (int s) { return link.step (0, s); }

    TaviProcessor processor;
    ProcessorLink link { processor };
    std::unique_ptr<TaviEditor> ed;
    std::set<juce::juce_wchar> down;
    juce::Point<float> pointer { -100.0f, -100.0f };
    bool shift = false;
    juce::int64 now = 1000;
};
} // namespace

TEST_F (HeldKeysTest, ATapOfPLatchesLockModeAndAHoldLastsAsLongAsTheKey)
{
    struct Case
    {
        const char* what;
        int holdMs;
        bool onAfterFirst;
    };
    for (const auto& c : { Case { "tap", 120, true }, Case { "at the threshold", 350, true }, Case { "hold", 351, false } })
    {
        SCOPED_TRACE (c.what);
        hold ('p');
        EXPECT_TRUE (ed->heldKeys().poll());
        EXPECT_TRUE (ed->panel().lockOn);
        EXPECT_TRUE (ed->getBandKey ("LOCK").isLit());
        EXPECT_FALSE (ed->heldKeys().poll()); // still held: nothing new
        after (c.holdMs);
        let ('p');
        EXPECT_TRUE (ed->heldKeys().poll());
        EXPECT_EQ (ed->panel().lockOn, c.onAfterFirst);

        if (c.onAfterFirst) // a second press ends a latched lock, however short
        {
            hold ('P');
            ed->heldKeys().poll();
            after (20);
            let ('P');
            ed->heldKeys().poll();
            EXPECT_FALSE (ed->panel().lockOn);
        }
        EXPECT_FALSE (ed->getBandKey ("LOCK").isLit());
        after (1000);
    }
}

TEST_F (HeldKeysTest, AMomentaryLockLetsTheHeldStepGo)
{
    hold ('p');
    ed->heldKeys().poll();
    auto& row = ed->sequencer().getTrigRow();
    test::click (row, row.slotBounds (3).getCentre()); // placed and held while P is down
    EXPECT_EQ (link.display().lockStep, 3);
    after (800);
    let ('p');
    ed->heldKeys().poll();
    EXPECT_EQ (link.display().lockStep, -1);
    EXPECT_EQ (ed->panel().selectedStep, -1);
    EXPECT_EQ (step (3).trig, 1);
}

TEST_F (HeldKeysTest, FHeldIsFuncUntilLetGoEvenAfterAClick)
{
    hold ('f');
    ed->heldKeys().poll();
    EXPECT_TRUE (ed->getBandKey ("FUNC").isLit());
    EXPECT_TRUE (ed->sequencer().getTransport().snapshot().func);
    let ('f');
    ed->heldKeys().poll();
    EXPECT_FALSE (ed->sequencer().getTransport().snapshot().func);

    test::click (ed->getBandKey ("FUNC")); // latched by a click
    hold ('F');
    ed->heldKeys().poll();
    let ('F');
    ed->heldKeys().poll(); // letting go of F clears the latch too
    EXPECT_FALSE (ed->getBandKey ("FUNC").isLit());
}

TEST_F (HeldKeysTest, NAndVDragTheTrigUnderThePointer)
{
    auto& row = ed->sequencer().getTrigRow();
    test::click (row, row.slotBounds (5).getCentre());
    const int note = step (5).notes[0];

    // N held over an empty step: nothing, and the row takes no clicks meanwhile.
    pointAt (4);
    hold ('n');
    ed->heldKeys().poll();
    EXPECT_EQ (ed->heldKeys().grabbed(), tavi::panel::HeldKeys::Grab::none);
    test::click (row, row.slotBounds (4).getCentre());
    EXPECT_TRUE (step (4).isEmpty());

    // Onto the trig with N still held: the next tick grabs it; 7 pixels up is a semitone.
    pointAt (5);
    ed->pollProcessor();
    ASSERT_EQ (ed->heldKeys().grabbed(), tavi::panel::HeldKeys::Grab::note);
    pointAt (5, 7.0f);
    ed->pollProcessor();
    EXPECT_EQ (step (5).notes[0], note + 1);
    EXPECT_EQ (ed->getHint(), "note " + noteName (note + 1) + " on step 6");
    shift = true;
    ed->pollProcessor();
    EXPECT_EQ (step (5).notes[0], note + 12);
    pointAt (5, 7.0f * 200.0f);
    ed->pollProcessor();
    EXPECT_EQ (step (5).notes[0], 127);
    shift = false;
    let ('n');
    ed->heldKeys().poll();
    EXPECT_EQ (ed->heldKeys().grabbed(), tavi::panel::HeldKeys::Grab::none);

    // V: two pixels a step, never below 1.
    pointAt (5);
    hold ('v');
    ed->heldKeys().poll();
    ASSERT_EQ (ed->heldKeys().grabbed(), tavi::panel::HeldKeys::Grab::velocity);
    pointAt (5, 10.0f);
    ed->pollProcessor();
    EXPECT_EQ (step (5).velocity, 105);
    pointAt (5, -1000.0f);
    ed->pollProcessor();
    EXPECT_EQ (step (5).velocity, 1);
    EXPECT_EQ (step (5).notes[0], 127);
    let ('v');
    ed->heldKeys().poll();
    test::click (row, row.slotBounds (4).getCentre()); // the row takes clicks again
    EXPECT_EQ (step (4).trig, 1);
}

TEST_F (HeldKeysTest, KeysAreReadOnlyWhileThePointerIsOverThePanel)
{
    hold ('p'); // the pointer is outside the window
    ed->pollProcessor();
    EXPECT_FALSE (ed->panel().lockOn);

    pointAt (0);
    ed->pollProcessor();
    EXPECT_TRUE (ed->panel().lockOn);

    // Let go outside after a long hold: noticed on the way back.
    after (800);
    pointer = { -100.0f, -100.0f };
    let ('p');
    ed->pollProcessor();
    EXPECT_TRUE (ed->panel().lockOn);
    pointAt (7);
    ed->pollProcessor();
    EXPECT_FALSE (ed->panel().lockOn);
}
