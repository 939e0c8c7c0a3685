/*
 * Draws the PAGE caption and a row of dots: filled green for the playing page, filled ink for the
 * shown one with an accent ring around it, and outlined otherwise. setSnapshot clamps the editor's
 * state before storing it. paint, the hit test and the screen-reader text all read that stored
 * copy.
 */
#include "editor/panel/PageDots.h"

#include "editor/panel/ReadOnlyText.h"
#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
namespace
{
// Dot i's left edge is 46 + 22 i, so for n pages the last dot ends at 46 + 22 (n - 1) + 13 = 22 n
// + 37 pixels.
constexpr int kFirstDot = 46, kDotPitch = 22, kDot = 13;
constexpr int kLabelWidth = 42;
const juce::Colour idleLine { 0xff3a3a3c };
} // namespace

PageDots::PageDots()
{
    setTitle ("Page");
}

void PageDots::setSnapshot (const Snapshot& next)
{
    auto s = next;
    s.pages = juce::jlimit (1, 8, s.pages);
    s.shown = juce::jlimit (0, s.pages - 1, s.shown);
    // A playing page past the last dot counts as none.
    if (s.playing >= s.pages)
        s.playing = -1;
    // The comparison comes after clamping, so a snapshot that clamps to the current one does not
    // repaint.
    if (s == snap)
        return;
    const bool moved = s.shown != snap.shown || s.pages != snap.pages;
    snap = s;
    repaint();
    // Screen readers are told only of changes to the shown page or the page count, not of the
    // playing page moving.
    if (moved)
        if (auto* h = getAccessibilityHandler())
            h->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

juce::Rectangle<float> PageDots::dotBounds (int page) const
{
    return { (float) (kFirstDot + kDotPitch * page), (float) dotTop(), (float) kDot, (float) kDot };
}

int PageDots::dotAt (juce::Point<float> p) const
{
    const float top = (float) dotTop();
    // The hit band is 22 pixels tall: 5 above the dot and 4 below it.
    if (p.y < top - 5.0f || p.y > top + 17.0f)
        return -1;
    for (int i = 0; i < snap.pages; ++i)
    {
        // Each hit area spans a full 22-pixel pitch, starting 5 pixels left of its dot, so
        // neighbouring areas touch. At x 63 both dot 0 and dot 1 match, and the lower one wins.
        const float left = (float) (kFirstDot - 5 + kDotPitch * i);
        if (p.x >= left && p.x <= left + 22.0f)
            return i;
    }
    return -1;
}

void PageDots::paint (juce::Graphics& g)
{
    g.setFont (type::mono (8.5f, 0.12f));
    g.setColour (pc::faint);
    g.drawText ("PAGE", juce::Rectangle<int> (0, 0, kLabelWidth, getHeight()), juce::Justification::centredLeft, false);

    for (int i = 0; i < snap.pages; ++i)
    {
        const auto d = dotBounds (i);
        const bool shown = i == snap.shown, playing = i == snap.playing;
        if (playing || shown)
        {
            // A page that is both shown and playing takes the green fill, and the ring still marks
            // it as shown.
            g.setColour (playing ? pc::green : pc::ink);
            g.fillEllipse (d);
        }
        else
        {
            g.setColour (idleLine);
            g.drawEllipse (d.reduced (0.6f), 1.2f);
        }
        if (shown)
        {
            g.setColour (pc::accent);
            g.drawEllipse (d.expanded (3.0f), 1.4f);
        }
    }
}

void PageDots::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    const int page = dotAt (e.position);
    if (page >= 0 && onPick)
        onPick (page);
}

std::unique_ptr<juce::AccessibilityHandler> PageDots::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::staticText, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyText> ([this] {
            // Pages are numbered from 1 for the listener, so shown 1 with 4 pages reads as Page 2
            // of 4.
            return "Page " + juce::String (snap.shown + 1) + " of " + juce::String (snap.pages);
        }) });
}
} // namespace tavi::panel
