/*
 * Draws three transport keys at a fixed 36-pixel spacing and reports a release over one of them
 * through onPress with its index. A Snapshot of the playing, recording and F-latched flags decides
 * the look. Normally each key is lit or idle and shows a play, stop or record glyph. While F is
 * latched, each key gets an amber outline and the label of its second function. Each key also has
 * a ButtonProxy child whose title follows the F state and which forwards presses to the same
 * onPress.
 */
#include "editor/panel/TransportKeys.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
namespace
{
// Keys are 30 wide on a 36-pixel pitch, which leaves 6-pixel gaps; keyAt hard-codes the same 36.
constexpr float kKeyW = 30.0f, kKeyH = 26.0f, kPitch = 36.0f, kCorner = 5.0f;
const juce::Colour glyphLit { 0xff062b06 };
const juce::Colour glyphIdle { 0xff9a9a9c };
const juce::Colour idleLine { 0xff2d2d2f };
const juce::Colour idleTop { 0xff1c1c1e };
const juce::Colour idleBottom { 0xff0e0e0f };
const juce::Colour funcFill { 0xff1a1310 };

// Indexed by KeyIndex, so CLR sits on play, PST on stop and CPY on rec.
const char* const funcLabels[] = { "CLR", "PST", "CPY" };
const char* const keyTitles[] = { "Play", "Stop", "Record" };
} // namespace

TransportKeys::TransportKeys()
{
    setTitle ("Transport");
    for (int k = 0; k < kKeys; ++k)
    {
        auto& p = proxies[(size_t) k];
        p.onPress = [this, k] {
            if (onPress)
                onPress (k);
        };
        addAndMakeVisible (p);
    }
    // Play and rec read as on only outside F mode, since their second functions have no on state.
    proxies[play].isOn = [this] { return snap.playing && ! snap.func; };
    proxies[rec].isOn = [this] { return snap.recording && ! snap.func; };
    updateTitles();
}

void TransportKeys::setSnapshot (const Snapshot& next)
{
    if (next == snap)
        return;
    // Only a change of F renames the keys; other changes alter only what the keys show.
    const bool funcChanged = next.func != snap.func;
    snap = next;
    if (funcChanged)
        updateTitles();
    repaint();
    for (auto& p : proxies)
        if (auto* h = p.getAccessibilityHandler())
            h->notifyAccessibilityEvent (funcChanged ? juce::AccessibilityEvent::titleChanged : juce::AccessibilityEvent::valueChanged);
}

void TransportKeys::updateTitles()
{
    for (int k = 0; k < kKeys; ++k)
        proxies[(size_t) k].setTitle (snap.func ? funcLabels[k] : keyTitles[k]);
}

juce::Rectangle<float> TransportKeys::keyBounds (int key) const
{
    // Key k spans x = 36k to 36k + 30 and y = 0 to 26 whatever the component's size; e.g. rec
    // covers 72..102.
    return { kPitch * (float) key, 0.0f, kKeyW, kKeyH };
}

int TransportKeys::keyAt (float x)
{
    const int ix = (int) std::floor (x);
    // Outside -35..107 no key answers. Inside that range C++ division truncates toward zero, so x
    // = -20 gives 0 (play), 40 gives 1 (stop), and 103..107, past rec's body, still give 2. y is
    // never checked.
    if (ix < -35 || ix > 107)
        return -1;
    return ix / 36; // truncates, so the 35 pixels left of PLAY still reach it
}

void TransportKeys::resized()
{
    // The proxies take the key rectangles rounded to whole pixels.
    for (int k = 0; k < kKeys; ++k)
        proxies[(size_t) k].setBounds (keyBounds (k).toNearestInt());

    const auto centre = [this] (int k) { return keyBounds (k).getCentre(); };
    // Each glyph path is cleared before it is rebuilt, so a second resize does not add a second
    // shape.
    playGlyph.clear();
    const auto c0 = centre (play);
    // A right-pointing triangle on play's centre, 11 pixels tall and 9.5 wide.
    playGlyph.addTriangle (c0.x - 4.0f, c0.y - 5.5f, c0.x - 4.0f, c0.y + 5.5f, c0.x + 5.5f, c0.y);
    stopGlyph.clear();
    stopGlyph.addRectangle (juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre (stop)));
    recGlyph.clear();
    recGlyph.addEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre (rec)));
    // The idle gradient spans the fixed key height, so it does not depend on the component's size.
    idleFill = juce::ColourGradient::vertical (idleTop, 0.0f, idleBottom, kKeyH);
}

void TransportKeys::paint (juce::Graphics& g)
{
    // In F mode every key gets the same fill, outline and label, and no glyph or lit state is
    // drawn.
    if (snap.func)
    {
        g.setFont (type::mono (9.5f, 0.08f));
        for (int k = 0; k < kKeys; ++k)
        {
            const auto r = keyBounds (k);
            g.setColour (funcFill);
            g.fillRoundedRectangle (r, kCorner);
            g.setColour (pc::amberKey);
            g.drawRoundedRectangle (r.reduced (0.6f), kCorner, 1.2f);
            g.drawText (funcLabels[k], r, juce::Justification::centred, false);
        }
        return;
    }

    const juce::Path* glyphs[] = { &playGlyph, &stopGlyph, &recGlyph };
    for (int k = 0; k < kKeys; ++k)
    {
        const auto r = keyBounds (k);
        // Stop is never lit; play lights while playing and rec while recording.
        const bool lit = (k == play && snap.playing) || (k == rec && snap.recording);
        if (lit)
        {
            g.setColour (k == play ? pc::green : pc::accent);
            g.fillRoundedRectangle (r, kCorner);
        }
        else
        {
            g.setGradientFill (idleFill);
            g.fillRoundedRectangle (r, kCorner);
            g.setColour (idleLine);
            g.drawRoundedRectangle (r.reduced (0.5f), kCorner, 1.0f);
        }
        g.setColour (lit ? glyphLit : glyphIdle);
        g.fillPath (*glyphs[k]);
    }
}

void TransportKeys::mouseDown (const juce::MouseEvent& e)
{
    // Remembered at press time, so the release can be ignored after a popup click.
    popupPress = e.mods.isPopupMenu();
}

void TransportKeys::mouseUp (const juce::MouseEvent& e)
{
    // A popup press fires nothing. Otherwise the key comes from where the release lands, even when
    // the press began on another key.
    if (popupPress)
        return;
    const int key = keyAt (e.position.x);
    if (key >= 0 && onPress)
        onPress (key);
}

std::unique_ptr<juce::AccessibilityHandler> TransportKeys::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

juce::String TransportKeys::getTooltip()
{
    // Uses the same keyAt as a release, so the tooltip names the key a click would fire, with its
    // F-mode meaning while F is latched.
    switch (keyAt ((float) getMouseXYRelative().x))
    {
        case play:
            return snap.func ? "CLR: clear the selected step, or the armed track" : "PLAY (space): start or stop the sequencer";
        case stop:
            return snap.func ? "PST: paste onto the selected step, or the armed track" : "STOP: stop, and leave recording";
        case rec:
            return snap.func ? "CPY: copy the selected step, or the armed track" : "REC: grid, live, then step recording";
        default:
            return {};
    }
}
} // namespace tavi::panel
