#pragma once

// The eight track pads. A click arms a track (the armed track is the one the whole
// editor edits and plays from the panel); a popup click opens the track's menu. The
// pads show each track's armed and muted state and how many of its steps are active.
// Message thread only.

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/panel/ButtonProxy.h"

namespace tavi::panel
{
class TrackPads : public juce::Component
{
public:
    static constexpr int kTracks = 8;

    struct Snapshot
    {
        int armed = 0; // 0..7
        std::array<bool, kTracks> on { true, true, true, true, true, true, true, true };
        std::array<int, kTracks> active {};                                 // steps within the length holding a trig or a lock trig
        std::array<int, kTracks> length { 16, 16, 16, 16, 16, 16, 16, 16 }; // 1..128
        bool operator== (const Snapshot&) const = default;
    };

    TrackPads();

    // Repaints only when the snapshot changed; the editor calls it every tick.
    void setSnapshot (const Snapshot&);
    const Snapshot& snapshot() const noexcept { return snap; }
    int armedTrack() const noexcept { return snap.armed; }

    juce::Rectangle<int> padBounds (int track) const;
    // The pad under a point in this component's coordinates, or -1.
    int padAt (juce::Point<float>) const;

    // A left click released over the pad it began on.
    std::function<void (int track)> onArm;
    // A popup click, on press; the editor arms the track itself before showing the menu.
    std::function<void (int track, const juce::MouseEvent&)> onMenu;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void updateTexts();

    Snapshot snap;
    std::array<juce::Rectangle<int>, kTracks> pads;
    std::array<ButtonProxy, kTracks> proxies;
    std::array<juce::String, kTracks> nameText, countText;
    juce::ColourGradient armedFill, padFill;
    int pressed = -1;
};
} // namespace tavi::panel
