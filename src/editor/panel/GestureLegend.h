#pragma once

// The strip that always names the panel's gestures: nine pairs of a key word and what
// it does, left to right. Fixed text, so every box is measured once. Message thread only.

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class GestureLegend : public juce::Component
{
public:
    static constexpr int kWidth = 520, kHeight = 24;

    struct Pair
    {
        const char* key;
        const char* meaning;
    };
    static const std::array<Pair, 9>& pairs();

    GestureLegend();

    // The whole legend as one line of words, as a screen reader hears it.
    static juce::String spokenText();
    // Where pair i's key word and meaning are drawn.
    juce::Rectangle<int> keyBox (int i) const { return boxes[(size_t) i].first; }
    juce::Rectangle<int> meaningBox (int i) const { return boxes[(size_t) i].second; }

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::Font font;
    std::array<std::pair<juce::Rectangle<int>, juce::Rectangle<int>>, 9> boxes;
};
} // namespace tavi::panel
