// P, F, N and V work as held modifiers while the pointer is over the panel. They are
// read by polling the keyboard, not from key events, so a key held down while the
// pointer moves in from elsewhere still counts, and one let go outside is noticed on
// the way back.

#include "editor/TaviEditor.h"

#include <climits>

using namespace tavi;
using namespace tavi::panel;

namespace
{
// A tap of P up to this long latches lock mode; a longer hold is a momentary lock.
constexpr juce::int64 kLockTapMs = 350;
} // namespace

TaviEditor::HeldKeySource TaviEditor::systemKeys()
{
    HeldKeySource s;
    s.isDown = [] (juce::juce_wchar key) {
        return juce::KeyPress::isKeyCurrentlyDown ((int) juce::CharacterFunctions::toUpperCase (key))
            || juce::KeyPress::isKeyCurrentlyDown ((int) juce::CharacterFunctions::toLowerCase (key));
    };
    s.pointer = [] {
        auto& desktop = juce::Desktop::getInstance();
        const auto p = desktop.getMainMouseSource().getScreenPosition();
        const float scale = desktop.getGlobalScaleFactor();
        return scale != 1.0f ? p / scale : p;
    };
    s.shift = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); };
    s.now = [] { return (juce::int64) juce::Time::getMillisecondCounter(); };
    return s;
}

void TaviEditor::setHeldKeySource (HeldKeySource source)
{
    heldKeys = std::move (source);
}

bool TaviEditor::pollHeldKeys()
{
    // F: held means latched, for as long as it is held.
    if (const bool f = heldKeys.isDown ('F'); f != functionHeld)
    {
        functionHeld = functionLatched = f;
        funcKey.setLit (f);
        refreshSeq(); // the transport keys show their second functions
    }

    // N and V: reach for the trig under the pointer; the row takes no clicks meanwhile.
    auto follow = [this] (juce::juce_wchar key, bool& held, Grab kind) {
        const bool down = heldKeys.isDown (key);
        if (down == held)
            return;
        held = down;
        if (down)
            beginKeyGrab (kind);
        else if (grab.kind == kind)
            grab = {};
        refreshSeq();
    };
    follow ('N', noteKeyHeld, Grab::note);
    follow ('V', velocityKeyHeld, Grab::velocity);

    // P: a tap latches lock mode, a hold is a lock for as long as it is held.
    const bool p = heldKeys.isDown ('P');
    const auto now = heldKeys.now();
    if (p == lockKeyHeld)
        return false;
    lockKeyHeld = p;
    if (p)
    {
        lockKeyPressTime = now;
        lockWasOnAtPress = lockOn;
        if (! lockOn)
            setLockOn (true);
        return true;
    }
    if (now - lockKeyPressTime <= kLockTapMs && ! lockWasOnAtPress)
        return true; // a tap: lock mode stays on
    setLockOn (false);
    return true;
}

void TaviEditor::beginKeyGrab (Grab kind)
{
    grab = {};
    if (muteMode || patternMode)
        return;

    const auto screenPos = heldKeys.pointer();
    const int slot = trigRow.trigAt (trigRow.getLocalPoint (nullptr, screenPos));
    if (slot < 0)
        return;
    const int s = slot + 16 * trigPage;
    if (s > kNumSteps - 1)
        return;

    bool ok = false;
    link.readSequence ([&] (const SeqData& seq) {
        const auto& st = seq.tracks[armedTrack].steps[s];
        if (st.trig == 0 || st.notes[0] < 0)
            return;
        grab.startNote = st.notes[0];
        grab.startVelocity = st.velocity;
        ok = true;
    });
    if (! ok)
        return;
    grab.kind = kind;
    grab.step = s;
    grab.startY = (int) screenPos.y;
}

void TaviEditor::updateGrab()
{
    if (grab.kind == Grab::none)
    {
        if (noteKeyHeld || velocityKeyHeld)
            beginKeyGrab (noteKeyHeld ? Grab::note : Grab::velocity);
        return;
    }
    if (grab.step / 16 != trigPage)
        return; // it moves again once its page is shown

    const int dy = grab.startY - (int) heldKeys.pointer().y; // up is positive
    const bool note = grab.kind == Grab::note;
    const int value = note ? juce::jlimit (0, 127, grab.startNote + dy / 7 * (heldKeys.shift() ? 12 : 1))
                           : juce::jlimit (1, 127, grab.startVelocity + dy / 2);
    if (value == grab.lastValue)
        return;
    grab.lastValue = value;
    editStep (grab.step, [note, value] (Step& st) {
        if (note)
            st.notes[0] = (int8_t) value;
        else
            st.velocity = (uint8_t) value;
    });
    setHint ((note ? "note " + noteName (value) : "velocity " + juce::String (value)) + " on step "
             + juce::String (grab.step + 1));
    refreshScreen();
}
