#pragma once

// A value a screen reader can read but not set: what a display-like control reports
// ("Page 2 of 4"). The text is asked for each time, so it always matches the picture.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class ReadOnlyText : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadOnlyText (std::function<juce::String()> textSource) : source (std::move (textSource)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return source(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> source;
};
} // namespace tavi::panel
