#pragma once

// P, F, N and V work as held modifiers while the pointer is over the panel. They are
// read by polling the keyboard, not from key events, so a key held down while the
// pointer moves in from elsewhere still counts, and one let go outside is noticed on
// the way back. P: a tap latches lock mode, a hold is a lock while held. F: FUNC while
// held. N and V: grab the trig under the pointer and drag its first note or velocity
// with the pointer's height. Message thread only.

#include <climits>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/SequenceCommands.h"
#include "editor/panel/TrigRow.h"

namespace tavi::panel
{
class HeldKeys
{
public:
    // What the held keys read: the keyboard, the pointer in screen pixels, shift and a
    // millisecond clock. Tests put their own source here.
    struct Source
    {
        std::function<bool (juce::juce_wchar)> isDown; // a letter key, in either case
        std::function<juce::Point<float>()> pointer;
        std::function<bool()> shift;
        std::function<juce::int64()> now;
        // A text field has the keyboard: its letters are typing, not held keys.
        std::function<bool()> typing;
    };
    static Source systemKeys();

    enum class Grab
    {
        none,
        note,
        velocity
    };

    HeldKeys (PanelContext& context, SequenceCommands& commands, const TrigRow& trigRow);

    void setSource (Source source) { keys = std::move (source); }
    const Source& source() const noexcept { return keys; }

    // Reads F, N, V and P and acts on changes; true when P acted.
    bool poll();
    // Follows the pointer with a running grab, or starts one a held N or V waits for.
    void updateGrab();
    void beginGrab (Grab kind);
    Grab grabbed() const noexcept { return grab.kind; }
    // While N or V is held the trig row takes no clicks.
    bool blocksRow() const noexcept { return noteKeyHeld || velocityKeyHeld; }

private:
    bool isDown (juce::juce_wchar key) const;

    PanelContext& context;
    SequenceCommands& commands;
    const TrigRow& trigRow;
    Source keys = systemKeys();

    bool functionHeld = false;
    bool lockKeyHeld = false, lockWasOnAtPress = false;
    juce::int64 lockKeyPressTime = 0;
    bool noteKeyHeld = false, velocityKeyHeld = false;
    struct GrabState
    {
        Grab kind = Grab::none;
        int step = -1;  // absolute step of the armed track
        int startY = 0; // pointer y in screen pixels when it began
        int startNote = 60, startVelocity = 100;
        int lastValue = INT_MIN; // skips writing the same value again
    } grab;
};
} // namespace tavi::panel
