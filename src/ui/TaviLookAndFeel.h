#pragma once

// Draws the framework's stock controls (rotary and linear sliders, toggles, labels,
// menus) in the panel's style. The editor owns one for its lifetime and clears it from
// itself before anything else is destroyed. Paths and gradients are made on the stack
// at each paint. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class TaviLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TaviLookAndFeel();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider&) override;

    // The small and large dial styles meet at this radius.
    static constexpr float kLargeKnobRadius = 22.0f;
};
