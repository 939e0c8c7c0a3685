#pragma once

// One dot per page of sixteen steps of the armed track: which page the trig row shows
// and which one the sequencer is playing. Clicking a dot shows that page. The editor
// sizes the component to 22 n + 37 pixels for n pages. Message thread only.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class PageDots : public juce::Component
{
public:
    struct Snapshot
    {
        int pages = 1;    // (length + 15) / 16, 1..8
        int shown = 0;    // the trig row's page, below pages
        int playing = -1; // the page under the play position, or -1
        bool operator== (const Snapshot&) const = default;
    };

    PageDots();

    // Repaints only when the snapshot changed; the editor calls it every tick.
    void setSnapshot (const Snapshot&);
    const Snapshot& snapshot() const noexcept { return snap; }

    // Dot i's square, and the page whose hit area holds a point (-1 for none).
    juce::Rectangle<float> dotBounds (int page) const;
    int dotAt (juce::Point<float>) const;

    std::function<void (int page)> onPick;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    int dotTop() const noexcept { return (getHeight() - 13) / 2; }

    Snapshot snap;
};
} // namespace tavi::panel
