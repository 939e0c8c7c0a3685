/*
 * Draws eight rounded pads side by side, one per track, from a Snapshot the owner pushes in
 * through setSnapshot, and turns clicks into onArm or onMenu callbacks. The snapshot drives the
 * painting and the cached count and mute texts that updateTexts rebuilds. resized lays out the pad
 * rectangles that paint, padAt and the mouse handlers all share. Each pad also has a ButtonProxy
 * child over the same rectangle, so accessibility clients can arm a track and read its armed and
 * muted state.
 */
#include "editor/panel/TrackPads.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
namespace
{
constexpr float kCorner = 9.0f;
constexpr int kInset = 14; // text and bar margin inside a pad
const juce::Colour armedLine { 0xffef4a37 };
const juce::Colour padLine { 0xff3a3a3c };
// Alpha of the black wash laid over a muted pad; it is drawn after the name and step bar, so both
// read dimmed.
constexpr float kMuteCover = 0.53f;
} // namespace

TrackPads::TrackPads()
{
    setTitle ("Track pads");
    for (int k = 0; k < kTracks; ++k)
    {
        // Names are fixed at construction; only the count text changes with the snapshot.
        nameText[(size_t) k] = "TRK " + juce::String (k + 1);
        auto& p = proxies[(size_t) k];
        p.setTitle ("Track " + juce::String (k + 1));
        // An accessibility press goes to the same onArm a mouse click uses; k is captured by
        // value, so each proxy reports its own track.
        p.onPress = [this, k] {
            if (onArm)
                onArm (k);
        };
        // The proxy reads its on state live from snap, so moving the armed track needs only the
        // event sent from setSnapshot.
        p.isOn = [this, k] { return snap.armed == k; };
        addAndMakeVisible (p);
    }
    updateTexts();
}

void TrackPads::setSnapshot (const Snapshot& next)
{
    // The editor pushes a snapshot every tick, so an unchanged one returns before any text
    // rebuild, repaint or accessibility event.
    if (next == snap)
        return;
    const auto before = snap;
    snap = next;
    // Out-of-range armed values are pinned to a real pad, e.g. 9 becomes 7 and -1 becomes 0,
    // because paint and the proxies compare it with pad indices.
    snap.armed = juce::jlimit (0, kTracks - 1, snap.armed);
    updateTexts();
    repaint();
    // When the armed track moves, every proxy is notified, since one lost and one gained its on
    // state; otherwise only tracks whose mute flag flipped are notified.
    for (int k = 0; k < kTracks; ++k)
        if (before.armed != snap.armed || before.on[(size_t) k] != snap.on[(size_t) k])
            if (auto* h = proxies[(size_t) k].getAccessibilityHandler())
                h->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void TrackPads::updateTexts()
{
    for (int k = 0; k < kTracks; ++k)
    {
        countText[(size_t) k] = juce::String (snap.active[(size_t) k]) + " ST";
        // A playing track gets an empty description, leaving only its title; a muted one adds the
        // word.
        proxies[(size_t) k].setDescription (snap.on[(size_t) k] ? juce::String() : juce::String ("muted"));
    }
}

void TrackPads::resized()
{
    // Eight pads with seven 10-pixel gaps fill the width, so 70 pixels go to gaps. For example, a
    // width of 870 gives pads 100 wide at x = 0, 110, ..., 770, and the last one ends at 870.
    const float pw = (float) (getWidth() - 70) / (float) kTracks;
    for (int k = 0; k < kTracks; ++k)
    {
        pads[(size_t) k] = { juce::roundToInt ((float) k * (pw + 10.0f)), 0, juce::roundToInt (pw), getHeight() };
        proxies[(size_t) k].setBounds (pads[(size_t) k]);
    }
    const float h = (float) getHeight();
    // The gradients span the component's height, so they are rebuilt here and paint reuses them.
    armedFill = juce::ColourGradient::vertical (pc::padArmTop, 0.0f, pc::padArmBot, h);
    padFill = juce::ColourGradient::vertical (pc::padTop, 0.0f, pc::padBot, h);
}

juce::Rectangle<int> TrackPads::padBounds (int track) const
{
    // An out-of-range track gives an empty rectangle instead of reading past the array.
    return juce::isPositiveAndBelow (track, kTracks) ? pads[(size_t) track] : juce::Rectangle<int>();
}

int TrackPads::padAt (juce::Point<float> p) const
{
    // The gaps between pads belong to no pad, so a point there returns -1.
    for (int k = 0; k < kTracks; ++k)
        if (pads[(size_t) k].toFloat().contains (p))
            return k;
    return -1;
}

void TrackPads::paint (juce::Graphics& g)
{
    const auto nameFont = type::mono (13.0f, 0.03f);
    const auto countFont = type::mono (8.0f, 0.06f);
    const auto muteFont = type::mono (8.5f, 0.12f);
    for (int k = 0; k < kTracks; ++k)
    {
        const auto r = pads[(size_t) k].toFloat();
        const bool armed = k == snap.armed;
        g.setGradientFill (armed ? armedFill : padFill);
        g.fillRoundedRectangle (r, kCorner);
        g.setColour (armed ? armedLine : padLine);
        g.drawRoundedRectangle (r.reduced (0.5f), kCorner, 1.0f);

        const auto inner = r.reduced ((float) kInset);
        g.setFont (nameFont);
        g.setColour (pc::padInk);
        g.drawText (nameText[(size_t) k], inner.withHeight (16.0f), juce::Justification::centredLeft, false);

        const int active = snap.active[(size_t) k];
        // A track with no active steps draws no bar and no count text.
        if (active > 0)
        {
            // The fill share is active steps over track length, clamped to 0..1; e.g. 4 of 16
            // fills a quarter. jmax keeps a zero length from dividing by zero.
            const float share = juce::jlimit (0.0f, 1.0f, (float) active / (float) juce::jmax (1, snap.length[(size_t) k]));
            const auto bar = inner.withTop (inner.getBottom() - 4.0f);
            g.setColour (pc::padInk.withAlpha (0.16f));
            g.fillRoundedRectangle (bar, 2.0f);
            g.setColour (pc::padInk.withAlpha (0.78f));
            // At least 4 pixels are filled, so a single active step on a 128-step track still
            // shows.
            g.fillRoundedRectangle (bar.withWidth (juce::jmax (4.0f, bar.getWidth() * share)), 2.0f);
            g.setFont (countFont);
            g.setColour (pc::padInk);
            g.drawText (countText[(size_t) k], bar.translated (0.0f, -14.0f).withHeight (10.0f), juce::Justification::centredLeft, false);
        }

        if (! snap.on[(size_t) k])
        {
            g.setColour (juce::Colours::black.withAlpha (kMuteCover));
            g.fillRoundedRectangle (r, kCorner);
            g.setFont (muteFont);
            g.setColour (pc::accent);
            g.drawText ("MUTE", inner.withTrimmedTop (18.0f).withHeight (12.0f), juce::Justification::centredLeft, false);
        }
    }
}

void TrackPads::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a popup or out-of-pad press cannot leave a stale pad for mouseUp to arm.
    pressed = -1;
    const int pad = padAt (e.position);
    if (pad < 0)
        return;
    // The menu opens on press, and no pad is marked pressed, so the matching mouseUp arms nothing.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown()) // ctrl-click too, on every system
    {
        if (onMenu)
            onMenu (pad, e);
        return;
    }
    if (e.mods.isLeftButtonDown())
        pressed = pad;
}

void TrackPads::mouseUp (const juce::MouseEvent& e)
{
    // Sliding off the pad before letting go abandons the click.
    const int pad = padAt (e.position);
    // The pad arms only when the release lands on the pad the left press began on; pressed is -1
    // otherwise, and -1 never equals a pad.
    const bool arm = pad >= 0 && pad == pressed;
    pressed = -1;
    if (arm && onArm)
        onArm (pad);
}

std::unique_ptr<juce::AccessibilityHandler> TrackPads::createAccessibilityHandler()
{
    // With a group role, the per-pad proxies appear as its children.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}
} // namespace tavi::panel
