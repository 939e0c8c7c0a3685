#pragma once

// Drives a panel component the way a musician would in a test: hand-made mouse events
// at panel coordinates, a probe that counts the repaints a component asks for, and a
// backdrop of the panel's colour so pictures and pixels read as they would on the panel.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/panel/ButtonProxy.h"
#include "ui/Palette.h"

namespace tavi::test
{
// The invisible button a screen reader finds over part i of a component.
inline panel::ButtonProxy* proxy (juce::Component& c, int i)
{
    auto* p = dynamic_cast<panel::ButtonProxy*> (c.getChildComponent (i));
    EXPECT_NE (p, nullptr);
    return p;
}

// A mouse event at (x, y) in c's coordinates; the press is taken to have been there too.
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    const juce::Point<float> p (x, y);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, clicks, false);
}

inline juce::ModifierKeys leftWith (int extra)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

inline juce::MouseWheelDetails wheelBy (float deltaY, float deltaX = 0.0f)
{
    juce::MouseWheelDetails w {};
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    return w;
}

// Counts every repaint the component asks for, whether or not it is on screen.
// The component owns the probe; keep only the counter.
struct RepaintProbe : juce::CachedComponentImage
{
    explicit RepaintProbe (int& counter) : count (counter) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}
    int& count;
};

inline void countRepaints (juce::Component& c, int& counter)
{
    c.setVisible (true);
    c.setCachedComponentImage (new RepaintProbe (counter));
    counter = 0; // installing the probe is itself a repaint
}

// The panel's chassis behind a component at the origin, same size.
struct Backdrop : juce::Component
{
    explicit Backdrop (juce::Component& child)
    {
        setSize (child.getWidth(), child.getHeight());
        addAndMakeVisible (child);
        child.setTopLeftPosition (0, 0);
    }
    void paint (juce::Graphics& g) override { g.fillAll (panel::pc::chassis); }
};

// How many pixels of a region read as `ink` rather than as `background`: text and
// glyphs, whose thin antialiased strokes seldom reach their full colour.
template <typename Shot>
int inkPixels (const Shot& shot, juce::Rectangle<float> area, juce::Colour ink, juce::Colour background)
{
    auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };
    int n = 0;
    const auto r = (area * shot.scale).toNearestInt();
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = shot.image.getPixelAt (x, y);
            if (distance (p, ink) < distance (p, background))
                ++n;
        }
    return n;
}

// Chooses the menu item whose text begins with `text`, as a click on it would: runs its
// action. False when there is no such item or it is greyed out.
inline bool choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader || item.isSeparator || ! item.text.startsWith (text))
            continue;
        if (! item.isEnabled || item.action == nullptr)
            return false;
        item.action();
        return true;
    }
    return false;
}
} // namespace tavi::test
