// The trig row: its three faces drawn from a snapshot, the slot a point lands on, and
// the gestures it reports (and the ones it must swallow).

#include <gtest/gtest.h>

#include "PanelDrive.h"
#include "PanelShot.h"
#include "editor/panel/TrigRow.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::test;
using panel::TrigRow;
namespace pc = tavi::panel::pc;

namespace
{
// Slot k's left edge on the 1368-wide row: round(k x 85.75); every slot is 82 wide.
float slotX (int k)
{
    // Each slot steps 85.75 px: k = 1 gives 86 and k = 15 gives 1286.25, rounded to 1286, the x
    // values slotBounds returns below; 1286 + 82 = 1368.
    return (float) juce::roundToInt ((float) k * 85.75f);
}

// Every callback appends one line of text to heard, so a test can compare the whole ordered
// sequence of reports; take() returns that list and empties it.
struct Row
{
    TrigRow row;
    std::vector<juce::String> heard;

    Row()
    {
        row.setSize (1368, 93);
        row.onPress = [this] (int s, const juce::MouseEvent&) { heard.push_back ("press " + juce::String (s)); };
        row.onDragOver = [this] (int s) { heard.push_back ("drag " + juce::String (s)); };
        // Direction goes in as an integer, followed by " shift" and " alt" only when those flags
        // are set.
        row.onWheel = [this] (int s, int dir, bool shift, bool alt) {
            heard.push_back ("wheel " + juce::String (s) + " " + juce::String (dir) + (shift ? " shift" : "") + (alt ? " alt" : ""));
        };
        row.onDoubleClick = [this] (int s) { heard.push_back ("double " + juce::String (s)); };
        row.onAltClick = [this] (int s) { heard.push_back ("alt " + juce::String (s)); };
        row.onMenu = [this] (int s) { heard.push_back ("menu " + juce::String (s)); };
        row.onMuteToggle = [this] (int t) { heard.push_back ("mute " + juce::String (t)); };
        row.onPatternPick = [this] (int s) { heard.push_back ("pattern " + juce::String (s)); };
    }

    // Presses default to a plain left button; drags and releases carry no modifiers.
    void down (float x, float y, juce::ModifierKeys m = leftWith (0)) { row.mouseDown (mouseAt (row, x, y, m)); }
    void drag (float x, float y) { row.mouseDrag (mouseAt (row, x, y)); }
    void up (float x, float y) { row.mouseUp (mouseAt (row, x, y)); }
    void wheel (float x, float y, float dy, juce::ModifierKeys m = {}) { row.mouseWheelMove (mouseAt (row, x, y, m), wheelBy (dy)); }

    // Each check sees only the events since the previous take().
    std::vector<juce::String> take() { return std::exchange (heard, {}); }
};

using Heard = std::vector<juce::String>;
} // namespace

TEST (TrigRowGeometry, SlotsWidenByTwoPixelsAndStopShortOfTheNumbers)
{
    TrigRow row;
    row.setSize (1368, 93);
    // Bodies are 81 tall in the 93-tall row, which leaves the strip from y 82 for the step
    // numbers.
    EXPECT_EQ (row.slotBounds (1), juce::Rectangle<float> (86.0f, 0.0f, 82.0f, 81.0f));
    EXPECT_EQ (row.slotBounds (15), juce::Rectangle<float> (1286.0f, 0.0f, 82.0f, 81.0f));

    struct Case
    {
        float x, y;
        int slot;
    };
    // Each slot's hit box reaches 2 px past its body on both sides: slot 1's body starts at 86, so
    // it answers from 84, and slot 0's body ends at 82, so it answers up to 83.9. Vertically the
    // box runs from -6 to 93 - 6 = 87.
    const Case cases[] = {
        { -2.0f, 40.0f, 0 }, { -2.1f, 40.0f, -1 }, // the widening left of the first slot
        { 83.9f, 40.0f, 0 },
        { 84.0f, 40.0f, 1 }, // a gap belongs to the slot it meets first
        { 1369.9f, 40.0f, 15 },
        { 1370.0f, 40.0f, -1 }, // and right of the last
        { 40.0f, -6.0f, 0 },
        { 40.0f, -6.1f, -1 }, // y from -6 ...
        { 40.0f, 86.9f, 0 },
        { 40.0f, 87.0f, -1 }, // ... to H - 6
    };
    for (const auto& c : cases)
        EXPECT_EQ (row.trigAt ({ c.x, c.y }), c.slot) << "at " << c.x << ", " << c.y;
}

TEST (TrigRowPaint, StepsShowLitAccentLocksSelectionPlayheadAndTheTrackEnd)
{
    TrigRow row;
    row.setSize (1368, 93);
    TrigRow::Snapshot s;
    s.length = 12; // slots 12..15 lie past the end
    // Going by the checks below: the first field lights the step, the second draws the locks ring,
    // the fourth makes it an accent, and the last is the note whose name is drawn.
    s.slots[0] = { true, false, false, false, 60 };
    s.slots[1] = { true, false, false, true, 62 };
    s.slots[2] = { true, true, false, false, 64 };
    s.slots[3].selected = true;
    s.slots[6] = { true, true, true, true, 48 };
    s.slots[13].locks = true;
    s.playhead = 4;
    row.setSnapshot (s);
    Backdrop back (row);
    const auto shot = shoot (back, 1.0f, "trigrow-normal");

    // Lit steps show accentSoft and accented ones full accent; an unlit slot keeps trigBg.
    EXPECT_TRUE (colourNear (shot.at (slotX (0) + 8, 8), pc::accentSoft));
    EXPECT_TRUE (colourNear (shot.at (slotX (1) + 8, 8), pc::accent));
    EXPECT_TRUE (colourNear (shot.at (slotX (5) + 8, 8), pc::trigBg));
    // Locks: the purple ring 0.5 .. 2.5 inside the body.
    EXPECT_TRUE (colourNear (shot.at (slotX (2) + 41, 1), pc::purple));
    EXPECT_TRUE (colourNear (shot.at (slotX (2) + 8, 8), pc::accentSoft));
    // Selected: a 1.6 ink line on the body's edge, most of its outer pixel.
    EXPECT_TRUE (colourNear (shot.at (slotX (3) - 1, 40), pc::chassis.interpolatedWith (pc::ink, 0.8f), 8));
    // Playhead: green 0.5 .. 2.5 outside the body.
    EXPECT_TRUE (colourNear (shot.at (slotX (4) - 2, 40), pc::green));
    EXPECT_TRUE (colourNear (shot.at (slotX (4) + 41, 82), pc::green));
    // Note names on lit steps, in the light ink, dark on an accent.
    EXPECT_GT (inkPixels (shot, { slotX (0) + 20, 30, 42, 20 }, juce::Colour (0xfff2e6e3), pc::accentSoft), 8);
    EXPECT_GT (inkPixels (shot, { slotX (1) + 20, 30, 42, 20 }, juce::Colour (0xff2a0b07), pc::accent), 8);
    EXPECT_EQ (inkPixels (shot, { slotX (5) + 20, 30, 42, 20 }, juce::Colour (0xfff2e6e3), pc::trigBg), 0);
    // Step numbers under every body.
    EXPECT_GT (inkPixels (shot, { slotX (15), 82, 82, 11 }, pc::faint, pc::chassis), 4);
    // The end bar in the gap after step 12, and the dimmed locks past it.
    const float endX = 0.5f * (slotX (11) + 82 + slotX (12));
    EXPECT_TRUE (colourNear (shot.at (endX - 0.5f, 40), pc::accent));
    // Slot 13 lies past length 12, so its locks ring is drawn at 32 % purple over the chassis.
    EXPECT_TRUE (colourNear (shot.at (slotX (13) + 41, 1), pc::chassis.interpolatedWith (pc::purple, 0.32f), 6));
}

TEST (TrigRowPaint, PatternModeMarksDataCurrentAndQueued)
{
    TrigRow row;
    row.setSize (1368, 93);
    TrigRow::Snapshot s;
    s.patternMode = true;
    s.patternHasData[0] = s.patternHasData[1] = s.patternHasData[2] = true;
    s.currentSlot = 1;
    s.queuedSlot = 2;
    s.slots[0] = { true, false, false, false, 60 }; // steps are not drawn in this mode
    row.setSnapshot (s);
    Backdrop back (row);
    const auto shot = shoot (back, 1.0f, "trigrow-pattern");

    // Slot 0 has data but is neither current nor queued; slot 1 is current, slot 2 queued, and
    // slot 3 has no data and keeps the plain look.
    EXPECT_TRUE (colourNear (shot.at (slotX (0) + 8, 8), juce::Colour (0xff232326)));
    EXPECT_TRUE (colourNear (shot.at (slotX (0) + 41, 0), pc::screenDim, 8));
    EXPECT_TRUE (colourNear (shot.at (slotX (1) + 8, 8), pc::accentSoft));
    EXPECT_TRUE (colourNear (shot.at (slotX (1) + 41, 0), pc::accent));
    EXPECT_TRUE (colourNear (shot.at (slotX (2) + 41, 0), pc::green));
    EXPECT_TRUE (colourNear (shot.at (slotX (3) + 8, 8), pc::trigBg));
    EXPECT_TRUE (colourNear (shot.at (slotX (3) + 41, 0), pc::trigLine));
    // The queued slot carries green text, and the current one none.
    EXPECT_GT (inkPixels (shot, { slotX (2) + 20, 50, 42, 30 }, pc::green, juce::Colour (0xff232326)), 4); // "NEXT"
    EXPECT_EQ (inkPixels (shot, { slotX (1) + 20, 50, 42, 30 }, pc::green, pc::accentSoft), 0);
    EXPECT_GT (inkPixels (shot, { slotX (1) + 20, 30, 42, 20 }, juce::Colour (0xff2a0b07), pc::accentSoft), 8); // "02"
    // A slot with data but no role gets its number in plain ink.
    EXPECT_GT (inkPixels (shot, { slotX (0) + 20, 30, 42, 20 }, pc::ink, juce::Colour (0xff232326)), 8);
}

TEST (TrigRowPaint, MuteModeDrawsEightSwitchesOverTwoSlotsEach)
{
    TrigRow row;
    row.setSize (1368, 93);
    TrigRow::Snapshot s;
    s.muteMode = true;
    s.trackOn[2] = false;
    s.trackLength[2] = 64;
    row.setSnapshot (s);
    Backdrop back (row);
    const auto shot = shoot (back, 1.0f, "trigrow-mute");

    // Switch 2 covers slots 4 and 5, gap included.
    const float left = slotX (4), right = slotX (5) + 82;
    EXPECT_TRUE (colourNear (shot.at (left + 8, 8), juce::Colour (0xff3a100c)));
    EXPECT_TRUE (colourNear (shot.at (left + 84, 70), juce::Colour (0xff3a100c)));
    EXPECT_TRUE (colourNear (shot.at (left + 84, 0), pc::accent));
    EXPECT_GT (inkPixels (shot, { left + 40, 30, right - left - 80, 20 }, pc::accent, juce::Colour (0xff3a100c)), 8); // "MUTE"
    // Switch 0 is on and keeps the plain slot colours; its label is on the same body.
    EXPECT_TRUE (colourNear (shot.at (slotX (0) + 84, 70), pc::trigBg));
    EXPECT_TRUE (colourNear (shot.at (slotX (0) + 84, 0), pc::trigLine));
    EXPECT_GT (inkPixels (shot, { slotX (0) + 40, 30, 90, 20 }, pc::ink, pc::trigBg), 8);    // "TRK 1"
    // The track length is written in the number strip under the switch.
    EXPECT_GT (inkPixels (shot, { left, 82, right - left, 11 }, pc::faint, pc::chassis), 4); // "64 ST"
}

TEST (TrigRowGestures, NormalModeReportsEachGestureWithItsSlot)
{
    Row r;
    const float y = 40.0f;
    r.down (slotX (3) + 10, y);
    // lastPressSlot keeps the slot of the last press.
    EXPECT_EQ (r.row.lastPressSlot(), 3);
    // Once per change of slot, and never again for the pressed one after leaving the row.
    for (float x : { slotX (3) + 60, slotX (4) + 5, slotX (4) + 50, slotX (5) + 5, slotX (4) + 40 })
        r.drag (x, y);
    // y -30 is above the hit box's -6 limit; coming back into slot 4, the last slot reported,
    // reports nothing new.
    r.drag (slotX (4) + 40, -30.0f);
    r.drag (slotX (4) + 40, y);
    r.up (slotX (4) + 40, y);
    r.drag (slotX (9), y); // no button down: not a paint drag
    EXPECT_EQ (r.take(), (Heard { "press 3", "drag 4", "drag 5", "drag 4" }));

    // The right button and a ctrl click both open the menu; the drag between them does not paint,
    // so no "drag 8".
    r.down (slotX (7) + 10, y, rightButton);
    r.drag (slotX (8) + 10, y);
    r.down (slotX (8) + 10, y, leftWith (juce::ModifierKeys::ctrlModifier));
    // An alt press reports alt, and the drag after it paints nothing.
    r.down (slotX (9) + 10, y, leftWith (juce::ModifierKeys::altModifier));
    r.drag (slotX (10) + 10, y);
    r.row.mouseDoubleClick (mouseAt (r.row, slotX (11) + 10, y, leftWith (0), 2));
    // Even a small delta gives a direction of ±1; the flags come from the modifiers.
    r.wheel (slotX (12) + 10, y, 0.3f);
    r.wheel (slotX (12) + 10, y, -0.05f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    r.wheel (slotX (13) + 10, y, 1.0f, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    // A sideways delta with no modifiers reports its sign as the direction, with no shift flag.
    r.row.mouseWheelMove (mouseAt (r.row, slotX (13) + 10, y), wheelBy (0.0f, -0.2f)); // shifted wheels arrive sideways
    // y 90 is past the hit box's limit of 87, so neither the wheel nor the press below reports
    // anything.
    r.wheel (slotX (12) + 10, 90.0f, 1.0f);                                            // below the hit rows
    r.down (slotX (14) + 10, 90.0f);
    EXPECT_EQ (r.take(), (Heard { "menu 7", "menu 8", "alt 9", "double 11", "wheel 12 1", "wheel 12 -1 shift", "wheel 13 1 alt", "wheel 13 -1" }));
}

TEST (TrigRowGestures, PatternAndMuteModesTakeOnlyPresses)
{
    Row r;
    auto s = r.row.snapshot();
    s.patternMode = true;
    r.row.setSnapshot (s);
    // In pattern mode only the press counts: it reports its slot, and the drag, release, right
    // click, wheel and double click report nothing.
    r.down (slotX (5) + 10, 40);
    r.drag (slotX (6) + 10, 40);
    r.up (slotX (6) + 10, 40);
    r.down (slotX (6) + 10, 40, rightButton);
    r.wheel (slotX (6) + 10, 40, 1.0f);
    r.row.mouseDoubleClick (mouseAt (r.row, slotX (6) + 10, 40, leftWith (0), 2));
    EXPECT_EQ (r.take(), (Heard { "pattern 5" }));

    s.patternMode = false;
    s.muteMode = true;
    r.row.setSnapshot (s);
    r.down (slotX (5) + 10, 40); // the second half of switch 2
    // Slot 14 belongs to switch 14 / 2 = 7; the drag and wheel after it report nothing.
    r.down (slotX (14) + 10, 40);
    r.drag (slotX (15) + 10, 40);
    r.wheel (slotX (6) + 10, 40, 1.0f);
    EXPECT_EQ (r.take(), (Heard { "mute 2", "mute 7" }));
    // Neither pattern nor switch presses set lastPressSlot.
    EXPECT_EQ (r.row.lastPressSlot(), -1);
}

TEST (TrigRowGestures, ABlockedRowIgnoresEverything)
{
    Row r;
    // A normal-mode press starts a paint drag before the block is set; take() then throws away its
    // "press 1".
    r.down (slotX (1) + 10, 40);
    auto s = r.row.snapshot();
    s.blocked = true;
    r.row.setSnapshot (s);
    r.drag (slotX (2) + 10, 40); // a drag already under way stops painting too
    r.up (slotX (2) + 10, 40);
    r.take();

    // Every gesture is tried once in normal, pattern and mute mode while blocked.
    for (auto mode : { 0, 1, 2 })
    {
        s.patternMode = mode == 1;
        s.muteMode = mode == 2;
        r.row.setSnapshot (s);
        r.down (slotX (3) + 10, 40);
        r.drag (slotX (4) + 10, 40);
        r.up (slotX (4) + 10, 40);
        r.down (slotX (3) + 10, 40, rightButton);
        r.down (slotX (3) + 10, 40, leftWith (juce::ModifierKeys::altModifier));
        r.row.mouseDoubleClick (mouseAt (r.row, slotX (3) + 10, 40, leftWith (0), 2));
        r.wheel (slotX (3) + 10, 40, 1.0f);
    }
    EXPECT_TRUE (r.take().empty());
}

TEST (TrigRowSnapshot, RepaintsOnlyWhenWhatItDrawsChanges)
{
    TrigRow row;
    row.setSize (1368, 93);
    int repaints = 0;
    countRepaints (row, repaints);

    auto s = row.snapshot();
    // Setting the snapshot it already holds must not repaint.
    row.setSnapshot (s);
    EXPECT_EQ (repaints, 0);
    s.slots[4].lit = true;
    row.setSnapshot (s);
    EXPECT_EQ (repaints, 1);
    for (int tick = 0; tick < 20; ++tick)
        row.setSnapshot (s);
    s.blocked = true; // changes what the row accepts, not what it shows
    row.setSnapshot (s);
    EXPECT_EQ (repaints, 1);
    // Moving the playhead changes what is drawn, so it repaints.
    s.playhead = 5;
    row.setSnapshot (s);
    EXPECT_EQ (repaints, 2);
}
