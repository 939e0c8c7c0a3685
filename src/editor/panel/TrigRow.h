#pragma once

// The row of sixteen step keys under the pads. It shows one page of the armed track's
// steps, or the sixteen patterns of a bank, or eight mute switches, all from a snapshot
// the editor fills; it edits nothing itself and reports each gesture with the slot it
// landed on. Message thread only.

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class TrigRow : public juce::Component
{
public:
    static constexpr int kSlots = 16;
    static constexpr int kTracks = 8;

    struct Slot
    {
        bool lit = false;      // within the track's length and holding a trig or a lock trig
        bool locks = false;    // lock count above 0
        bool selected = false; // the step being locked
        bool accent = false;
        int note = -1; // first note of a lit step, or -1
        bool operator== (const Slot&) const = default;
    };

    struct Snapshot
    {
        std::array<Slot, kSlots> slots {};
        int page = 0;    // which sixteen steps: slot k is step 16 * page + k
        int length = 16; // the armed track's length, 1..128
        int playhead = -1;
        bool muteMode = false, patternMode = false;
        // Pattern mode: which of the bank's sixteen patterns hold data, and the slots of
        // the current and the queued pattern (-1 when they lie in another bank or none).
        std::array<bool, kSlots> patternHasData {};
        int currentSlot = -1, queuedSlot = -1;
        // Mute mode: the eight tracks.
        std::array<bool, kTracks> trackOn { true, true, true, true, true, true, true, true };
        std::array<int, kTracks> trackLength { 16, 16, 16, 16, 16, 16, 16, 16 };
        // While N or V is held the row takes no mouse input at all.
        bool blocked = false;
        bool operator== (const Snapshot&) const = default;
    };

    TrigRow();

    // Repaints only when something drawn changed; the editor calls it every tick.
    void setSnapshot (const Snapshot&);
    const Snapshot& snapshot() const noexcept { return snap; }

    // The slot under a point in this component's coordinates, or -1. Each slot's x range
    // is widened by 2 pixels on either side (so the gaps belong to a neighbour), and the
    // point's y must lie in -6 .. H - 6.
    int trigAt (juce::Point<float>) const;
    // A slot's body in this component's coordinates.
    juce::Rectangle<float> slotBounds (int slot) const;
    // The slot of the last press on the row (normal mode), or -1.
    int lastPressSlot() const noexcept { return lastPress; }

    std::function<void (int slot, const juce::MouseEvent&)> onPress;
    std::function<void (int slot)> onDragOver;
    std::function<void (int slot, int direction, bool shift, bool alt)> onWheel;
    std::function<void (int slot)> onDoubleClick;
    std::function<void (int slot)> onAltClick;
    std::function<void (int slot)> onMenu;
    std::function<void (int track)> onMuteToggle;
    std::function<void (int slot)> onPatternPick;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void paintSteps (juce::Graphics&) const;
    void paintPatterns (juce::Graphics&) const;
    void paintMutes (juce::Graphics&) const;
    bool normalMode() const noexcept { return ! snap.muteMode && ! snap.patternMode; }
    void updateTexts();
    juce::String describe() const;

    Snapshot snap;
    float pitch = 0.0f;
    std::array<juce::Rectangle<float>, kSlots> bodies;
    std::array<juce::String, kSlots> noteText, numberText;
    std::array<juce::String, kTracks> trackText, lengthText;
    int lastPress = -1;
    int dragSlot = -1; // last slot a paint drag touched, while the button is down
    bool painting = false;
};
} // namespace tavi::panel
