// The track pads: armed, muted and busy pads as drawn, which clicks arm a track, and
// the popup click that opens a track's menu.

#include <gtest/gtest.h>

#include "PanelDrive.h"
#include "PanelShot.h"
#include "editor/panel/TrackPads.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::test;
using panel::TrackPads;
namespace pc = tavi::panel::pc;

namespace
{

// Pad k's left edge on the 1368-wide row: round(k x 172.25); every pad is 162 wide.
float padX (int k)
{
    // Each pad steps 172.25 px, so k = 7 gives 1205.75, rounded to 1206; 1206 + 162 reaches 1368,
    // the row's right edge, as padBounds (7) expects below.
    return (float) juce::roundToInt ((float) k * 172.25f);
}

float brightness (juce::Colour c)
{
    // Plain mean of red, green and blue scaled to 0..1 (alpha ignored): black reads 0, white 1, so
    // the bar checks can tell a filled part from an empty one without naming exact colours.
    return (float) (c.getRed() + c.getGreen() + c.getBlue()) / (3.0f * 255.0f);
}
} // namespace

TEST (TrackPadsPaint, ArmedMutedAndActivePadsReadApart)
{
    TrackPads pads;
    pads.setSize (1368, 162);
    // At height 162 the pads are square, and the gap between neighbours is 172 - 162 = 10 px.
    EXPECT_EQ (pads.padBounds (2), juce::Rectangle<int> (344, 0, 162, 162));
    EXPECT_EQ (pads.padBounds (7), juce::Rectangle<int> (1206, 0, 162, 162));

    TrackPads::Snapshot s;
    // Pad index 2 armed, index 5 muted; pads 1 and 3 keep the defaults and serve as plain
    // references.
    s.armed = 2;
    s.on[5] = false;
    s.active[0] = 8; // half of 16
    s.active[2] = 64;
    // Equal active and length should draw a full bar on pad 2.
    s.length[2] = 64;
    pads.setSnapshot (s);
    Backdrop back (pads);
    const auto shot = shoot (back, 1.0f, "pads");

    // Samples near the pad's centre column at y 1 and y 160 check that the fill runs from the top
    // colour to the bottom one, with a tolerance of 6 per channel.
    EXPECT_TRUE (colourNear (shot.at (padX (2) + 80, 1), pc::padArmTop, 6));
    EXPECT_TRUE (colourNear (shot.at (padX (2) + 80, 160), pc::padArmBot, 6));
    EXPECT_TRUE (colourNear (shot.at (padX (2), 81), juce::Colour (0xffef4a37)));
    EXPECT_TRUE (colourNear (shot.at (padX (0) + 80, 1), pc::padTop, 6));
    EXPECT_TRUE (colourNear (shot.at (padX (0) + 80, 160), pc::padBot, 6));
    EXPECT_TRUE (colourNear (shot.at (padX (0), 81), juce::Colour (0xff3a3a3c)));
    // The label is one-based: pad index 3 shows "TRK 4"; more than 10 ink pixels means some text
    // was drawn.
    EXPECT_GT (inkPixels (shot, { padX (3) + 14, 14, 60, 16 }, pc::padInk, pc::padTop), 10); // "TRK 4"

    // The bar under pad 1's steps: half filled; no bar on a pad without active steps.
    const float barY = 146.0f;
    // At barY, x + 20 lies inside the filled half and x + 140 in the empty half, so one must be
    // dark and the other bright.
    EXPECT_LT (brightness (shot.at (padX (0) + 20, barY)), 0.4f);
    EXPECT_GT (brightness (shot.at (padX (0) + 140, barY)), 0.6f);
    // Pad 1 has no active steps, so both ends of its bar row match, within 4.
    EXPECT_TRUE (colourNear (shot.at (padX (1) + 20, barY), shot.at (padX (1) + 140, barY), 4));
    EXPECT_GT (inkPixels (shot, { padX (0) + 14, 128, 60, 12 }, pc::padInk, pc::padBot), 4); // "8 ST"

    // Muted: black at 53 % over the pad, and "MUTE" in the accent.
    EXPECT_TRUE (colourNear (shot.at (padX (5) + 80, 1), pc::padTop.interpolatedWith (juce::Colours::black, 0.53f), 6));
    // The muted pad is expected to carry accent ink over its darkened fill; the unmuted pad 4 must
    // carry none at all.
    EXPECT_GT (inkPixels (shot, { padX (5) + 14, 32, 60, 12 }, pc::accent, pc::padTop.interpolatedWith (juce::Colours::black, 0.53f)), 4);
    EXPECT_EQ (inkPixels (shot, { padX (4) + 14, 32, 60, 12 }, pc::accent, pc::padTop), 0);
}

TEST (TrackPadsGestures, ALeftClickArmsOnReleaseOverThePadAPopupClickOpensTheMenu)
{
    TrackPads pads;
    pads.setSize (1368, 162);
    std::vector<juce::String> heard;
    pads.onArm = [&] (int t) { heard.push_back ("arm " + juce::String (t)); };
    pads.onMenu = [&] (int t, const juce::MouseEvent& e) {
        // " ?" is added when the event carries neither the popup nor the ctrl flag, so the
        // expected list also proves that onMenu gets the modifiers.
        heard.push_back ("menu " + juce::String (t) + (e.mods.isPopupMenu() || e.mods.isCtrlDown() ? "" : " ?"));
    };
    // Press and release go to separate points with the same modifiers, so each case can test where
    // the release lands.
    auto click = [&] (float x0, float y0, float x1, float y1, juce::ModifierKeys m = leftWith (0)) {
        pads.mouseDown (mouseAt (pads, x0, y0, m));
        pads.mouseUp (mouseAt (pads, x1, y1, m));
    };

    // Arming reports the zero-based index, 3, for the pad labelled 4.
    click (padX (3) + 5, 20, padX (3) + 150, 150); // arms 4
    click (padX (3) + 5, 20, padX (4) + 5, 20);    // slid onto the next pad: nothing
    click (padX (3) + 5, 20, padX (3) + 5, 170);   // let go below the pads: nothing
    // padX (1) - 5 lies in the 10 px gap after pad 0, which arms nothing.
    click (padX (1) - 5, 20, padX (1) - 5, 20);    // in the gap: nothing
    click (padX (6) + 5, 20, padX (6) + 5, 20, rightButton);
    click (padX (7) + 5, 20, padX (7) + 5, 20, leftWith (juce::ModifierKeys::ctrlModifier));
    // Only the first left click arms; the right-button click and the ctrl click open menus
    // instead.
    EXPECT_EQ (heard, (std::vector<juce::String> { "arm 3", "menu 6", "menu 7" }));
}

TEST (TrackPadsAccess, EachPadIsAButtonNamedForItsTrack)
{
    TrackPads pads;
    pads.setSize (1368, 162);
    int armed = -1;
    pads.onArm = [&] (int t) { armed = t; };
    auto s = pads.snapshot();
    s.armed = 4;
    pads.setSnapshot (s);

    // One child per pad: eight pads, each a proxy component for screen readers.
    ASSERT_EQ (pads.getNumChildComponents(), 8);
    auto* pad = proxy (pads, 4);
    EXPECT_EQ (pad->getTitle(), "Track 5");
    // The proxy sits exactly over the pad it stands for.
    EXPECT_EQ (pad->getBounds(), pads.padBounds (4));
    auto handler = pad->createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    // The checked state follows the snapshot's armed index: pad 4 is checked, pad 3 is not.
    EXPECT_TRUE (handler->getCurrentState().isChecked());
    EXPECT_FALSE (proxy (pads, 3)->createAccessibilityHandler()->getCurrentState().isChecked());
    // Pressing through the accessibility handler goes to onArm with the pad's index, just as a
    // click would.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (armed, 4);
}

TEST (TrackPadsSnapshot, RepaintsOnlyWhenTheSnapshotChanges)
{
    TrackPads pads;
    pads.setSize (1368, 162);
    int repaints = 0;
    countRepaints (pads, repaints);
    auto s = pads.snapshot();
    // Twenty identical snapshots, one per tick, must not cause a single repaint.
    for (int tick = 0; tick < 20; ++tick)
        pads.setSnapshot (s);
    EXPECT_EQ (repaints, 0);
    s.active[6] = 3;
    pads.setSnapshot (s);
    // Setting the same changed snapshot twice still counts only once.
    pads.setSnapshot (s);
    EXPECT_EQ (repaints, 1);
    // The default snapshot, which s was taken from, arms track 0.
    EXPECT_EQ (pads.armedTrack(), 0);
}
