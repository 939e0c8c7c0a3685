/*
 * Draws sixteen slots in one of three modes chosen by the snapshot (steps, patterns or mutes) and
 * reports mouse gestures through callbacks with the slot they hit. setSnapshot stores the snapshot
 * and rebuilds the cached note, number and length texts. resized places the slot bodies that
 * painting, trigAt and slotBounds share. Presses, drags, double clicks and wheel moves act only in
 * step mode while the row is not blocked. In pattern and mute modes a plain click picks a pattern
 * or toggles the track that owns two slots. Screen readers get a one-line summary from describe.
 */
#include "editor/panel/TrigRow.h"

#include "editor/panel/ReadOnlyText.h"
#include "params/ParamTable.h"
#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
namespace
{
constexpr int kNumberBand = 12; // below the bodies: step numbers and track lengths
// Each slot's hit range reaches 2 pixels past both sides, so the 4-pixel gaps are split between
// neighbours.
constexpr float kHitWiden = 2.0f;
// Hits reach 6 pixels above the top edge and stop 6 pixels short of the bottom, inside the number
// band.
constexpr float kHitTop = -6.0f, kHitBottomInset = 6.0f;
// Alpha multiplier for steps past the track's end.
constexpr float kDimAlpha = 0.32f;

const juce::Colour inkOnAccent { 0xff2a0b07 };
const juce::Colour inkOnLit { 0xfff2e6e3 };
const juce::Colour patternFilled { 0xff232326 };
const juce::Colour mutedFill { 0xff3a100c };

// The right button, or ctrl with the left one on every system, not only the Mac.
bool isPopup (const juce::ModifierKeys& m)
{
    return m.isPopupMenu() || m.isCtrlDown();
}
} // namespace

TrigRow::TrigRow()
{
    for (int t = 0; t < kTracks; ++t)
        trackText[(size_t) t] = "TRK " + juce::String (t + 1);
    setTitle ("Trig row");
    updateTexts();
}

void TrigRow::setSnapshot (const Snapshot& next)
{
    if (next == snap)
        return;
    // A copy with blocked forced off, so comparing two copies ignores blocked, which paint never
    // shows.
    auto drawnPart = [] (Snapshot s) {
        s.blocked = false;
        return s;
    };
    const bool redraw = drawnPart (next) != drawnPart (snap);
    snap = next;
    // Blocking mid-drag ends the paint gesture, so painting does not resume after N or V is
    // released until a new press.
    if (snap.blocked)
        painting = false;
    // A change of blocked alone stores the flag but skips the texts, the repaint and the
    // accessibility event.
    if (! redraw)
        return;
    updateTexts();
    repaint();
    if (auto* h = getAccessibilityHandler())
        h->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void TrigRow::updateTexts()
{
    for (int k = 0; k < kSlots; ++k)
    {
        const auto& s = snap.slots[(size_t) k];
        // Only lit steps with a note get a name; an unlit step or a note of -1 shows nothing.
        noteText[(size_t) k] = s.lit && s.note >= 0 ? noteName (s.note) : juce::String();
        // Pattern mode numbers the slots 01..16; step mode shows absolute steps, e.g. page 2 gives
        // 33..48.
        numberText[(size_t) k] = snap.patternMode ? juce::String (k + 1).paddedLeft ('0', 2) : juce::String (16 * snap.page + k + 1);
    }
    for (int t = 0; t < kTracks; ++t)
        lengthText[(size_t) t] = juce::String (snap.trackLength[(size_t) t]) + " ST";
}

void TrigRow::resized()
{
    // Sixteen slots with fifteen 4-pixel gaps, so 60 pixels go to gaps. For example, a width of
    // 860 gives c = 50 and pitch 54, and slot 15 spans 810..860.
    const float c = (float) (getWidth() - 60) / (float) kSlots;
    pitch = c + 4.0f;
    const float bodyH = (float) (getHeight() - kNumberBand);
    for (int k = 0; k < kSlots; ++k)
        bodies[(size_t) k] = { (float) juce::roundToInt ((float) k * pitch), 0.0f, (float) juce::roundToInt (c), bodyH };
}

juce::Rectangle<float> TrigRow::slotBounds (int slot) const
{
    return juce::isPositiveAndBelow (slot, kSlots) ? bodies[(size_t) slot] : juce::Rectangle<float>();
}

int TrigRow::trigAt (juce::Point<float> p) const
{
    // Points outside the vertical band are rejected first; the loop then returns the first slot
    // whose widened range holds x.
    if (p.y < kHitTop || p.y >= (float) getHeight() - kHitBottomInset)
        return -1;
    for (int k = 0; k < kSlots; ++k)
    {
        const auto& r = bodies[(size_t) k];
        if (p.x >= r.getX() - kHitWiden && p.x < r.getRight() + kHitWiden)
            return k;
    }
    return -1;
}

void TrigRow::paint (juce::Graphics& g)
{
    // patternMode takes precedence when both mode flags are set.
    if (snap.patternMode)
        paintPatterns (g);
    else if (snap.muteMode)
        paintMutes (g);
    else
        paintSteps (g);
}

void TrigRow::paintSteps (juce::Graphics& g) const
{
    // Slots at or after firstDim lie past the track's length. For example, length 20 on page 1
    // gives 4: slots 0..3 are steps 17..20 and slots 4..15 draw dimmed. The value is 0 or less
    // when the whole page lies past the end.
    const int firstDim = snap.length - 16 * snap.page; // slots from here lie past the end
    const float bodyH = (float) (getHeight() - kNumberBand);
    g.setFont (type::mono (11.0f, 0.02f));
    for (int k = 0; k < kSlots; ++k)
    {
        const auto& s = snap.slots[(size_t) k];
        const auto r = bodies[(size_t) k];
        const bool dim = k >= firstDim;
        auto shade = [dim] (juce::Colour c) { return dim ? c.withMultipliedAlpha (kDimAlpha) : c; };

        // Lit accent steps take the accent colour and other lit steps the soft one; unlit steps
        // take the background with a separate line colour.
        const auto fill = s.lit ? (s.accent ? pc::accent : pc::accentSoft) : pc::trigBg;
        g.setColour (shade (fill));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (shade (s.lit ? fill : pc::trigLine));
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
        if (s.lit && s.accent)
        {
            // Accent reads at a glance: a bright bar along the foot of the step.
            g.setColour (shade (pc::amberKey));
            g.fillRoundedRectangle (r.reduced (5.0f, 0.0f).removeFromBottom (8.0f).withTrimmedBottom (4.0f), 1.5f);
        }
        // The lock ring sits 1.5 pixels inside the edge, so the selection outline drawn next on
        // the edge stays distinct.
        if (s.locks)
        {
            g.setColour (shade (pc::purple));
            g.drawRoundedRectangle (r.reduced (1.5f), 3.0f, 2.0f);
        }
        if (s.selected)
        {
            g.setColour (shade (pc::ink));
            g.drawRoundedRectangle (r, 4.0f, 1.6f);
        }
        if (noteText[(size_t) k].isNotEmpty())
        {
            g.setColour (shade (s.accent ? inkOnAccent : inkOnLit));
            g.drawText (noteText[(size_t) k], r, juce::Justification::centred, false);
        }
    }

    g.setFont (type::mono (8.0f, 0.05f));
    g.setColour (pc::faint);
    for (int k = 0; k < kSlots; ++k)
    {
        const auto r = bodies[(size_t) k];
        g.drawText (numberText[(size_t) k], r.withY (bodyH).withHeight ((float) kNumberBand), juce::Justification::centred, false);
    }

    // The track ends inside this page: a bar in the gap after its last step.
    const int last = firstDim - 1;
    // No bar is drawn when the track ends on the page's last slot (last = 15) or before this page
    // (last below 0); e.g. length 16 on page 0 draws none.
    if (last >= 0 && last < kSlots - 1)
    {
        // The bar goes at the midpoint of the gap between the last step and the first dimmed one.
        const float x = 0.5f * (bodies[(size_t) last].getRight() + bodies[(size_t) last + 1].getX());
        g.setColour (pc::accent);
        g.fillRect (juce::Rectangle<float> (x - 1.0f, 0.0f, 2.0f, bodyH));
    }

    // A playhead of -1, or one on another page's range, draws no ring.
    if (juce::isPositiveAndBelow (snap.playhead, kSlots))
    {
        // Kept inside the component so the ring stays whole on the edge slots.
        const auto ring = bodies[(size_t) snap.playhead].expanded (1.5f).getIntersection (getLocalBounds().toFloat().reduced (1.0f));
        g.setColour (pc::green);
        g.drawRoundedRectangle (ring, 5.0f, 2.0f);
    }
}

void TrigRow::paintPatterns (juce::Graphics& g) const
{
    const auto numberFont = type::mono (11.0f, 0.02f);
    const auto nextFont = type::mono (7.5f, 0.1f);
    for (int k = 0; k < kSlots; ++k)
    {
        const auto r = bodies[(size_t) k];
        const bool data = snap.patternHasData[(size_t) k];
        const bool current = k == snap.currentSlot, queued = k == snap.queuedSlot;

        // The current pattern's fill wins over the filled and empty colours.
        g.setColour (current ? pc::accentSoft : (data ? patternFilled : pc::trigBg));
        g.fillRoundedRectangle (r, 4.0f);
        if (queued || current)
        {
            // When one slot is both current and queued, the green queued outline wins.
            g.setColour (queued ? pc::green : pc::accent);
            g.drawRoundedRectangle (r.reduced (0.9f), 4.0f, 1.8f);
        }
        else
        {
            g.setColour (data ? pc::screenDim : pc::trigLine);
            g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
        }

        g.setFont (numberFont);
        g.setColour (current ? inkOnAccent : (data ? pc::ink : pc::faint));
        g.drawText (numberText[(size_t) k], r, juce::Justification::centred, false);
        if (queued)
        {
            g.setFont (nextFont);
            g.setColour (pc::green);
            g.drawText ("NEXT", r.withTrimmedTop (r.getHeight() * 0.5f + 9.0f).withHeight (10.0f), juce::Justification::centred, false);
        }
    }
}

void TrigRow::paintMutes (juce::Graphics& g) const
{
    const float bodyH = (float) (getHeight() - kNumberBand);
    const auto nameFont = type::mono (11.0f, 0.03f);
    const auto lengthFont = type::mono (8.0f, 0.05f);
    for (int t = 0; t < kTracks; ++t)
    {
        // Each track owns two adjacent slots, track t spanning slots 2t and 2t + 1; mouseDown
        // divides the slot by 2 to match.
        const auto r = bodies[(size_t) (2 * t)].getUnion (bodies[(size_t) (2 * t + 1)]);
        const bool muted = ! snap.trackOn[(size_t) t];
        g.setColour (muted ? mutedFill : pc::trigBg);
        g.fillRoundedRectangle (r, 4.0f);
        if (muted)
        {
            g.setColour (pc::accent);
            g.drawRoundedRectangle (r.reduced (0.8f), 4.0f, 1.6f);
        }
        else
        {
            g.setColour (pc::trigLine);
            g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
        }
        g.setFont (nameFont);
        g.setColour (muted ? pc::accent : pc::ink);
        // A muted track's name is replaced by MUTE.
        g.drawText (muted ? juce::String ("MUTE") : trackText[(size_t) t], r, juce::Justification::centred, false);
        g.setFont (lengthFont);
        g.setColour (pc::faint);
        g.drawText (lengthText[(size_t) t], r.withY (bodyH).withHeight ((float) kNumberBand), juce::Justification::centred, false);
    }
}

void TrigRow::mouseDown (const juce::MouseEvent& e)
{
    // Every press first ends any earlier paint gesture, so a popup, alt or blocked press cannot
    // leave painting on.
    painting = false;
    dragSlot = -1;
    if (snap.blocked)
        return;
    const int slot = trigAt (e.position);
    if (slot < 0)
        return;
    const bool popup = isPopup (e.mods);
    // In pattern and mute modes a popup click does nothing, and any other click acts at once
    // without starting a drag.
    if (snap.patternMode || snap.muteMode)
    {
        if (popup)
            return;
        if (snap.patternMode)
        {
            if (onPatternPick)
                onPatternPick (slot);
        }
        else if (onMuteToggle)
            onMuteToggle (slot / 2);
        return;
    }
    if (popup)
    {
        if (onMenu)
            onMenu (slot);
        return;
    }
    // An alt click goes to its own callback and does not start painting.
    if (e.mods.isAltDown())
    {
        if (onAltClick)
            onAltClick (slot);
        return;
    }
    // Only a plain press in step mode records lastPress and starts painting. dragSlot starts at
    // the pressed slot, so the drag does not report that slot again.
    lastPress = slot;
    painting = true;
    dragSlot = slot;
    if (onPress)
        onPress (slot, e);
}

void TrigRow::mouseDrag (const juce::MouseEvent& e)
{
    if (! painting || snap.blocked || ! normalMode())
        return;
    // Leaving the row and coming back over the same key must not paint the step the
    // press has just cleared, so only a new slot counts.
    const int slot = trigAt (e.position);
    // Off the row, dragSlot is kept, so coming back onto the same slot still reports nothing.
    if (slot < 0 || slot == dragSlot)
        return;
    dragSlot = slot;
    if (onDragOver)
        onDragOver (slot);
}

void TrigRow::mouseUp (const juce::MouseEvent&)
{
    painting = false;
    dragSlot = -1;
}

void TrigRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double clicks are ignored wherever a press would not reach onPress: blocked, other modes,
    // popup or alt.
    if (snap.blocked || ! normalMode() || isPopup (e.mods) || e.mods.isAltDown())
        return;
    const int slot = trigAt (e.position);
    if (slot >= 0 && onDoubleClick)
        onDoubleClick (slot);
}

void TrigRow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    if (snap.blocked || ! normalMode())
        return;
    const int slot = trigAt (e.position);
    // Shift turns a vertical wheel into a horizontal one on some systems.
    const float delta = w.deltaY != 0.0f ? w.deltaY : w.deltaX;
    // A zero delta reports nothing; otherwise only the sign passes on, as 1 or -1, together with
    // the shift and alt state.
    if (slot < 0 || delta == 0.0f)
        return;
    if (onWheel)
        onWheel (slot, delta > 0.0f ? 1 : -1, e.mods.isShiftDown(), e.mods.isAltDown());
}

juce::String TrigRow::describe() const
{
    if (snap.patternMode)
    {
        juce::String s ("Patterns of the bank");
        // Slots of -1 are left out, and the others are read 1-based.
        if (snap.currentSlot >= 0)
            s << ", current " << (snap.currentSlot + 1);
        if (snap.queuedSlot >= 0)
            s << ", next " << (snap.queuedSlot + 1);
        return s;
    }
    if (snap.muteMode)
    {
        juce::StringArray muted;
        for (int t = 0; t < kTracks; ++t)
            if (! snap.trackOn[(size_t) t])
                muted.add (juce::String (t + 1));
        // For example, tracks 2 and 5 muted read "Mutes, muted tracks 2, 5".
        return muted.isEmpty() ? juce::String ("Mutes, none muted") : "Mutes, muted tracks " + muted.joinIntoString (", ");
    }
    int lit = 0;
    for (const auto& s : snap.slots)
        lit += s.lit ? 1 : 0;
    // The range always spans sixteen steps, even past the length: length 20 on page 1 reads "Steps
    // 17 to 32 of 20".
    const int first = 16 * snap.page + 1;
    return "Steps " + juce::String (first) + " to " + juce::String (first + 15) + " of " + juce::String (snap.length) + ", "
         + juce::String (lit) + " lit";
}

std::unique_ptr<juce::AccessibilityHandler> TrigRow::createAccessibilityHandler()
{
    // The text interface calls describe each time it is read, so it follows the latest snapshot.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::group, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyText> ([this] { return describe(); }) });
}
} // namespace tavi::panel
