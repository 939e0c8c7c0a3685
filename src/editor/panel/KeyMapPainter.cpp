/*
 * Lays out and draws the sampler key map: a keyboard strip at the top of the area and, from
 * kRowsTop down, one bar per visible zone row, or a centred message when there are no zones.
 * setSnapshot stores the editor's copy of the zones and marks the layout stale only when the zones
 * or the selection change. paint lays out again when the layout is stale or its area differs from
 * the last layout, then draws from the cached strip, bars and glyphs. The static geometry helpers
 * compute the same rows and keys that layout uses, so the editor's gestures can hit-test with
 * them.
 */
#include "editor/panel/KeyMapPainter.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
// Rows are counted from top in whole rowHeight steps. For example, with top 40, rowHeight 12 and
// first 3, y 65 gives row 2 and so zone 5; a row past `visible` or past the last zone gives -1.
int KeyMapPainter::Rows::zoneAt (int y, int zoneCount) const noexcept
{
    if (y < top)
        return -1;
    const int r = (y - top) / rowHeight;
    return r < visible && first + r < zoneCount ? first + r : -1;
}

KeyMapPainter::Snapshot KeyMapPainter::makeSnapshot (const SampleData& data, int zoneIndex, int auditionNote)
{
    Snapshot s;
    s.zones.reserve (data.zones.size());
    for (const auto& z : data.zones)
    {
        auto name = juce::String (z.name);
        // A named zone keeps its name; an unnamed one takes the file name only when its path is
        // absolute, and otherwise its label stays empty.
        if (name.isEmpty() && juce::File::isAbsolutePath (z.path))
            name = juce::File (z.path).getFileNameWithoutExtension();
        s.zones.push_back ({ z.keyLow, z.keyHigh, z.velocityLow, z.velocityHigh, name });
    }
    s.selected = zoneIndex;
    s.auditionNote = auditionNote;
    return s;
}

KeyMapPainter::Rows KeyMapPainter::rowsFor (juce::Rectangle<int> area, int zoneCount, int selected) noexcept
{
    Rows rows;
    rows.top = area.getY() + kRowsTop;
    // The rows share the height under kRowsTop, and get none when the area is shorter than that.
    const int space = area.getHeight() > kRowsTop ? area.getHeight() - kRowsTop : 0;
    // Rows stay 9 to 18 pixels tall, and visible is at least 1 even with no space. Example: 100
    // pixels and 20 zones give 5, raised to 9, so 11 rows show; with selected 15 the window starts
    // at 15 - 5 = 10, clamped to 20 - 11 = 9, showing zones 9 to 19.
    rows.rowHeight = juce::jlimit (9, 18, space / juce::jmax (zoneCount, 1));
    rows.visible = juce::jmax (space / rows.rowHeight, 1);
    // More zones than rows: the window keeps the selected zone in its middle.
    rows.first = rows.visible >= zoneCount ? 0 : juce::jlimit (0, zoneCount - rows.visible, selected - rows.visible / 2);
    return rows;
}

juce::Rectangle<int> KeyMapPainter::keyboardStrip (juce::Rectangle<int> area) noexcept
{
    return area.withHeight (juce::jmin (area.getHeight(), kKeyboardHeight));
}

KeyStrip KeyMapPainter::keysFor (juce::Rectangle<int> area)
{
    KeyStrip keys;
    keys.layout (keyboardStrip (area).toFloat(), kLowNote, kHighNote);
    return keys;
}

bool KeyMapPainter::setSnapshot (const Snapshot& s)
{
    // An identical snapshot returns false, so the screen does not repaint.
    if (s == snap)
        return false;
    // The audition key alone changes no layout.
    dirty = dirty || s.zones != snap.zones || s.selected != snap.selected;
    // dirty is only raised here and only layout() clears it, so a change still waiting for paint
    // is not lost when a later snapshot differs only in its audition note.
    snap = s;
    return true;
}

juce::Rectangle<float> KeyMapPainter::bar (int r) const noexcept
{
    // Rows out of range, including every row when there are no zones, give an empty rectangle.
    return juce::isPositiveAndBelow (r, (int) bars.size()) ? bars[(size_t) r].box : juce::Rectangle<float>();
}

// Rebuilds the strip, bars and glyphs for the area from the current snapshot and clears dirty, so
// later paints of the same area reuse the result.
void KeyMapPainter::layout (juce::Rectangle<int> area)
{
    laidOut = area;
    dirty = false;
    strip = keysFor (area);
    bars.clear();
    emptyLabel.clear();
    emptyPlate = {};

    const auto a = area.toFloat();
    const int count = (int) snap.zones.size();
    if (count == 0)
    {
        // Under the keyboard when it fits there; otherwise on a plate over the keys.
        const auto font = type::mono (9.5f, 0.1f);
        const float textH = 14.0f;
        // below is the height left under the keyboard. With a 14-pixel text line's room there, the
        // message sits in that space; otherwise it is centred over the whole area, with a plate
        // behind it.
        const float below = a.getHeight() - (float) keyboardStrip (area).getHeight();
        const auto box = below >= textH ? a.withTrimmedTop (a.getHeight() - below) : a;
        emptyLabel.addFittedText (font, emptyText(), box.getX() + 8.0f, box.getCentreY() - textH * 0.5f, box.getWidth() - 16.0f, textH, juce::Justification::centred, 1, 1.0f);
        if (below < textH)
        {
            // The plate is the text width plus 12 pixels on each side, capped at the area's width,
            // and 18 pixels tall.
            const float w = juce::jmin (type::textWidth (font, emptyText()) + 24.0f, a.getWidth());
            emptyPlate = juce::Rectangle<float> (w, textH + 4.0f).withCentre (box.getCentre());
        }
        return;
    }

    const auto rows = rowsFor (area, count, snap.selected);
    const auto font = type::mono (8.0f, 0.04f);
    const float k = strip.whiteWidth();
    // Only the window from rowsFor gets bars, so bars[r] is window row r and shows zone first + r.
    for (int r = 0; r < rows.visible && rows.first + r < count; ++r)
    {
        const int index = rows.first + r;
        const auto& z = snap.zones[(size_t) index];
        Bar b;
        b.zone = index;
        // A bar runs from its low key's left edge to one white key past its high key's.
        const float x0 = strip.keyLeft (juce::jmin (z.keyLow, z.keyHigh));
        // min and max let a zone whose keyLow is above its keyHigh still run left to right;
        // keyLeft clamps keys outside kLowNote..kHighNote to the ends.
        const float x1 = strip.keyLeft (juce::jmax (z.keyLow, z.keyHigh)) + k;
        // Inset by half a pixel, so a one-pixel outline covers whole pixels.
        b.box = { x0 + 0.5f, (float) (rows.top + r * rows.rowHeight) + 1.5f, x1 - x0 - 1.0f, (float) rows.rowHeight - 3.0f };
        // The outline's strength shows the velocity range. 0..127 gives span 128 and alpha 1.0, a
        // 64-wide range gives 0.65, and an empty or inverted range gives 0.3.
        const int span = juce::jlimit (0, 128, z.velocityHigh - z.velocityLow + 1);
        b.outlineAlpha = 0.3f + 0.7f * (float) span / 128.0f;

        // The label reads to the right from the bar's start; near the right end of the
        // keyboard it ends at the bar's end instead.
        const float tw = type::textWidth (font, z.name);
        const bool fitsRight = b.box.getX() + 4.0f + tw <= a.getRight() - 2.0f;
        // A right-aligned label still never starts left of the area's edge plus 2 pixels.
        const float lx = fitsRight ? b.box.getX() + 4.0f : juce::jmax (a.getX() + 2.0f, b.box.getRight() - 4.0f - tw);
        // The baseline sits at the bar's centre plus half the ascent, less a pixel, so the text
        // sits centred in the bar.
        b.label.addLineOfText (font, z.name, lx, b.box.getCentreY() + font.getAscent() * 0.5f - 1.0f);
        bars.push_back (std::move (b));
    }
}

void KeyMapPainter::paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    // painted is recorded even when nothing is laid out again, since the editor reads it through
    // lastArea().
    painted = area;
    if (dirty || area != laidOut)
        layout (area);

    // The keyboard goes first, lit at the audition key, so the message or the bars lie over it.
    strip.paint (g, snap.auditionNote, pc::accent, pc::accentDim);

    if (snap.zones.empty())
    {
        if (! emptyPlate.isEmpty())
        {
            g.setColour (pc::screenBg.withAlpha (0.88f));
            g.fillRoundedRectangle (emptyPlate, 3.0f);
        }
        g.setColour (pc::screenDim);
        emptyLabel.draw (g);
        return;
    }

    for (const auto& b : bars)
    {
        // The selected zone gets a stronger fill, a thicker outline and a brighter label; its
        // outline alpha still follows its velocity range.
        const bool sel = b.zone == snap.selected;
        g.setColour (pc::accent.withAlpha (sel ? 0.35f : 0.12f));
        g.fillRoundedRectangle (b.box, 2.0f);
        g.setColour (pc::accent.withAlpha (b.outlineAlpha));
        g.drawRoundedRectangle (b.box, 2.0f, sel ? 1.4f : 1.0f);
        g.setColour (sel ? pc::screenFg : pc::screenDim);
        b.label.draw (g);
    }
}
} // namespace tavi::panel
