#pragma once

// The panel's push key: page keys, subpage chips, band keys, HELP and the action keys
// under the screen. It fires on release, and only when released over itself, so a
// press can be abandoned by sliding off. Message thread only.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class Key : public juce::Component,
            public juce::SettableTooltipClient
{
public:
    explicit Key (juce::String label = {}, bool small = false);

    std::function<void()> onClick;
    // A right click (ctrl-click on a Mac) calls onMenu on the press instead of a click.
    std::function<void()> onMenu;
    // Called once per press when the pointer, held down, leaves the key: the start of a
    // drag out of the panel; the release then clicks nothing.
    std::function<void()> onDragOut;
    // Each press of a quick double click counts (the page keys step through subpages);
    // other keys act once for a double click.
    bool repeatable = false;

    void setLabel (const juce::String& text);
    const juce::String& getLabel() const noexcept { return label; }
    void setLit (bool lit);
    bool isLit() const noexcept { return lit; }
    void setColour (juce::Colour outlineWhenLit);
    bool isSmall() const noexcept { return small; }
    bool isHovered() const noexcept { return hover; }

    // ceil(text width) + 20, and 6 more for the full-size key.
    int preferredWidth() const;
    juce::Font font() const;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String label;
    bool small = false, lit = false, hover = false;
    bool pressTaken = false; // the press opened a menu or started a drag
    juce::Colour colour;
    int widthCache = -1;
};
} // namespace tavi::panel
