#pragma once

// PLAY, STOP and REC. With F latched the same keys clear, paste and copy (the selected
// step, or the whole armed track) and read "CLR", "PST" and "CPY". A key fires on
// release. Message thread only.

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/panel/ButtonProxy.h"

namespace tavi::panel
{
class TransportKeys : public juce::Component,
                      public juce::TooltipClient
{
public:
    enum KeyIndex
    {
        play = 0,
        stop = 1,
        rec = 2
    };
    static constexpr int kKeys = 3;

    struct Snapshot
    {
        bool playing = false;
        bool recording = false; // any record mode but grid
        bool func = false;      // F latched: the keys' second functions
        bool operator== (const Snapshot&) const = default;
    };

    TransportKeys();

    // Repaints only when the snapshot changed; the editor calls it every tick.
    void setSnapshot (const Snapshot&);
    const Snapshot& snapshot() const noexcept { return snap; }

    juce::Rectangle<float> keyBounds (int key) const;
    // The key a release at x lands on: x / 36 for x from -35 to 107, else -1.
    static int keyAt (float x);

    std::function<void (int key)> onPress;

    // The key under the pointer and what it does now.
    juce::String getTooltip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void updateTitles();

    Snapshot snap;
    std::array<ButtonProxy, kKeys> proxies;
    juce::Path playGlyph, stopGlyph, recGlyph;
    juce::ColourGradient idleFill;
    bool popupPress = false;
};
} // namespace tavi::panel
