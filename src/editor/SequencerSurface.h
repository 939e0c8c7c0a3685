#pragma once

// The lower half of the panel: the trig row, the track pads, the page dots, the
// transport keys and the band of sequencer keys and values above the pads. It answers
// their gestures with the sequence commands and the panel's modes, and fills their
// snapshots from one read of the sequence per refresh. The band is one table: each key
// and each value is a row with its label, place and action. Message thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/SequenceCommands.h"
#include "editor/panel/InlineValue.h"
#include "editor/panel/Key.h"
#include "editor/panel/PageDots.h"
#include "editor/panel/TrackPads.h"
#include "editor/panel/TransportKeys.h"
#include "editor/panel/TrigRow.h"

namespace tavi::panel
{
class SequencerSurface
{
public:
    SequencerSurface (PanelContext& context, SequenceCommands& commands);
    ~SequencerSurface();

    TrigRow& getTrigRow() noexcept { return trigRow; }
    TrackPads& getPads() noexcept { return pads; }
    TransportKeys& getTransport() noexcept { return transport; }
    PageDots& getPageDots() noexcept { return pageDots; }
    // A band key or value by its label; nullptr when there is none.
    Key* findKey (const juce::String& label) noexcept;
    InlineValue* findValue (const juce::String& label) noexcept;
    // The band's keys and values left to right, for the panel's children and focus order.
    std::vector<Key*> keys();
    std::vector<InlineValue*> values();

    // Reads what the row, pads, dots, transport and band show from one display and one
    // read of the sequence; repaints only what changed.
    void refresh (const ProcessorLink::Display& d);
    // The FUNC, LOCK, MUTE and PTN keys show the panel's modes.
    void showModes();
    // PLAY: the panel's own transport starts (and the sequencer is switched on) or stops.
    void togglePlay();

    // A parameter moved by band units: stepped ones by whole steps (the fraction kept
    // in `remainder`), others by 0.012 of their range per unit (0.0015 fine); one host
    // gesture per call.
    void nudgeParam (int index, float delta, bool fine, float& remainder);

    // What every value on the band takes, for its tooltip.
    static constexpr const char* valueGestures = "drag or wheel to change, shift for fine, double-click for the default";

    // The armed track changed: the window repaints its TRACK label.
    std::function<void()> onArmed;
    // While it answers true the trig row takes no clicks (a held N or V grabs instead).
    std::function<bool()> rowBlocked;
    // PTN's menu and its drag out of the window.
    std::function<juce::PopupMenu()> patternMenu;
    std::function<void (juce::Component& source)> onPatternDragOut;

private:
    struct BandKey
    {
        std::unique_ptr<Key> key;
        int x = 0, width = 0;
    };
    struct BandValue
    {
        std::unique_ptr<InlineValue> value;
        const char* widest = "";
        float remainder = 0.0f; // each value carries its own fraction of a step
    };

    void addKey (const char* label, int x, int width, const char* tooltip, std::function<void()> action);
    void addValue (const char* label, const char* widest, const char* meaning, std::function<juce::String()> text,
                   std::function<void (float delta, bool fine, float& remainder)> change, std::function<void()> reset);
    void layoutBand();
    void wireRow();
    void arm (int track);
    void pickPage (int page);
    void pressTransport (int key);
    void pressTrig (int slot, const juce::MouseEvent& e);
    void toggleSeq();
    void toggleMute();
    void togglePattern();

    PanelContext& context;
    ProcessorLink& link;
    SequenceCommands& commands;

    TrackPads pads;
    TrigRow trigRow;
    TransportKeys transport;
    PageDots pageDots;
    std::vector<BandKey> bandKeys;
    std::vector<BandValue> bandValues;

    // A double click's first press may have cleared its step: kept to put it back.
    int pressedStep = -1;
    std::optional<Step> stepBeforePress;
    std::shared_ptr<bool> token = std::make_shared<bool> (true);
};
} // namespace tavi::panel
