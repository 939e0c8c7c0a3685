#pragma once

// Mouse gestures on real panel components, as a musician makes them: press, move and
// release with modifiers, wheel turns and double clicks, delivered straight to the
// component's handlers at points in its own coordinates.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::test
{
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                                      int clicks = 1, juce::Time when = juce::Time::getCurrentTime(),
                                      juce::Point<float> downAt = {}, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, when, downAt, when, clicks, dragged);
}

inline void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (mouseEventAt (c, at, mods, 1, juce::Time::getCurrentTime(), at));
}

inline void release (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseUp (mouseEventAt (c, at, mods, 1, juce::Time::getCurrentTime(), downAt, at != downAt));
}

// A left click: press and release at the same point.
inline void click (juce::Component& c, juce::Point<float> at)
{
    press (c, at);
    release (c, at, at);
}

inline void click (juce::Component& c)
{
    click (c, c.getLocalBounds().getCentre().toFloat());
}

inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDrag (mouseEventAt (c, to, mods, 1, juce::Time::getCurrentTime(), from, true));
}

inline void wheel (juce::Component& c, juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {})
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    c.mouseWheelMove (mouseEventAt (c, at, mods), w);
}

inline void doubleClick (juce::Component& c, juce::Point<float> at)
{
    c.mouseDoubleClick (mouseEventAt (c, at, juce::ModifierKeys::leftButtonModifier, 2));
}

// A double click as a window delivers it: a press and release, then a second press that
// counts two clicks, the double click itself and the last release.
inline void doubleClickFully (juce::Component& c, juce::Point<float> at)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::getCurrentTime();
    press (c, at);
    release (c, at, at);
    c.mouseDown (mouseEventAt (c, at, left, 2, now, at));
    c.mouseDoubleClick (mouseEventAt (c, at, left, 2, now, at));
    c.mouseUp (mouseEventAt (c, at, left, 2, now, at));
}

inline void doubleClickFully (juce::Component& c)
{
    doubleClickFully (c, c.getLocalBounds().getCentre().toFloat());
}
} // namespace tavi::test
