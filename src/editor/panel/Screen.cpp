/*
 * Draws the panel's display and turns pointer gestures on it into cell-indexed callbacks. The
 * editor pushes state through the setters, and each setter compares the new state with what is
 * stored and repaints only the changed region. layout() places the eight cell rectangles for the
 * current draw mode and layoutText() works out the header and footer boxes, so paint reads only
 * cached geometry. Mouse handlers map a point to a cell with cellAt over those rectangles, and the
 * same rectangles position the eight CellProxy children that screen readers see in place of the
 * cells. Each proxy's handler reads its cell's record live from the screen, and setCells tells the
 * proxy what changed.
 */
#include "editor/panel/Screen.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
namespace
{
// The screen's geometry, as functions of its size (1396 by 180 on the panel).
constexpr int kHeaderH = 22;
// Header and footer strip heights; setStatus repaints exactly these two strips, and paintFrame
// draws a divider at each.
constexpr int kFooterH = 18;
constexpr int kSide = 12;   // text and dividers keep this far from the edges
// Envelope rows split the height between kEnvTop and kEnvBottomGap: at 180 pixels each row is (180
// - 20 - 24) / 2 = 68 high, so row 0 starts at 24 and row 1 at 92.
constexpr int kEnvTop = 24; // envelope rows, between the header and the footer
constexpr int kEnvBottomGap = 20;

// Grid and drawing-area rectangles for a w by h screen. On 1396 by 180 the full grid is {0, 30,
// 1396, 124}, the compact grid {0, 84, 1396, 78} and the drawing area {14, 32, 1368, 42}, which
// ends at 74, above the compact grid.
juce::Rectangle<int> fullGrid (int w, int h) { return { 0, 30, w, h - 56 }; }
juce::Rectangle<int> compactGrid (int w, int h) { return { 0, h - 96, w, 78 }; }
juce::Rectangle<int> drawArea (int w, int h) { return { 14, 32, w - 28, h - 138 }; }

// Width of one of four columns after a 14 pixel margin on each side: 1396 gives (1396 - 28) / 4 =
// 342. layout and buildEnvelopePaths pass the full screen width, so envelope columns use the same
// width as grid columns.
float columnWidth (int areaWidth) { return (float) (areaWidth - 28) / 4.0f; }

// A cell's hit rectangle in a grid area: four columns, two rows.
juce::Rectangle<int> gridCell (juce::Rectangle<int> a, int c)
{
    // Cells 0 to 3 fill the top row and 4 to 7 the bottom. On the full grid at 1396 by 180, cell 5
    // has column 1 and row 1: left = 0 + 14 + 342 = 356 and top = 30 + 1 + 62 = 93, giving {358,
    // 93, 338, 60}; the 2 pixel insets leave a gap between neighbours.
    const float cw = columnWidth (a.getWidth());
    const int half = a.getHeight() / 2;
    const int left = a.getX() + 14 + juce::roundToInt ((float) (c % 4) * cw);
    const int top = a.getY() + 1 + (c / 4) * half;
    // The width is floored at 0, so a very narrow screen yields an empty rectangle rather than a
    // negative width.
    return { left + 2, top, std::max (juce::roundToInt (cw) - 4, 0), half - 2 };
}

// Column labels for the envelope subpage, indexed by the cell's position within its row.
const char* const kStageNames[4] { "ATK", "DEC", "SUS", "REL" };

// Cell index as a letter counted from 'A': cell 0 is A and cell 7 is H. It is shown at the right
// of each non-empty cell's label row and used as the fallback accessible title.
juce::String letterOf (int cell) { return juce::String::charToString ((juce::juce_wchar) ('A' + cell)); }
} // namespace

// Fonts are built once per screen and kept behind a pointer, so paint never constructs them; the
// Compact variants are used for cells drawn under the drawing area.
struct Screen::Fonts
{
    juce::Font step = type::mono (8.5f, 0.14f);
    juce::Font pattern = type::mono (10.0f, 0.1f);
    juce::Font preset = type::mono (10.0f, 0.08f);
    juce::Font header = type::mono (10.0f, 0.06f);
    juce::Font footer = type::mono (9.5f, 0.08f);
    juce::Font label = type::mono (10.0f, 0.1f);
    juce::Font labelCompact = type::mono (9.0f, 0.1f);
    juce::Font letter = type::mono (9.0f, 0.06f);
    juce::Font letterCompact = type::mono (8.0f, 0.06f);
    juce::Font value = type::mono (24.0f, 0.0f);
    juce::Font valueCompact = type::mono (15.0f, 0.0f);
    juce::Font envTitle = type::mono (10.0f, 0.12f);
    juce::Font stage = type::mono (8.5f, 0.08f);
    juce::Font envValue = type::mono (14.0f, 0.0f);
};

//==============================================================================
Screen::CellProxy::CellProxy (Screen& owner, int cellIndex) : screen (owner), cell (cellIndex)
{
    // All mouse input passes through to the Screen, which does its own hit testing; the proxy
    // exists only for accessibility.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

std::unique_ptr<juce::AccessibilityHandler> Screen::CellProxy::createAccessibilityHandler()
{
    // Exposes the cell's value bar as a 0 to 100 value. Each call reads the record afresh from the
    // screen, so the value follows setCells without the handler being rebuilt.
    struct Value : juce::AccessibilityValueInterface
    {
        Value (Screen& s, int c) : screen (s), cell (c) {}

        const CellRecord& record() const { return screen.cells()[(size_t) cell]; }
        // Where the value bar stands, kept off the ends so a step either way is
        // never clamped away before it reaches the editor.
        double position() const
        {
            // Cells without a value bar report the middle, 50. A fraction of 0 gives position 1,
            // so a decrement to 0 still differs from it.
            return record().hasValue ? juce::jlimit (1.0, 99.0, (double) record().fraction * 100.0) : 50.0;
        }

        // Read-only for empty cells and whenever no step callback is set; setValue then does
        // nothing.
        bool isReadOnly() const override { return record().empty || ! screen.onAccessibleStep; }
        double getCurrentValue() const override { return position(); }
        juce::String getCurrentValueAsString() const override { return record().valueText; }
        void setValue (double newValue) override
        {
            if (isReadOnly())
                return;
            // The requested value becomes whole steps, and any nonzero difference counts as at
            // least one. From position 40, a request of 40.3 rounds to 0 but sends +1, a request
            // of 37.6 sends -2, and exactly 40 sends nothing.
            const double d = newValue - position();
            const int steps = d > 0.0 ? std::max (1, juce::roundToInt (d)) : (d < 0.0 ? std::min (-1, juce::roundToInt (d)) : 0);
            if (steps != 0)
                screen.onAccessibleStep (cell, steps);
        }
        // Typed values are ignored; the cell changes only by steps.
        void setValueAsString (const juce::String&) override {}
        AccessibleValueRange getRange() const override { return { { 0.0, 100.0 }, 1.0 }; }

        Screen& screen;
        int cell;
    };

    struct Handler : juce::AccessibilityHandler
    {
        Handler (CellProxy& p, juce::AccessibilityRole r, juce::AccessibilityActions a)
            : AccessibilityHandler (p, r, std::move (a), { std::make_unique<Value> (p.screen, p.cell) }),
              proxy (p) {}

        // The title is the cell's current label, or "Cell" and its letter when the label is empty.
        juce::String getTitle() const override
        {
            const auto& label = proxy.screen.cells()[(size_t) proxy.cell].label;
            return label.isNotEmpty() ? label : "Cell " + letterOf (proxy.cell);
        }

        CellProxy& proxy;
    };

    // Role and actions are fixed when the handler is built: an empty cell becomes static text with
    // no actions, and any other cell a slider with press and menu actions. recordChanged
    // invalidates the handler when emptiness flips, so the next request rebuilds it with the other
    // role.
    const bool empty = screen.cells()[(size_t) cell].empty;
    juce::AccessibilityActions actions;
    if (! empty)
    {
        // Each action checks emptiness again when it runs, since the record may have changed after
        // the handler was built, and does nothing when its callback is unset.
        actions.addAction (juce::AccessibilityActionType::press, [this] {
            if (screen.onPress && ! screen.cells()[(size_t) cell].empty)
                screen.onPress (cell);
        });
        actions.addAction (juce::AccessibilityActionType::showMenu, [this] {
            if (screen.onMenu && ! screen.cells()[(size_t) cell].empty)
                screen.onMenu (cell);
        });
    }
    return std::make_unique<Handler> (*this, empty ? juce::AccessibilityRole::staticText : juce::AccessibilityRole::slider, std::move (actions));
}

// Tells a listening screen reader what changed; an empty cell turning into a control
// (or back) needs a handler of the other role.
void Screen::CellProxy::recordChanged (const CellRecord& before, const CellRecord& now)
{
    // A change in emptiness means a different role, which only a new handler can give, so no
    // events are sent through the old one.
    if (before.empty != now.empty)
    {
        invalidateAccessibilityHandler();
        return;
    }
    // The handler may not exist yet if no screen reader has asked for it, and then there is no one
    // to notify.
    if (auto* h = getAccessibilityHandler())
    {
        if (before.label != now.label)
            h->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
        if (before.valueText != now.valueText)
            h->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    }
}

//==============================================================================
Screen::Screen() : fonts (std::make_unique<Fonts>())
{
    setTitle ("Screen");
    // Each cell gets a proxy at index c, made a visible child so screen readers find it; its
    // bounds come later from layout via resized.
    for (int c = 0; c < 8; ++c)
    {
        proxies[(size_t) c] = std::make_unique<CellProxy> (*this, c);
        addAndMakeVisible (*proxies[(size_t) c]);
    }
    // Fills the cached header, footer and lock strings before the first paint.
    layoutText();
}

// Defaulted here, where Fonts is a complete type, so the unique_ptr can destroy it.
Screen::~Screen() = default;

//==============================================================================
void Screen::setCells (const CellRecords& records)
{
    for (size_t c = 0; c < 8; ++c)
    {
        // Unchanged cells are skipped entirely, so writing the same records every tick repaints
        // nothing and sends no accessibility events.
        if (records[c] == cellRecords[c])
            continue;
        // The old record is copied before it is overwritten, so the proxy can compare label, value
        // text and emptiness.
        const auto before = cellRecords[c];
        cellRecords[c] = records[c];
        repaintCell ((int) c);
        proxies[c]->recordChanged (before, records[c]);
    }
    // A cell that empties under the pointer stops being hovered.
    if (hoverCell >= 0 && cellRecords[(size_t) hoverCell].empty)
        setHoverCell (-1);
}

void Screen::setStatus (const Status& newStatus)
{
    // Status fills only the header and footer, so after their text boxes are recomputed only those
    // two strips are repainted. The screen's accessible description is rebuilt from status on
    // demand, so a value-changed event is enough.
    if (newStatus == stat)
        return;
    stat = newStatus;
    layoutText();
    repaint (0, 0, getWidth(), kHeaderH);
    repaint (0, getHeight() - kFooterH, getWidth(), kFooterH);
    if (auto* h = getAccessibilityHandler())
        h->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void Screen::setFocusCell (int cell)
{
    if (cell == focusCell)
        return;
    // repaintCell ignores out-of-range indices, so -1, meaning no focus, repaints nothing on
    // either side.
    repaintCell (focusCell);
    focusCell = cell;
    repaintCell (focusCell);
}

void Screen::setDrawMode (int mode)
{
    if (mode == drawMode)
        return;
    // A new mode moves every cell rectangle, so the hover index is dropped without a partial
    // repaint, and the whole screen is laid out and repainted.
    drawMode = mode;
    hoverCell = -1;
    layout();
    repaint();
}

void Screen::setStep (bool selected, int newStep, bool recording)
{
    // Recording yields to a held step: when both are asked for, only the selected state is kept,
    // so the frame is purple.
    recording = recording && ! selected;
    // While neither state is active the step number is not shown, so a change of step alone is
    // neither stored nor repainted; the step is stored once either state turns on.
    if (selected == stepSelected && recording == stepRecording && (! (selected || recording) || newStep == step))
        return;
    stepSelected = selected;
    stepRecording = recording;
    step = newStep;
    // The lock text and lock box change with the step, and tempo and mode shift left to make room;
    // the full repaint then covers the frame colour.
    layoutText();
    repaint();
}

void Screen::setEnvelope (const std::array<float, 8>& values)
{
    // Eight values, four per row: the filter envelope first, then amp, each in attack, decay,
    // sustain, release order, matching kStageNames and the indices buildEnvelopePaths reads.
    if (values == envValues)
        return;
    envValues = values;
    // Paths are rebuilt even while another mode is shown, so switching to envelopes paints current
    // shapes; only in envelope mode is the union of both rows repainted.
    buildEnvelopePaths();
    if (drawMode == kEnvelopes)
        repaint (envelopeRow (0).getUnion (envelopeRow (1)));
}

void Screen::setEnvelopeTitles (const juce::String& filter, const juce::String& amp)
{
    if (filter == envTitles[0] && amp == envTitles[1])
        return;
    envTitles[0] = filter;
    envTitles[1] = amp;
    if (drawMode == kEnvelopes)
        repaint();
}

//==============================================================================
juce::Rectangle<int> Screen::drawingArea() const
{
    return drawArea (getWidth(), getHeight());
}

juce::Rectangle<int> Screen::getCellRect (int cell) const
{
    // Indices outside 0 to 7 give an empty rectangle.
    return juce::isPositiveAndBelow (cell, 8) ? cellRects[(size_t) cell] : juce::Rectangle<int>();
}

int Screen::cellAt (juce::Point<int> p) const
{
    // Empty cells are never hit, so they take no clicks, hover or wheel; the lowest matching index
    // wins.
    for (int c = 0; c < 8; ++c)
        if (! cellRecords[(size_t) c].empty && cellRects[(size_t) c].contains (p))
            return c;
    return -1;
}

juce::Rectangle<int> Screen::envelopeRow (int row) const
{
    // Two equal rows between kEnvTop and the bottom gap, inset 14 on each side; integer division
    // drops any odd pixel.
    const int rowH = (getHeight() - kEnvBottomGap - kEnvTop) / 2;
    return { 14, kEnvTop + row * rowH, getWidth() - 28, rowH };
}

void Screen::resized()
{
    layout();
    layoutText();
}

void Screen::layout()
{
    const int w = getWidth(), h = getHeight();
    // Only zone-map mode has an area for gestures. Elsewhere the empty rectangle contains no
    // point, so the mouse handlers skip the area callbacks.
    areaRect = drawMode == kZoneMap ? drawArea (w, h) : juce::Rectangle<int>();

    if (drawMode == kEnvelopes)
    {
        // One column per stage, filter envelope above, amp below.
        const float cw = columnWidth (w);
        // Cells 0 to 3 take the top row's columns and 4 to 7 the bottom's. Edges are rounded from
        // cumulative positions so adjacent columns share a boundary with no gap: at 1396 wide,
        // column 1 spans 356 to 698.
        for (int c = 0; c < 8; ++c)
        {
            const auto row = envelopeRow (c / 4);
            const int i = c % 4;
            const int left = 14 + juce::roundToInt ((float) i * cw);
            const int right = 14 + juce::roundToInt ((float) (i + 1) * cw);
            cellRects[(size_t) c] = { left, row.getY(), right - left, row.getHeight() };
        }
    }
    else
    {
        // Cells-only uses the full-height grid; every other mode here, waveform and zone map
        // included, uses the compact grid under the drawing area.
        const auto grid = drawMode == kCellsOnly ? fullGrid (w, h) : compactGrid (w, h);
        for (int c = 0; c < 8; ++c)
            cellRects[(size_t) c] = gridCell (grid, c);
    }

    // Proxies track the hit rectangles, so a screen reader's focus matches where the cell is
    // drawn.
    for (size_t c = 0; c < 8; ++c)
        proxies[c]->setBounds (cellRects[c]);
    // The envelope geometry depends on the screen's size, so it is rebuilt here too.
    buildEnvelopePaths();
}

void Screen::layoutText()
{
    const int w = getWidth();
    // Usable width between the side margins; at 1396 wide it is 1372.
    const int usable = w - 2 * kSide;

    // The step is shown one-based: step 0 reads LOCK  STEP 1. The box is right-aligned at the side
    // margin and 14 high, centred in the 22 pixel header at y = 4.
    lockText = (stepRecording ? "REC  STEP " : "LOCK  STEP ") + juce::String (step + 1);
    const int lockW = (int) std::ceil (type::textWidth (fonts->step, lockText));
    lockBox = { w - kSide - lockW, (kHeaderH - 14) / 2, lockW, 14 };

    // The pattern text gets its measured width plus 8, capped at the usable width.
    const int patternW = std::min ((int) std::ceil (type::textWidth (fonts->pattern, stat.pattern)) + 8, usable);
    patternBox = { kSide, 0, std::max (patternW, 0), kHeaderH };

    presetUpper = stat.preset.toUpperCase();
    const int presetX = patternBox.getRight() + 12;
    const int rest = kSide + usable - presetX;
    // The preset box is 280 wide while at least 470 pixels remain right of its start; otherwise it
    // is what remains less 190, floored at 0 below. With presetX at 72 on 1396 wide, rest = 12 +
    // 1372 - 72 = 1312, giving 280; with 400 remaining it is 210.
    const int presetW = rest < 470 ? std::min (rest, rest - 190) : 280;
    presetBox = { presetX, 0, std::max (presetW, 0), kHeaderH };

    // With a step held its label takes the top right corner; tempo and mode make room.
    const int right = stepSelected || stepRecording ? lockBox.getX() - 14 : w - kSide;
    tempoText = stat.tempo + " BPM";
    // Tempo takes the 74 pixels ending at right, and mode the 56 pixels before it.
    tempoBox = { right - 74, 0, 74, kHeaderH };
    modeBox = { tempoBox.getX() - 56, 0, 56, kHeaderH };

    const int footerY = getHeight() - kFooterH;
    levelBox = { w - kSide - 84, footerY, 84, kFooterH };
    // On a sound subpage the footer reads the track followed by SOUND in a 92 wide box; otherwise
    // it shows just the track in 44. Both boxes end at the level box's left edge.
    trackText = stat.sound ? stat.track + " SOUND" : stat.track;
    const int trackW = stat.sound ? 92 : 44;
    trackBox = { levelBox.getX() - trackW, footerY, trackW, kFooterH };
}

void Screen::buildEnvelopePaths()
{
    const float cw = columnWidth (getWidth());
    for (int row = 0; row < 2; ++row)
    {
        const auto r = envelopeRow (row);
        // The curve spans from 8 below the row's top to 24 above its bottom, leaving room for the
        // title and stage text; a 68 high row at y = 24 gives top 32 and bottom 68.
        const float top = (float) r.getY() + 8.0f;
        const float bottom = (float) r.getBottom() - 24.0f;
        const float sustain = juce::jlimit (0.0f, 1.0f, envValues[(size_t) (row * 4 + 2)]);
        // Values are clamped to 0..1; in that row, a sustain of 0.5 sits at y = 68 - 0.5 * 36 =
        // 50.
        const float sy = bottom - sustain * (bottom - top);
        // Attack, decay and release each take up to a column's width, by their times as
        // their controls place them; the sustain holds in between.
        auto span = [&] (int i) { return juce::jlimit (0.0f, 1.0f, envValues[(size_t) (row * 4 + i)]) * cw; };
        // The envelope runs across four columns: at 1396 wide, from x = 14 to x = 1382.
        const float left = 14.0f, right = 14.0f + 4.0f * cw;

        // Each row's four dots are the attack peak at the top, the decay's end at sustain level,
        // the release start at sustain level measured back from the right edge, and the end at the
        // bottom right. With attack 0.25, decay 0.5 and a column width of 342, the peak sits at x
        // = 99.5 and the decay ends at 270.5.
        auto* dots = envDots.data() + row * 4;
        dots[0] = { left + span (0), top };
        dots[1] = { dots[0].x + span (1), sy };
        dots[2] = { right - span (3), sy };
        dots[3] = { right, bottom };

        auto& p = envPaths[row];
        p.clear();
        // The path starts at the bottom left and joins the four dots with straight lines.
        p.startNewSubPath (14.0f, bottom);
        for (int i = 0; i < 4; ++i)
            p.lineTo (dots[i]);
    }
}

void Screen::repaintCell (int cell)
{
    // Out-of-range indices, -1 for none included, repaint nothing, so callers can pass old and new
    // indices without checking them.
    if (juce::isPositiveAndBelow (cell, 8))
        repaint (cellRects[(size_t) cell].expanded (2));
}

//==============================================================================
void Screen::paint (juce::Graphics& g)
{
    // The frame goes first because it fills the background everything else draws over.
    paintFrame (g);
    paintHeader (g);
    paintFooter (g);

    switch (drawMode)
    {
        case kEnvelopes:
            paintEnvelopes (g);
            break;
        case kWaveform:
        case kZoneMap:
        {
            // A mode whose painter is unset leaves the area blank but still draws the cells.
            const auto& painter = drawMode == kWaveform ? waveformPainter : zonePainter;
            if (painter)
            {
                const auto area = drawingArea();
                // The saved state restores the clip before the cells are drawn, so the painter
                // cannot draw outside the area and the cells are not clipped to it.
                juce::Graphics::ScopedSaveState keep (g);
                g.reduceClipRegion (area);
                painter (g, area);
            }
            for (int c = 0; c < 8; ++c)
                paintGridCell (g, c, true);
            break;
        }
        // Cells-only, and any other mode value, draws full-size cells.
        default:
            for (int c = 0; c < 8; ++c)
                paintGridCell (g, c, false);
            break;
    }
}

void Screen::paintFrame (juce::Graphics& g) const
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (pc::screenBg);
    g.fillRoundedRectangle (b, 6.0f);
    g.setColour (juce::Colour (0xff0a0806));
    g.drawRoundedRectangle (b.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (pc::well);
    g.drawRoundedRectangle (b.reduced (2.0f), 5.0f, 3.0f);

    // The lock label is drawn in the frame pass, in the header's right corner that tempo and mode
    // leave free while a step is held or recording.
    if (stepSelected || stepRecording)
    {
        // A held step is purple; the step that step record fills next is red.
        g.setColour (stepSelected ? pc::purple : pc::accent);
        g.drawRoundedRectangle (b.reduced (1.5f), 5.5f, 2.0f);
        g.setFont (fonts->step);
        g.drawText (lockText, lockBox, juce::Justification::centredRight, false);
    }

    g.setColour (pc::lineSoft);
    g.drawHorizontalLine (kHeaderH, (float) kSide, (float) (getWidth() - kSide));
    g.drawHorizontalLine (getHeight() - kFooterH - 1, (float) kSide, (float) (getWidth() - kSide));
}

void Screen::paintHeader (juce::Graphics& g) const
{
    g.setFont (fonts->pattern);
    g.setColour (pc::accent);
    g.drawText (stat.pattern, patternBox, juce::Justification::centredLeft, true);

    g.setFont (fonts->preset);
    g.setColour (pc::screenFg);
    g.drawText (presetUpper, presetBox, juce::Justification::centredLeft, true);

    g.setFont (fonts->header);
    g.setColour (pc::screenDim);
    g.drawText (tempoText, tempoBox, juce::Justification::centredRight, true);
    // For the mode colour, recording wins over playing; otherwise the mode is dim.
    g.setColour (stat.recording ? pc::accent : (stat.playing ? pc::green : pc::screenDim));
    g.drawText (stat.mode, modeBox, juce::Justification::centredRight, true);
}

void Screen::paintFooter (juce::Graphics& g) const
{
    // Dots sit 3 above the footer's middle, so a 6 high dot centres there: at 180 high, top = 162
    // + 9 - 3 = 168.
    const float top = (float) (getHeight() - kFooterH) + (float) kFooterH * 0.5f - 3.0f;
    for (int i = 0; i < stat.subpageCount; ++i)
    {
        // One dot per subpage, 11 apart from x = 13; the current one is filled with accent and the
        // rest are outlined and faint. A subpage index out of range fills none.
        const float x = 13.0f + 11.0f * (float) i;
        if (i == stat.subpage)
        {
            g.setColour (pc::accent);
            g.fillEllipse (x, top, 6.0f, 6.0f);
        }
        else
        {
            g.setColour (pc::screenDim.withAlpha (0.35f));
            g.drawEllipse (x + 0.5f, top + 0.5f, 5.0f, 5.0f, 1.0f);
        }
    }

    g.setFont (fonts->footer);
    g.setColour (pc::screenDim);
    g.drawText (stat.level, levelBox, juce::Justification::centredRight, true);
    g.setColour (stat.sound ? pc::accent : pc::screenFg);
    g.drawText (trackText, trackBox, juce::Justification::centredRight, true);
}

void Screen::paintGridCell (juce::Graphics& g, int c, bool compact) const
{
    const auto& r = cellRecords[(size_t) c];
    const auto box = cellRects[(size_t) c];
    const bool hovered = c == hoverCell, dragged = c == dragCell, focused = c == focusCell;

    // Full cells fill the background of any non-empty cell, brighter when hovered; compact cells
    // fill it only while hovered, leaving the drawing area visible behind them.
    if (! r.empty && (! compact || hovered))
    {
        g.setColour (hovered && ! compact ? pc::cellLit.brighter (0.35f) : pc::cellLit);
        g.fillRoundedRectangle (box.toFloat(), 3.0f);
    }
    if (focused)
    {
        g.setColour (pc::accent);
        g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 3.0f, 1.0f);
    }

    // Inactive cells draw all their text and bar at 0.38 of their alpha through ink; the
    // background and the focus outline above are not dimmed.
    const float alpha = r.inactive ? 0.38f : 1.0f;
    auto ink = [&g, alpha] (juce::Colour colour) { g.setColour (colour.withMultipliedAlpha (alpha)); };

    const auto column = box.reduced (10, 0);
    // Compact rows are shorter: the label sits 3 down and 11 high rather than 6 and 12, and the
    // value 13 down and 18 high rather than 19 and 28.
    const juce::Rectangle<int> labelRow { column.getX(), box.getY() + (compact ? 3 : 6), column.getWidth(), compact ? 11 : 12 };
    g.setFont (compact ? fonts->labelCompact : fonts->label);
    ink (r.empty ? pc::faint : pc::screenDim);
    g.drawText (r.label, labelRow, juce::Justification::centredLeft, true);
    if (! r.empty)
    {
        g.setFont (compact ? fonts->letterCompact : fonts->letter);
        // The letter turns accent when the cell is hovered, dragged or focused.
        ink (hovered || dragged || focused ? pc::accent : pc::faint);
        g.drawText (letterOf (c), labelRow, juce::Justification::centredRight, false);
    }

    const juce::Rectangle<int> valueRow { column.getX(), box.getY() + (compact ? 13 : 19), column.getWidth(), compact ? 18 : 28 };
    g.setFont (compact ? fonts->valueCompact : fonts->value);
    // The value colour follows a precedence: an empty cell is faint, then a drag is accent, then a
    // lock is purple.
    ink (r.empty ? pc::faint : (dragged ? pc::accent : (r.locked ? pc::purple : pc::screenFg)));
    g.drawText (r.valueText, valueRow, juce::Justification::centredLeft, true);

    // No bar is drawn without a value; the label and value text above are still drawn for empty
    // cells, in faint ink.
    if (r.empty || ! r.hasValue)
        return;
    // Compact bars run along the cell's bottom, 6 pixels up; full bars sit 50 below the cell's
    // top, under the value.
    const auto track = compact ? juce::Rectangle<float> ((float) box.getX() + 10.0f, (float) box.getBottom() - 6.0f, (float) box.getWidth() - 20.0f, 2.0f)
                               : juce::Rectangle<float> ((float) column.getX(), (float) box.getY() + 50.0f, (float) column.getWidth(), 3.0f);
    const float corner = compact ? 1.0f : 1.5f;
    ink (pc::screenDim.withAlpha (0.28f));
    g.fillRoundedRectangle (track, corner);
    // Dragging lights the bar only in compact mode; in full mode the drag shows in the value
    // colour instead.
    const bool lit = hovered || focused || (compact && dragged);
    ink (r.locked ? pc::purple : (lit ? pc::accent : pc::screenFg.withAlpha (compact ? 0.7f : 0.75f)));
    // The fraction is clamped, so a value outside 0..1 draws an empty or full bar; a zero width is
    // skipped.
    const float filled = juce::jlimit (0.0f, 1.0f, r.fraction) * track.getWidth();
    if (filled > 0.0f)
        g.fillRoundedRectangle (track.withWidth (filled), corner);
}

void Screen::paintEnvelopes (juce::Graphics& g) const
{
    for (int row = 0; row < 2; ++row)
    {
        const auto r = envelopeRow (row);
        for (int i = 0; i < 4; ++i)
        {
            const int c = row * 4 + i;
            // A column is shaded while it is hovered or dragged.
            if (c == hoverCell || c == dragCell)
            {
                g.setColour (pc::cellLit);
                g.fillRoundedRectangle (cellRects[(size_t) c].reduced (1).toFloat(), 3.0f);
            }
        }

        g.setFont (fonts->envTitle);
        g.setColour (pc::screenDim);
        g.drawText (envTitles[row], juce::Rectangle<int> (32, r.getY() + 4, 240, 12), juce::Justification::centredLeft, true);

        g.setColour (pc::screenFg.withAlpha (0.85f));
        // Mitered joins keep the corners at the dots sharp.
        g.strokePath (envPaths[row], juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        g.setColour (pc::screenFg);
        for (int i = 0; i < 4; ++i)
        {
            const auto d = envDots[(size_t) (row * 4 + i)];
            g.fillEllipse (d.x - 2.0f, d.y - 2.0f, 4.0f, 4.0f);
        }

        const int textY = r.getBottom() - 21;
        for (int i = 0; i < 4; ++i)
        {
            const int c = row * 4 + i;
            const auto col = cellRects[(size_t) c];
            g.setFont (fonts->stage);
            g.setColour (pc::screenDim);
            g.drawText (kStageNames[i], juce::Rectangle<int> (col.getX() + 10, textY, 28, 18), juce::Justification::centredLeft, false);
            g.setFont (fonts->envValue);
            const auto& rec = cellRecords[(size_t) c];
            g.setColour (rec.empty ? pc::faint : (c == hoverCell || c == dragCell ? pc::accent : pc::screenFg));
            g.drawText (rec.valueText, juce::Rectangle<int> (col.getX() + 40, textY, col.getWidth() - 50, 18), juce::Justification::centredLeft, true);
        }
    }
    g.setColour (pc::lineSoft);
    // The divider between the filter and amp rows.
    g.drawHorizontalLine (envelopeRow (1).getY(), (float) kSide, (float) (getWidth() - kSide));
}

//==============================================================================
void Screen::setHoverCell (int cell)
{
    if (cell == hoverCell)
        return;
    repaintCell (hoverCell);
    hoverCell = cell;
    repaintCell (hoverCell);
    // Over a cell the cursor is the up-down resize one; elsewhere the parent's cursor shows.
    setMouseCursor (cell >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::ParentCursor);
}

void Screen::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Area hover is reported only in zone-map mode, since areaRect is empty otherwise, and cell
    // hover is still updated.
    if (areaRect.contains (p) && onAreaHover)
        onAreaHover (p);
    setHoverCell (cellAt (p));
}

void Screen::mouseExit (const juce::MouseEvent&)
{
    setHoverCell (-1);
}

void Screen::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The area callback decides first; returning true claims the whole gesture, so later drags and
    // the release go to the area callbacks instead of a cell.
    if (areaRect.contains (p) && onAreaDown && onAreaDown (p, e))
    {
        areaDragging = true;
        return;
    }

    const int c = cellAt (p);
    if (c < 0)
        return;
    // Ctrl-click opens the menu everywhere, as it does on the Mac.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (onMenu)
            onMenu (c);
    }
    else if (e.mods.isAltDown())
    {
        if (onAltClick)
            onAltClick (c);
    }
    else if (e.getNumberOfClicks() == 1)
    {
        // The second press of a double click is the double click's: it presses nothing
        // and opens no second gesture.
        dragCell = c;
        // Drag deltas are measured from this press point onward.
        lastDragX = e.position.x;
        lastDragY = e.position.y;
        repaintCell (c);
        // Every single-click press on a cell sends onPress before onDown, and the cell repaints to
        // show the drag highlight.
        if (onPress)
            onPress (c);
        if (onDown)
            onDown (c);
    }
}

void Screen::mouseDrag (const juce::MouseEvent& e)
{
    if (areaDragging)
    {
        if (onAreaDrag)
            onAreaDrag (e.getPosition());
        return;
    }
    if (dragCell < 0)
        return;

    // Each event yields its movement since the previous one, so delta is incremental; vertical
    // wins ties. Moving 3 right and 1 up gives 3, and moving 2 right and 2 up gives 2 from the
    // vertical.
    const float dy = lastDragY - e.position.y; // up is more
    const float dx = e.position.x - lastDragX;
    lastDragX = e.position.x;
    lastDragY = e.position.y;
    const float delta = std::abs (dy) < std::abs (dx) ? dx : dy;
    if (delta != 0.0f && onDrag)
        onDrag (dragCell, delta, e.mods.isShiftDown());
}

void Screen::mouseUp (const juce::MouseEvent&)
{
    // An area gesture ends with onAreaUp, and a cell gesture with onRelease, which is sent only
    // when a cell drag was started.
    if (areaDragging)
    {
        areaDragging = false;
        if (onAreaUp)
            onAreaUp();
    }
    else if (dragCell >= 0 && onRelease)
    {
        onRelease (dragCell);
    }
    // dragCell is cleared in both cases, and its cell repaints without the drag highlight.
    const int was = dragCell;
    dragCell = -1;
    repaintCell (was);
}

void Screen::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double clicks arrive here, separately from mouseDown, which ignores the second press.
    const int c = cellAt (e.getPosition());
    if (c >= 0 && onDoubleClick)
        onDoubleClick (c);
}

void Screen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int c = cellAt (e.getPosition());
    if (c < 0)
    {
        // Wheel movement off any cell goes to the base Component handling instead of being
        // consumed.
        Component::mouseWheelMove (e, wheel);
        return;
    }
    // Shift with the wheel arrives as a sideways movement on a Mac: the fine step.
    const bool sideways = wheel.deltaY == 0.0f && e.mods.isShiftDown();
    // Sideways movement is used only when there is no vertical movement and shift is held; the
    // fine flag is shift either way.
    const float delta = sideways ? wheel.deltaX : wheel.deltaY;
    if (delta != 0.0f && onWheel)
        onWheel (c, delta, e.mods.isShiftDown());
}

juce::String Screen::getTooltip()
{
    // Tooltips follow hoverCell, so nothing shows for an empty or unhovered cell.
    const int c = hoverCell;
    if (c < 0 || cellRecords[(size_t) c].empty)
        return {};
    const auto& r = cellRecords[(size_t) c];
    if (r.action)
        return r.label + ": click to do it";
    return r.label + ": drag or wheel to change, shift for fine, double-click for the default, right-click for the menu, "
                     "alt-click to type a value";
}

//==============================================================================
std::unique_ptr<juce::AccessibilityHandler> Screen::createAccessibilityHandler()
{
    // The screen reads as a group of its cells; its description is the status line.
    struct Handler : juce::AccessibilityHandler
    {
        // The screen is a group whose children are the cell proxies.
        explicit Handler (Screen& s) : AccessibilityHandler (s, juce::AccessibilityRole::group), screen (s) {}

        juce::String getDescription() const override
        {
            const auto& st = screen.status();
            juce::String d;
            // The description is built afresh on each query from status, so setStatus only needs
            // to announce a value change; the preset is upper-cased as in the header.
            d << "Pattern " << st.pattern << ", " << st.preset.toUpperCase() << ", " << st.mode << ", " << st.tempo << " BPM, "
              << st.track << (st.sound ? " sound" : "") << ", " << st.level;
            // The lock step is mentioned only while a step is held, one-based like the header
            // label; step record is not described.
            if (screen.isStepSelected())
                d << ", lock step " << (screen.getStep() + 1);
            return d;
        }

        Screen& screen;
    };
    return std::make_unique<Handler> (*this);
}
} // namespace tavi::panel
