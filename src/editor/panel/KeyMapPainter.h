#pragma once

// The sampler's key map in the screen's drawing area on the KEY MAP and ZONE VEL
// subpages: a full keyboard to audition on, and below it one row per zone with a bar
// over the zone's keys. When the rows do not all fit, the window of rows follows the
// selected zone. The geometry functions are the ones the editor's gestures use, so a
// press lands on the key or row that is drawn under it. The editor fills the snapshot,
// installs paint() as the screen's zone painter, and reads lastArea() for its gestures.
// Message thread only.

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/panel/KeyStrip.h"
#include "sampler/SampleEngine.h"

namespace tavi::panel
{
class KeyMapPainter
{
public:
    static constexpr int kLowNote = 21, kHighNote = 108;
    static constexpr int kKeyboardHeight = 34, kRowsTop = 40;

    struct Zone
    {
        int keyLow = 0, keyHigh = 127;
        int velocityLow = 0, velocityHigh = 127;
        juce::String name; // the zone's label: its file name, or "Slice n"

        bool operator== (const Zone&) const = default;
    };

    struct Snapshot
    {
        std::vector<Zone> zones;
        int selected = 0;      // the editor's zone index
        int auditionNote = -1; // the key sounding from this keyboard, -1 when none

        bool operator== (const Snapshot&) const = default;
    };

    // The key map's zones, labelled by name (the file name without extension when unnamed).
    static Snapshot makeSnapshot (const SampleData& data, int zoneIndex, int auditionNote);

    // Which zones the rows show: rows of rowHeight pixels from top, `visible` of them,
    // the first showing zone `first`.
    struct Rows
    {
        int top = 0, rowHeight = 9, visible = 1, first = 0;

        // The zone under y, or -1 (above the rows, or past the last zone).
        int zoneAt (int y, int zoneCount) const noexcept;
    };

    static Rows rowsFor (juce::Rectangle<int> area, int zoneCount, int selected) noexcept;
    // The keyboard strip of an area and the key layout on it.
    static juce::Rectangle<int> keyboardStrip (juce::Rectangle<int> area) noexcept;
    static KeyStrip keysFor (juce::Rectangle<int> area);

    // Returns whether the drawing changed, so the screen repaints only then.
    bool setSnapshot (const Snapshot&);
    const Snapshot& snapshot() const noexcept { return snap; }

    void paint (juce::Graphics&, juce::Rectangle<int> area);

    // The area of the last paint: the editor keeps it as its mapArea.
    juce::Rectangle<int> lastArea() const noexcept { return painted; }
    const KeyStrip& keys() const noexcept { return strip; }
    // Zone row r's bar in the last paint (r counts from the top of the window).
    juce::Rectangle<float> bar (int r) const noexcept;

    static const char* emptyText() noexcept { return "NO ZONES YET  -  PRESS ADD, OR DROP AN AUDIO FILE ON THE PANEL"; }

private:
    void layout (juce::Rectangle<int> area);

    struct Bar
    {
        int zone = 0;
        juce::Rectangle<float> box;
        float outlineAlpha = 1.0f;
        juce::GlyphArrangement label;
    };

    Snapshot snap;
    bool dirty = true;
    juce::Rectangle<int> painted, laidOut;
    KeyStrip strip;
    std::vector<Bar> bars;
    juce::Rectangle<float> emptyPlate;
    juce::GlyphArrangement emptyLabel;
};
} // namespace tavi::panel
