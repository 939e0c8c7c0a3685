#pragma once

// The oscillators' key zones in the screen's drawing area on the ZONE 1 - 2 and
// ZONE 3 - 4 subpages: a keyboard from C to C across the top and one lane per
// oscillator below it, each with its zone as a trapezoid whose slopes are the fades.
// The pair the subpage edits is drawn strong, the other two faint. The editor fills the
// snapshot from the parameters and installs paint() as the screen's zone painter.
// Message thread only.

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/panel/KeyStrip.h"

namespace tavi::panel
{
class ZonePainter
{
public:
    static constexpr int kLowNote = 24, kHighNote = 108;

    struct Osc
    {
        int keyLow = 0, keyHigh = 127;
        int fadeIn = 0, fadeOut = 0; // whole keys
        bool on = false;

        bool operator== (const Osc&) const = default;
    };

    struct Snapshot
    {
        std::array<Osc, 4> osc;
        int pair = 0; // the subpage's pair: 0 for oscillators 1 and 2, 1 for 3 and 4

        bool operator== (const Snapshot&) const = default;
    };

    // Reads the four oscillators' on switches and key-zone parameters by index (raw values).
    static Snapshot makeSnapshot (const std::function<float (int paramIndex)>& rawValue, int pair);

    // Returns whether the drawing changed, so the screen repaints only then.
    bool setSnapshot (const Snapshot&);
    const Snapshot& snapshot() const noexcept { return snap; }

    void paint (juce::Graphics&, juce::Rectangle<int> area);

    // Geometry of the last layout, for tests: the keyboard, and lane i's drawn band
    // (empty when the area leaves it no height) and zone outline.
    const KeyStrip& keys() const noexcept { return strip; }
    juce::Rectangle<float> lane (int i) const noexcept { return lanes[(size_t) i].band; }
    const juce::Path& zoneShape (int i) const noexcept { return lanes[(size_t) i].shape; }

private:
    void layout (juce::Rectangle<int> area);
    bool current (int i) const noexcept { return i / 2 == snap.pair; }

    struct Lane
    {
        juce::Rectangle<float> band;
        juce::Path shape;
        juce::GlyphArrangement label;
    };

    Snapshot snap;
    bool dirty = true;
    juce::Rectangle<int> laidOut;
    KeyStrip strip;
    std::array<Lane, 4> lanes;
    juce::RectangleList<float> guides;
};
} // namespace tavi::panel
