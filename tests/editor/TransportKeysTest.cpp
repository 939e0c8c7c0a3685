// The transport keys: lit PLAY and REC, the second functions under F, which release
// fires which key, and the keys as buttons to a screen reader.

#include <gtest/gtest.h>

#include "PanelDrive.h"
#include "PanelShot.h"
#include "editor/panel/TransportKeys.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::test;
using panel::TransportKeys;
namespace pc = tavi::panel::pc;

namespace
{

// The glyph colour expected on a lit key and the one expected on an unlit key.
const juce::Colour glyphLit { 0xff062b06 }, glyphIdle { 0xff9a9a9c };

std::unique_ptr<TransportKeys> keys (TransportKeys::Snapshot s)
{
    // Sized 110 × 26 and given its snapshot before it is returned, so each test starts from the
    // state it asks for.
    auto k = std::make_unique<TransportKeys>();
    k->setSize (110, 26);
    k->setSnapshot (s);
    return k;
}
} // namespace

TEST (TransportKeysPaint, PlayAndRecordLightUpWithDarkGlyphs)
{
    // Going by these tests, the three flags are play, record and F, in that order.
    auto k = keys ({ true, false, false });
    {
        // The inner scope ends this Backdrop before a second one is built around the same keys.
        Backdrop back (*k);
        const auto shot = shoot (back, 1.0f, "transport");
        EXPECT_TRUE (colourNear (shot.at (4, 13), pc::green));
        EXPECT_TRUE (colourNear (shot.at (14, 13), glyphLit));
        // Key 1 begins at x 36; with play lit, keys 1 and 2 show idle glyphs.
        EXPECT_TRUE (colourNear (shot.at (36, 13), juce::Colour (0xff2d2d2f)));
        EXPECT_TRUE (colourNear (shot.at (51, 13), glyphIdle));
        EXPECT_TRUE (colourNear (shot.at (87, 13), glyphIdle));
        // x 76 is inside the unlit record key, whose fill must be lighter at y 4 than at y 22.
        EXPECT_TRUE (colourNear (shot.at (76, 4), juce::Colour (0xff1c1c1e), 8)); // dark gradient, lighter at the top
        EXPECT_TRUE (colourNear (shot.at (76, 22), juce::Colour (0xff0e0e0f), 8));
        EXPECT_TRUE (colourNear (shot.at (104, 13), pc::chassis)); // the keys end at 102
    }
    k->setSnapshot ({ false, true, false });
    Backdrop back (*k);
    const auto shot = shoot (back, 1.0f, "transport-rec");
    // With record on and play off, the lighting moves: record shows the accent with a lit glyph,
    // and play's glyph goes idle.
    EXPECT_TRUE (colourNear (shot.at (76, 13), pc::accent));
    EXPECT_TRUE (colourNear (shot.at (87, 13), glyphLit));
    EXPECT_TRUE (colourNear (shot.at (15, 13), glyphIdle));
}

TEST (TransportKeysPaint, FLatchedTurnsAllThreeAmberWithTheirSecondLabels)
{
    auto k = keys ({ true, true, true });
    Backdrop back (*k);
    const auto shot = shoot (back, 1.0f, "transport-func");
    for (int key = 0; key < 3; ++key)
    {
        // Keys start every 36 px: at x 0, 36 and 72.
        const float x = 36.0f * (float) key;
        // x + 3 is inside the key's body and x is its edge, which must show amber; the second
        // labels are amber ink on that body.
        EXPECT_TRUE (colourNear (shot.at (x + 3, 13), juce::Colour (0xff1a1310))) << key;
        EXPECT_TRUE (colourNear (shot.at (x, 13), pc::amberKey, 8)) << key;
        EXPECT_GT (inkPixels (shot, { x + 4, 6, 22, 14 }, pc::amberKey, juce::Colour (0xff1a1310)), 6) << key;
    }
}

TEST (TransportKeysGestures, AReleaseFiresTheKeyAtXOver36)
{
    struct Case
    {
        float x;
        int key;
    };
    // A key owns [36k, 36k + 36): 36.0 moves to key 1 and 108.0 falls off the end; on the left,
    // key 0 still answers at -35.0 but not at -35.5.
    const Case cases[] = { { -36.0f, -1 }, { -35.5f, -1 }, { -35.0f, 0 }, { 35.9f, 0 }, { 36.0f, 1 }, { 71.9f, 1 }, { 72.0f, 2 }, { 107.9f, 2 }, { 108.0f, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (TransportKeys::keyAt (c.x), c.key) << "at " << c.x;

    auto k = keys ({});
    std::vector<int> pressed;
    k->onPress = [&] (int key) { pressed.push_back (key); };
    // Pressing over key 1 fires nothing by itself; the key under the release, key 2 at x 80, is
    // the one that fires.
    k->mouseDown (mouseAt (*k, 40, 13));
    EXPECT_TRUE (pressed.empty()); // nothing until the release
    k->mouseUp (mouseAt (*k, 80, 13));
    // A right-button press and release fire nothing.
    k->mouseDown (mouseAt (*k, 40, 13, rightButton));
    k->mouseUp (mouseAt (*k, 40, 13, rightButton));
    // Releasing at x 130, past the last key, fires nothing, even though the press began on key 0.
    k->mouseDown (mouseAt (*k, 10, 13));
    k->mouseUp (mouseAt (*k, 130, 13));
    EXPECT_EQ (pressed, (std::vector<int> { 2 }));
}

TEST (TransportKeysAccess, KeysAreButtonsNamedByWhatTheyDoNow)
{
    auto k = keys ({ true, false, false });
    std::vector<int> pressed;
    k->onPress = [&] (int key) { pressed.push_back (key); };
    ASSERT_EQ (k->getNumChildComponents(), 3);
    // Titles while F is off, by key index.
    const char* titles[] = { "Play", "Stop", "Record" };
    for (int i = 0; i < 3; ++i)
    {
        auto* key = proxy (*k, i);
        EXPECT_EQ (key->getTitle(), titles[i]);
        auto handler = key->createAccessibilityHandler();
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
        // The press action fires onPress with the key's index, so the three invokes leave 0, 1, 2.
        EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    }
    // Only the play key is checked, because only play is on in the snapshot.
    EXPECT_TRUE (proxy (*k, 0)->createAccessibilityHandler()->getCurrentState().isChecked());
    EXPECT_EQ (pressed, (std::vector<int> { 0, 1, 2 }));

    // Once F is latched the titles become the second functions; play being on does not change
    // that.
    k->setSnapshot ({ true, false, true });
    EXPECT_EQ (k->getChildComponent (0)->getTitle(), "CLR");
    EXPECT_EQ (k->getChildComponent (1)->getTitle(), "PST");
    EXPECT_EQ (k->getChildComponent (2)->getTitle(), "CPY");
}

TEST (TransportKeysSnapshot, RepaintsOnlyWhenTheSnapshotChanges)
{
    auto k = keys ({});
    int repaints = 0;
    countRepaints (*k, repaints);
    for (int tick = 0; tick < 20; ++tick)
        k->setSnapshot ({});
    EXPECT_EQ (repaints, 0);
    // The first change repaints once; the same snapshot again does not.
    k->setSnapshot ({ true, false, false });
    k->setSnapshot ({ true, false, false });
    EXPECT_EQ (repaints, 1);
}
