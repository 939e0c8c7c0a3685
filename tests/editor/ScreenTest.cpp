#include "editor/panel/Screen.h"

#include "PanelShot.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <vector>

using tavi::panel::Screen;
using tavi::test::colourNear;
using tavi::test::countNear;
using tavi::test::shoot;
namespace pc = tavi::panel::pc;

namespace
{
constexpr int kW = 1396, kH = 180;

juce::MouseEvent mouseAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { x, y }, now, clicks, false };
}

juce::MouseWheelDetails wheelOf (float dy)
{
    juce::MouseWheelDetails w {};
    w.deltaY = dy;
    return w;
}

// Pixels in a rectangle within a tolerance of a colour: text is anti-aliased, so a
// glyph's colour is found in its cores, not at a chosen point.
Screen::CellRecord cell (const char* label, const char* value, float fraction = 0.5f)
{
    Screen::CellRecord r;
    r.label = label;
    r.valueText = value;
    r.empty = false;
    r.hasValue = true;
    r.fraction = fraction;
    return r;
}

Screen::CellRecords sampleCells()
{
    Screen::CellRecords rs;
    rs[0] = cell ("CUTOFF", "2.40 kHz", 0.5f);
    rs[1] = cell ("RESO", "38 %", 0.38f);
    rs[1].locked = true;
    rs[2] = cell ("DRIVE", "4.0 dB", 0.2f);
    rs[3].label = ""; // empty
    rs[4] = cell ("LEVEL", "-6.0 dB", 0.8f);
    rs[4].inactive = true;
    rs[5] = cell ("KEY", "50 %", 0.5f);
    rs[6] = cell ("ENV", "+12", 0.6f);
    rs[7] = cell ("TYPE", "LP 24", 1.0f);
    rs[7].hasValue = false;
    return rs;
}

struct ScreenFixture
{
    Screen screen;
    ScreenFixture() { screen.setBounds (0, 0, kW, kH); }
};

// Counts repaint requests: a component with a cached image hands every repaint to it.
struct RepaintCounter : juce::CachedComponentImage
{
    int* count;
    juce::Rectangle<int>* area;
    RepaintCounter (int& n, juce::Rectangle<int>& a) : count (&n), area (&a) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++*count;
        *area = { 0, 0, kW, kH };
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        ++*count;
        *area = area->isEmpty() ? r : area->getUnion (r);
        return false;
    }
    void releaseResources() override {}
};
} // namespace

TEST (ScreenPaint, FrameHeaderDividersAndCellColours)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setCells (sampleCells());
    Screen::Status st;
    st.pattern = "A01 > A02";
    st.preset = "Glass Pad";
    st.mode = "PLAY";
    st.playing = true;
    st.sound = true;
    st.subpageCount = 4;
    st.subpage = 1;
    s.setStatus (st);
    s.setFocusCell (5);
    s.mouseMove (mouseAt (s, (float) s.getCellRect (6).getCentreX(), (float) s.getCellRect (6).getCentreY()));
    s.mouseDown (mouseAt (s, (float) s.getCellRect (2).getCentreX(), (float) s.getCellRect (2).getCentreY()));
    ASSERT_EQ (s.getHoverCell(), 6);
    ASSERT_EQ (s.getDragCell(), 2);

    const auto shot = shoot (s, 1.0f, "screen-cells");

    // Frame: the dark well ring, no purple without a step; dividers under the header and over the footer.
    EXPECT_TRUE (colourNear (shot.at (2, 90), pc::well));
    EXPECT_TRUE (colourNear (shot.at (700, 22), pc::lineSoft));
    EXPECT_TRUE (colourNear (shot.at (700, kH - 19), pc::lineSoft));
    EXPECT_TRUE (colourNear (shot.at (355, 60), pc::screenBg));               // between two cells
    EXPECT_EQ (countNear (shot, { 0, 0, kW, kH }, pc::purple, 10) > 0, true); // the locked value only
    EXPECT_EQ (countNear (shot, { 0, 0, kW, 30 }, pc::purple, 10), 0);

    // Header: pattern in accent at the left, preset in white after it, PLAY in green at the right.
    EXPECT_GT (countNear (shot, { 12, 4, 60, 14 }, pc::accent, 40), 0);
    EXPECT_GT (countNear (shot, { 90, 4, 120, 14 }, pc::screenFg, 40), 0);
    EXPECT_GT (countNear (shot, { 1254, 4, 56, 14 }, pc::green, 40), 0);
    EXPECT_EQ (countNear (shot, { 1254, 4, 56, 14 }, pc::screenDim, 20), 0);
    EXPECT_GT (countNear (shot, { 1310, 4, 74, 14 }, pc::screenDim, 40), 0);
    // Footer: the current pip (second) is filled accent; track text with SOUND in accent.
    EXPECT_TRUE (colourNear (shot.at (24 + 3, kH - 9), pc::accent, 20));
    EXPECT_FALSE (colourNear (shot.at (13 + 3, kH - 9), pc::accent, 60));
    EXPECT_GT (countNear (shot, { kW - 12 - 84 - 92, kH - 16, 92, 14 }, pc::accent, 40), 0);

    auto valueRow = [&] (int c) {
        const auto r = s.getCellRect (c);
        return juce::Rectangle<int> (r.getX() + 10, r.getY() + 19, r.getWidth() - 20, 28);
    };
    // Value texts: plain white, locked purple, dragged accent, empty nothing, inactive dimmed.
    EXPECT_GT (countNear (shot, valueRow (0), pc::screenFg), 20);
    EXPECT_EQ (countNear (shot, valueRow (0), pc::accent), 0);
    EXPECT_GT (countNear (shot, valueRow (1), pc::purple), 20);
    EXPECT_EQ (countNear (shot, valueRow (1), pc::screenFg), 0);
    EXPECT_GT (countNear (shot, valueRow (2), pc::accent), 20);
    EXPECT_EQ (countNear (shot, valueRow (4), pc::screenFg, 60), 0);
    EXPECT_GT (countNear (shot, valueRow (4), pc::cellLit.overlaidWith (pc::screenFg.withAlpha (0.38f)), 6), 5);

    // Backgrounds: lit cells, the hovered one brighter, the empty one not filled.
    const auto a = s.getCellRect (0), d = s.getCellRect (3), g = s.getCellRect (6);
    EXPECT_TRUE (colourNear (shot.at ((float) a.getRight() - 4, (float) a.getY() + 30), pc::cellLit));
    EXPECT_TRUE (colourNear (shot.at ((float) g.getRight() - 4, (float) g.getY() + 30), pc::cellLit.brighter (0.35f)));
    EXPECT_TRUE (colourNear (shot.at ((float) d.getRight() - 4, (float) d.getY() + 30), pc::screenBg));
    // The focus cell's outline.
    const auto fc = s.getCellRect (5);
    EXPECT_TRUE (colourNear (shot.at ((float) fc.getX(), (float) fc.getCentreY()), pc::accent, 10));

    // Value bar of A at half: filled white-ish left of the middle, the dim track right of it.
    const float barY = (float) a.getY() + 51.0f;
    const float barX0 = (float) a.getX() + 10.0f, barW = (float) a.getWidth() - 20.0f;
    const auto track = pc::cellLit.overlaidWith (pc::screenDim.withAlpha (0.28f));
    EXPECT_TRUE (colourNear (shot.at (barX0 + barW * 0.25f, barY), track.overlaidWith (pc::screenFg.withAlpha (0.75f)), 6));
    EXPECT_TRUE (colourNear (shot.at (barX0 + barW * 0.75f, barY), track, 6));
    // The focused cell's bar is lit, the locked one purple; a cell without the flag has no bar.
    EXPECT_TRUE (colourNear (shot.at ((float) fc.getX() + 12.0f, (float) fc.getY() + 51.0f), pc::accent, 8));
    EXPECT_TRUE (colourNear (shot.at ((float) s.getCellRect (1).getX() + 12.0f, barY), pc::purple, 8));
    const auto h = s.getCellRect (7);
    EXPECT_TRUE (colourNear (shot.at ((float) h.getX() + 12.0f, (float) h.getY() + 51.0f), pc::cellLit));
}

TEST (ScreenPaint, SelectedStepTurnsTheFramePurpleAndNamesTheStep)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setCells (sampleCells());
    s.setStep (true, 11);
    const auto shot = shoot (s, 1.0f, "screen-step");

    EXPECT_TRUE (colourNear (shot.at (1, 90), pc::purple, 10));
    EXPECT_TRUE (colourNear (shot.at (kW - 2, 90), pc::purple, 10));
    // "LOCK  STEP 12" at the top right; tempo moved left of it, still drawn.
    EXPECT_GT (countNear (shot, { kW - 110, 4, 98, 14 }, pc::purple, 40), 0);
    EXPECT_GT (countNear (shot, { kW - 250, 4, 150, 14 }, pc::screenDim, 40), 0);
    // The tempo's text would leave dozens of its grey pixels there; a stray edge pixel of the
    // purple text may come close to grey.
    EXPECT_LE (countNear (shot, { kW - 110, 4, 98, 14 }, pc::screenDim, 10), 2);
}

TEST (ScreenPaint, EnvelopeRowsDrawTheSustainLevelAndHoveredColumn)
{
    ScreenFixture f;
    auto& s = f.screen;
    Screen::CellRecords rs;
    const char* values[8] { "12 ms", "300 ms", "50 %", "1.2 s", "1 ms", "80 ms", "100 %", "400 ms" };
    for (int c = 0; c < 8; ++c)
        rs[(size_t) c] = cell ("ENV", values[c]);
    s.setCells (rs);
    s.setDrawMode (Screen::kEnvelopes);
    s.setEnvelope ({ 0.1f, 0.3f, 0.5f, 0.4f, 0.0f, 0.2f, 1.0f, 0.4f });
    const auto dec = s.getCellRect (5);
    s.mouseMove (mouseAt (s, (float) dec.getCentreX(), (float) dec.getCentreY()));
    ASSERT_EQ (s.getHoverCell(), 5);

    const auto shot = shoot (s, 1.0f, "screen-envelope");

    // Columns of (W - 28) / 4 from x 14 are the hit rectangles, filter row above amp.
    EXPECT_EQ (s.getCellRect (1).getX(), 14 + 342);
    EXPECT_EQ (s.getCellRect (1).getWidth(), 342);
    EXPECT_LT (s.getCellRect (1).getBottom(), s.getCellRect (5).getY() + 1);

    // Filter sustain at half height between the middle columns, amp sustain at the top.
    const auto fRow = s.getCellRect (0), aRow = s.getCellRect (4);
    const float fTop = (float) fRow.getY() + 8.0f, fBottom = (float) fRow.getBottom() - 24.0f;
    const juce::Colour stroke = pc::screenBg.overlaidWith (pc::screenFg.withAlpha (0.85f));
    EXPECT_GT (countNear (shot, { 690, juce::roundToInt ((fTop + fBottom) * 0.5f) - 1, 16, 3 }, stroke, 40), 10);
    EXPECT_EQ (countNear (shot, { 690, (int) fTop, 16, 8 }, stroke, 60), 0);
    EXPECT_GT (countNear (shot, { 690, aRow.getY() + 7, 16, 3 }, pc::cellLit.overlaidWith (pc::screenFg.withAlpha (0.85f)), 40), 10);

    // Titles in dim at x 32; the hovered column is lit with its value in accent.
    EXPECT_GT (countNear (shot, { 32, fRow.getY() + 4, 80, 12 }, pc::screenDim, 40), 0);
    EXPECT_GT (countNear (shot, { 32, aRow.getY() + 4, 80, 12 }, pc::screenDim, 40), 0);
    EXPECT_TRUE (colourNear (shot.at ((float) dec.getRight() - 6, (float) dec.getY() + 6), pc::cellLit));
    EXPECT_TRUE (colourNear (shot.at ((float) aRow.getRight() - 6, (float) aRow.getY() + 6), pc::screenBg));
    EXPECT_GT (countNear (shot, { dec.getX() + 40, dec.getBottom() - 21, 120, 18 }, pc::accent), 5);
    EXPECT_EQ (countNear (shot, { aRow.getX() + 40, aRow.getBottom() - 21, 120, 18 }, pc::accent), 0);
    // The divider between the rows.
    EXPECT_TRUE (colourNear (shot.at (700, (float) aRow.getY()), pc::lineSoft));
}

TEST (ScreenPaint, CompactGridUnderAClippedDrawingArea)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setCells (sampleCells());
    std::vector<juce::Rectangle<int>> painted;
    int zonePaints = 0;
    s.waveformPainter = [&] (juce::Graphics& g, juce::Rectangle<int> area) {
        painted.push_back (area);
        g.setColour (juce::Colours::darkcyan);
        g.fillRect (0, 0, kW, kH); // the screen clips it to the area
    };
    s.zonePainter = [&] (juce::Graphics&, juce::Rectangle<int>) { ++zonePaints; };
    s.setDrawMode (Screen::kWaveform);
    s.setFocusCell (1);
    const auto hot = s.getCellRect (4);
    s.mouseMove (mouseAt (s, (float) hot.getCentreX(), (float) hot.getCentreY()));

    const auto shot = shoot (s, 1.0f, "screen-compact");

    ASSERT_EQ (painted.size(), 1u);
    EXPECT_EQ (painted[0], juce::Rectangle<int> (14, 32, kW - 28, kH - 138));
    EXPECT_EQ (zonePaints, 0);
    EXPECT_TRUE (s.getAreaRect().isEmpty()); // no area gestures on the waveform
    EXPECT_TRUE (colourNear (shot.at (700, 50), juce::Colours::darkcyan));
    EXPECT_TRUE (colourNear (shot.at (700, 28), pc::screenBg));
    EXPECT_TRUE (colourNear (shot.at (700, 80), pc::screenBg));

    // Compact cells: no background unless hovered, thin bar 4 pixels above the bottom.
    const auto a = s.getCellRect (0);
    EXPECT_EQ (a, juce::Rectangle<int> (16, kH - 96 + 1, 338, 37));
    EXPECT_TRUE (colourNear (shot.at ((float) a.getRight() - 4, (float) a.getY() + 20), pc::screenBg));
    EXPECT_TRUE (colourNear (shot.at ((float) hot.getRight() - 4, (float) hot.getY() + 20), pc::cellLit));
    const auto track = pc::screenBg.overlaidWith (pc::screenDim.withAlpha (0.28f));
    EXPECT_TRUE (colourNear (shot.at ((float) a.getX() + 12.0f, (float) a.getBottom() - 5.0f), track.overlaidWith (pc::screenFg.withAlpha (0.7f)), 6));
    EXPECT_TRUE (colourNear (shot.at ((float) a.getRight() - 12.0f, (float) a.getBottom() - 5.0f), track, 6));
    EXPECT_TRUE (colourNear (shot.at ((float) a.getX() + 12.0f, (float) a.getBottom() - 3.0f), pc::screenBg));

    // The zone-map mode uses the other painter and takes area gestures there.
    s.setDrawMode (Screen::kZoneMap);
    shoot (s);
    EXPECT_EQ (zonePaints, 1);
    EXPECT_EQ (s.getAreaRect(), s.drawingArea());
}

TEST (ScreenGeometry, CellAtFollowsTheGridAndSkipsEmptyCells)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setCells (sampleCells()); // D (3) is empty

    EXPECT_EQ (s.getCellRect (0), juce::Rectangle<int> (16, 31, 338, 60));
    EXPECT_EQ (s.getCellRect (5), juce::Rectangle<int> (14 + 342 + 2, 31 + 62, 338, 60));
    EXPECT_EQ (s.getCellRect (7), juce::Rectangle<int> (14 + 1026 + 2, 31 + 62, 338, 60));

    struct Case
    {
        int x, y, cell;
    };
    const Case cases[] {
        { 16, 31, 0 },   // top-left corner of A
        { 353, 90, 0 },  // bottom-right corner of A
        { 354, 60, -1 }, // the gap between A and B
        { 15, 60, -1 },  // left of A
        { 100, 30, -1 }, // above the grid
        { 100, 91, -1 }, // the two-pixel gap between the rows
        { 100, 92, -1 },
        { 100, 93, 4 },    // E
        { 1200, 60, -1 },  // D is empty
        { 1200, 120, 7 },  // H
        { 1200, 153, -1 }, // under the grid
    };
    for (const auto& c : cases)
        EXPECT_EQ (s.cellAt ({ c.x, c.y }), c.cell) << c.x << "," << c.y;

    // Compact and envelope grids move the rectangles with the mode.
    s.setDrawMode (Screen::kWaveform);
    EXPECT_EQ (s.cellAt ({ 100, 60 }), -1);
    EXPECT_EQ (s.cellAt ({ 100, 100 }), 0);
    s.setDrawMode (Screen::kEnvelopes);
    EXPECT_EQ (s.cellAt ({ 14, 40 }), 0);
    EXPECT_EQ (s.cellAt ({ kW - 15, 150 }), 7);
}

TEST (ScreenMouse, CellGesturesReachTheirCallbacks)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setCells (sampleCells());
    std::vector<juce::String> log;
    auto note = [&log] (const char* what) { return [&log, what] (int c) { log.push_back (juce::String (what) + " " + juce::String (c)); }; };
    s.onPress = note ("press");
    s.onDown = note ("down");
    s.onRelease = note ("release");
    s.onDoubleClick = note ("double");
    s.onAltClick = note ("alt");
    s.onMenu = note ("menu");
    s.onDrag = [&log] (int c, float d, bool fine) { log.push_back ("drag " + juce::String (c) + " " + juce::String (d, 2) + (fine ? " fine" : "")); };
    s.onWheel = [&log] (int c, float d, bool fine) { log.push_back ("wheel " + juce::String (c) + " " + juce::String (d, 2) + (fine ? " fine" : "")); };

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // A drag on B: up is positive, sideways counts when it moved more, stillness is ignored.
    s.mouseDown (mouseAt (s, 500, 60));
    s.mouseDrag (mouseAt (s, 500, 50));
    s.mouseDrag (mouseAt (s, 503, 52));
    s.mouseDrag (mouseAt (s, 503, 52));
    s.mouseDrag (mouseAt (s, 500, 56, shift));
    s.mouseUp (mouseAt (s, 500, 56));
    EXPECT_EQ (s.getDragCell(), -1);
    // Right click, ctrl click, alt click, double click; nothing on the empty D.
    s.mouseDown (mouseAt (s, 500, 60, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    s.mouseDown (mouseAt (s, 100, 60, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    s.mouseDown (mouseAt (s, 100, 120, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    s.mouseDoubleClick (mouseAt (s, 100, 120, {}, 2));
    s.mouseDown (mouseAt (s, 1200, 60));
    s.mouseDrag (mouseAt (s, 1200, 40));
    s.mouseUp (mouseAt (s, 1200, 40));
    s.mouseDoubleClick (mouseAt (s, 1200, 60, {}, 2));
    // Wheel: with its sign, fine with shift; a sideways-only wheel and the empty cell do nothing.
    s.mouseWheelMove (mouseAt (s, 800, 120), wheelOf (0.25f));
    s.mouseWheelMove (mouseAt (s, 800, 120, shift), wheelOf (-0.5f));
    s.mouseWheelMove (mouseAt (s, 800, 120), wheelOf (0.0f));
    s.mouseWheelMove (mouseAt (s, 1200, 60), wheelOf (1.0f));

    const std::vector<juce::String> expected {
        "press 1", "down 1", "drag 1 10.00", "drag 1 3.00", "drag 1 -4.00 fine", "release 1",
        "menu 1", "menu 0", "alt 4", "double 4",
        "wheel 6 0.25", "wheel 6 -0.50 fine"
    };
    EXPECT_EQ (log, expected);
}

TEST (ScreenMouse, AreaGesturesTakeThePressWhenTheCallbackAcceptsIt)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setCells (sampleCells());
    s.setDrawMode (Screen::kZoneMap);
    std::vector<juce::String> log;
    bool take = true;
    s.onAreaDown = [&] (juce::Point<int> p, const juce::MouseEvent&) { log.push_back ("down " + p.toString()); return take; };
    s.onAreaDrag = [&] (juce::Point<int> p) { log.push_back ("drag " + p.toString()); };
    s.onAreaHover = [&] (juce::Point<int> p) { log.push_back ("hover " + p.toString()); };
    s.onAreaUp = [&] { log.push_back ("up"); };
    s.onPress = [&] (int c) { log.push_back ("press " + juce::String (c)); };
    s.onDrag = [&] (int c, float, bool) { log.push_back ("cell drag " + juce::String (c)); };

    s.mouseMove (mouseAt (s, 100, 40));
    s.mouseMove (mouseAt (s, 100, 100)); // over cell A, outside the area: no hover call
    EXPECT_EQ (s.getHoverCell(), 0);
    s.mouseDown (mouseAt (s, 100, 40));
    EXPECT_TRUE (s.isAreaDragging());
    s.mouseDrag (mouseAt (s, 100, 100)); // stays an area gesture over a cell
    s.mouseUp (mouseAt (s, 100, 100));
    EXPECT_FALSE (s.isAreaDragging());
    take = false;
    s.mouseDown (mouseAt (s, 100, 40)); // refused, and no cell there
    s.mouseDrag (mouseAt (s, 100, 30));
    s.mouseUp (mouseAt (s, 100, 30));

    const std::vector<juce::String> expected { "hover 100, 40", "down 100, 40", "drag 100, 100", "up", "down 100, 40" };
    EXPECT_EQ (log, expected);
}

TEST (ScreenRefresh, UnchangedSnapshotsRepaintNothing)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setVisible (true);
    int count = 0;
    juce::Rectangle<int> area;
    s.setCachedComponentImage (new RepaintCounter (count, area));

    const auto cells = sampleCells();
    Screen::Status st;
    st.tempo = "128.0";
    const std::array<float, 8> env { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
    auto writeAll = [&] {
        s.setCells (cells);
        s.setStatus (st);
        s.setFocusCell (2);
        s.setDrawMode (Screen::kCellsOnly);
        s.setStep (false, 0);
        s.setEnvelope (env);
    };
    writeAll();
    EXPECT_GT (count, 0);

    count = 0;
    for (int tick = 0; tick < 3; ++tick)
        writeAll();
    EXPECT_EQ (count, 0);

    // One changed value repaints that cell only.
    auto changed = cells;
    changed[6].valueText = "+13";
    count = 0;
    area = {};
    s.setCells (changed);
    EXPECT_GT (count, 0);
    EXPECT_TRUE (s.getCellRect (6).expanded (2).contains (area)) << area.toString();

    s.setCachedComponentImage (nullptr);
}

TEST (ScreenAccess, EachCellReadsAndStepsThroughAScreenReader)
{
    ScreenFixture f;
    auto& s = f.screen;
    s.setCells (sampleCells());
    std::vector<std::pair<int, int>> steps;
    s.onAccessibleStep = [&] (int c, int n) { steps.emplace_back (c, n); };

    s.setVisible (true);
    ASSERT_EQ (s.getNumChildComponents(), 8);
    for (int c = 0; c < 8; ++c)
    {
        auto* proxy = s.getChildComponent (c);
        EXPECT_EQ (proxy->getBounds(), s.getCellRect (c));
        EXPECT_FALSE (proxy->getWantsKeyboardFocus());
        bool self = true, children = true;
        proxy->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
    EXPECT_EQ (s.getComponentAt (100, 60), &s); // clicks reach the screen, not the stand-ins

    auto handlerOf = [&] (int c) { return s.cellProxy (c).createAccessibilityHandler(); };
    auto a = handlerOf (0);
    EXPECT_EQ (a->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (a->getTitle(), "CUTOFF");
    ASSERT_NE (a->getValueInterface(), nullptr);
    EXPECT_EQ (a->getValueInterface()->getCurrentValueAsString(), "2.40 kHz");
    EXPECT_EQ (handlerOf (3)->getRole(), juce::AccessibilityRole::staticText);

    // Increment and decrement as the platform does them: the current value plus or minus the interval.
    auto* v = a->getValueInterface();
    const auto range = v->getRange();
    ASSERT_TRUE (range.isValid());
    v->setValue (v->getCurrentValue() + range.getInterval());
    v->setValue (v->getCurrentValue() - range.getInterval());
    auto h = handlerOf (7); // H has no bar: still steps
    h->getValueInterface()->setValue (h->getValueInterface()->getCurrentValue() + 1.0);
    const std::vector<std::pair<int, int>> expected { { 0, 1 }, { 0, -1 }, { 7, 1 } };
    EXPECT_EQ (steps, expected);
    EXPECT_TRUE (handlerOf (3)->getValueInterface()->isReadOnly());

    // An empty cell that gets a value becomes a slider.
    auto cells = s.cells();
    cells[3] = cell ("SPREAD", "12 %");
    s.setCells (cells);
    EXPECT_EQ (handlerOf (3)->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (handlerOf (3)->getTitle(), "SPREAD");

    // The stand-ins follow the cells into the compact grid.
    s.setDrawMode (Screen::kZoneMap);
    EXPECT_EQ (s.getChildComponent (4)->getBounds(), s.getCellRect (4));
}
