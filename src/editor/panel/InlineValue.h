#pragma once

// A labelled value on the sequencer band ("VOL -6.0 dB"): the label, then the value on
// one line. It is changed with the same gestures as a screen cell (drag, shift-drag,
// wheel, double-click) and, for keyboard users, with the arrow keys. The value text is
// asked for through `text`; call refresh() when it may have changed. Message thread only.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class InlineValue : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit InlineValue (juce::String labelText);

    const juce::String label;
    // The value text; empty when not set.
    std::function<juce::String()> text;
    // Movement in units: a drag gives pixels / 6 (shift: / 24, fine), a wheel notch or
    // an arrow key 1 (shift-arrow 10).
    std::function<void (float delta, bool fine)> onChange;
    std::function<void()> onDoubleClick;

    float labelSize = 10.5f;
    float valueSize = 10.5f;
    bool tight = true; // value kerning 0.02 instead of 0.06

    // Reads `text` again and repaints when it changed; returns whether it did.
    bool refresh();
    const juce::String& shownText() const noexcept { return shown; }

    // The width that fits the label and the given value text.
    int preferredWidth (const juce::String& valueText) const;

    bool isHovered() const noexcept { return hovered; }
    bool isPressed() const noexcept { return pressed; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String currentText() const { return text ? text() : juce::String(); }
    void change (float delta, bool fine);
    void updateFonts() const;

    bool hovered = false, pressed = false;
    juce::Point<float> lastPos;
    juce::String shown;
    bool everRefreshed = false;

    // Fonts and the label's width follow the sizes, which the editor may set after
    // construction; they are rebuilt only when a size changes.
    mutable float fontsFor[3] { -1.0f, -1.0f, -1.0f };
    mutable juce::Font labelFont, valueFont; // set in the constructor
    mutable float labelWidth = 0.0f;
};
} // namespace tavi::panel
