#pragma once

// An invisible stand-in that gives one part of a drawn control (a pad, a transport key)
// its own place for a screen reader: a title, the role of a button, and a press action
// that does what a click does. It takes no mouse input; its parent does the clicking.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class ButtonProxy : public juce::Component
{
public:
    ButtonProxy() { setInterceptsMouseClicks (false, false); }

    std::function<void()> onPress;
    // When set, the button reads as a toggle that is on while this returns true.
    std::function<bool()> isOn;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        juce::AccessibilityActions actions;
        actions.addAction (juce::AccessibilityActionType::press, [this] {
            if (onPress)
                onPress();
        });
        struct Handler : juce::AccessibilityHandler
        {
            Handler (ButtonProxy& p, juce::AccessibilityActions a)
                : AccessibilityHandler (p, juce::AccessibilityRole::button, std::move (a)), proxy (p) {}
            juce::AccessibleState getCurrentState() const override
            {
                auto s = AccessibilityHandler::getCurrentState();
                if (! proxy.isOn)
                    return s;
                s = s.withCheckable();
                return proxy.isOn() ? s.withChecked() : s;
            }
            ButtonProxy& proxy;
        };
        return std::make_unique<Handler> (*this, std::move (actions));
    }
};
} // namespace tavi::panel
