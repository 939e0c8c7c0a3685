#include "editor/panel/Key.h"

#include <utility>

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
Key::Key (juce::String text, bool isSmall)
    : label (std::move (text)), small (isSmall), colour (pc::accent)
{
    setWantsKeyboardFocus (true);
    // Tab brings the focus here; a click leaves it where it was, so no ring follows the mouse.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (label);
}

void Key::setLabel (const juce::String& text)
{
    if (text == label)
        return;
    label = text;
    widthCache = -1;
    setTitle (label);
    repaint();
}

void Key::setLit (bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;
    lit = shouldBeLit;
    repaint();
    if (auto* h = getAccessibilityHandler())
        h->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void Key::setColour (juce::Colour outlineWhenLit)
{
    colour = outlineWhenLit;
    repaint();
}

juce::Font Key::font() const
{
    return small ? type::mono (9.5f, 0.08f) : type::mono (11.0f, 0.06f);
}

int Key::preferredWidth() const
{
    if (widthCache < 0)
        const_cast<Key*> (this)->widthCache = (int) std::ceil (type::textWidth (font(), label)) + 20 + (small ? 0 : 6);
    return widthCache;
}

void Key::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (lit ? pc::keyOnBg : pc::keyBg);
    g.fillRoundedRectangle (r, 4.0f);
    if (lit)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (r, 4.0f, 1.6f);
    }
    else
    {
        g.setColour (hover ? juce::Colour (0xff48484b) : pc::keyLine);
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }
    if (hasKeyboardFocus (false))
    {
        // Only keyboard users see this ring; a mouse click does not leave focus behind.
        g.setColour (col::accent::sub);
        g.drawRoundedRectangle (r.reduced (2.0f), 3.0f, 1.0f);
    }
    g.setFont (font());
    g.setColour (lit ? juce::Colour (0xfff4f4f5) : (hover ? pc::ink : pc::dim));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
}

void Key::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void Key::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void Key::mouseDown (const juce::MouseEvent& e)
{
    // A right click opens the key's menu or does nothing; the second press of a double
    // click is not a second press of the key, unless the key counts repeats.
    pressTaken = e.mods.isPopupMenu() || (e.getNumberOfClicks() > 1 && ! repeatable);
    if (e.mods.isPopupMenu() && onMenu)
        onMenu();
}

void Key::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressTaken && onDragOut && ! getLocalBounds().contains (e.getPosition()))
    {
        pressTaken = true;
        onDragOut();
    }
}

void Key::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (pressTaken, false))
        return;
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

bool Key::keyPressed (const juce::KeyPress& k)
{
    if (k == juce::KeyPress::returnKey || k == juce::KeyPress::spaceKey)
    {
        if (onClick)
            onClick();
        return true;
    }
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> Key::createAccessibilityHandler()
{
    juce::AccessibilityActions actions;
    actions.addAction (juce::AccessibilityActionType::press, [this] {
        if (onClick)
            onClick();
    });
    if (onMenu)
        actions.addAction (juce::AccessibilityActionType::showMenu, [this] {
            if (onMenu)
                onMenu();
        });
    // A lit key reads as on: SEQ, LOCK, MUTE and the current page are toggles to the ear.
    struct KeyHandler : juce::AccessibilityHandler
    {
        KeyHandler (Key& k, juce::AccessibilityActions a)
            : AccessibilityHandler (k, juce::AccessibilityRole::button, std::move (a)), key (k) {}
        juce::AccessibleState getCurrentState() const override
        {
            auto s = AccessibilityHandler::getCurrentState().withCheckable();
            return key.isLit() ? s.withChecked() : s;
        }
        Key& key;
    };
    return std::make_unique<KeyHandler> (*this, std::move (actions));
}
} // namespace tavi::panel
