#include "editor/HeldKeys.h"

#include "params/ParamTable.h"

namespace tavi::panel
{
namespace
{
// A tap of P up to this long latches lock mode; a longer hold is a momentary lock.
constexpr juce::int64 kLockTapMs = 350;
} // namespace

HeldKeys::Source HeldKeys::systemKeys()
{
    Source s;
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
    s.typing = [] { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; };
    return s;
}

bool HeldKeys::isDown (juce::juce_wchar key) const
{
    // While a text field has the keyboard every held key reads as let go.
    return ! (keys.typing && keys.typing()) && keys.isDown (key);
}

HeldKeys::HeldKeys (PanelContext& panelContext, SequenceCommands& sequenceCommands, const TrigRow& row)
    : context (panelContext), commands (sequenceCommands), trigRow (row)
{
}

bool HeldKeys::poll()
{
    // F: held means latched, for as long as it is held.
    if (const bool f = isDown ('F'); f != functionHeld)
    {
        functionHeld = f;
        context.setFunction (f);
        context.refreshSeq(); // the transport keys show their second functions
    }

    // N and V: reach for the trig under the pointer; the row takes no clicks meanwhile.
    auto follow = [this] (juce::juce_wchar key, bool& held, Grab kind) {
        const bool down = isDown (key);
        if (down == held)
            return;
        held = down;
        if (down)
            beginGrab (kind);
        else if (grab.kind == kind)
            grab = {};
        context.refreshSeq();
    };
    follow ('N', noteKeyHeld, Grab::note);
    follow ('V', velocityKeyHeld, Grab::velocity);

    // P: a tap latches lock mode, a hold is a lock for as long as it is held.
    const bool p = isDown ('P');
    const auto now = keys.now();
    if (p == lockKeyHeld)
        return false;
    lockKeyHeld = p;
    if (p)
    {
        lockKeyPressTime = now;
        lockWasOnAtPress = context.lockOn;
        context.setLock (true);
        return true;
    }
    if (now - lockKeyPressTime <= kLockTapMs && ! lockWasOnAtPress)
        return true; // a tap: lock mode stays on
    context.setLock (false);
    return true;
}

void HeldKeys::beginGrab (Grab kind)
{
    grab = {};
    if (context.muteMode || context.patternMode)
        return;

    const auto screenPos = keys.pointer();
    const int slot = trigRow.trigAt (trigRow.getLocalPoint (nullptr, screenPos));
    if (slot < 0)
        return;
    const int s = slot + 16 * context.trigPage;
    if (s > kNumSteps - 1)
        return;

    bool ok = false;
    const int track = context.track();
    context.link.readSequence ([&] (const SeqData& seq) {
        const auto& st = seq.tracks[track].steps[s];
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

void HeldKeys::updateGrab()
{
    if (grab.kind == Grab::none)
    {
        if (noteKeyHeld || velocityKeyHeld)
            beginGrab (noteKeyHeld ? Grab::note : Grab::velocity);
        return;
    }
    if (grab.step / 16 != context.trigPage)
        return; // it moves again once its page is shown

    const int dy = grab.startY - (int) keys.pointer().y; // up is positive
    const bool note = grab.kind == Grab::note;
    const int value = note ? juce::jlimit (0, 127, grab.startNote + dy / 7 * (keys.shift() ? 12 : 1))
                           : juce::jlimit (1, 127, grab.startVelocity + dy / 2);
    if (value == grab.lastValue)
        return;
    grab.lastValue = value;
    commands.editStep (grab.step, [note, value] (Step& st) {
        if (note)
            st.notes[0] = (int8_t) value;
        else
            st.velocity = (uint8_t) value;
    });
    context.hint ((note ? "note " + noteName (value) : "velocity " + juce::String (value)) + " on step "
             + juce::String (grab.step + 1));
    context.refreshScreen();
}
} // namespace tavi::panel
