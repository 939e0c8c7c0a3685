// The editor's half of the sequencer surface: what a press, a drag, the wheel, a double
// click or a menu on the trig row and the pads does to the armed track, the pattern and
// mute views, the transport keys' second functions, the clipboards and the one level of
// undo. Every edit of the sequence holds seqLock only around the edit itself.

#include "editor/TaviEditor.h"

#include "params/ParamTable.h"

using namespace tavi;
using namespace tavi::panel;

void TaviEditor::wireSequencer()
{
    trigRow.onPress = [this] (int slot, const juce::MouseEvent& e) { pressTrig (slot, e); };
    trigRow.onDragOver = [this] (int slot) {
        const int track = armedTrack;
        const int note = paintNote[(size_t) track];
        // Slots are per page: slot 3 on page 2 is step 35.
        editStep (slot + 16 * trigPage, [note] (Step& s) { steps::paint (s, note); });
    };
    trigRow.onWheel = [this] (int slot, int direction, bool shift, bool alt) {
        int first = -1;
        // nudge reports a note, or a negative value when there is none to report; the reported
        // note becomes the track's paint note for later drags.
        editStep (slot + 16 * trigPage, [&] (Step& s) { first = steps::nudge (s, direction, shift, alt); });
        if (first >= 0)
            paintNote[(size_t) armedTrack] = first;
    };
    trigRow.onDoubleClick = [this] (int slot) {
        const int s = slot + 16 * trigPage;
        // The double click's first press cleared a trig: put it back, then accent it.
        const auto before = s == pressedStep ? stepBeforePress : std::nullopt;
        editStep (s, [&before] (Step& st) {
            if (before.has_value() && st.isEmpty() && ! before->isEmpty())
                st = *before;
            steps::toggleAccent (st);
        });
        // pressedStep is cleared so the saved step cannot be used again.
        pressedStep = -1;
    };
    trigRow.onAltClick = [this] (int slot) { trigClear (slot); };
    trigRow.onMenu = [this] (int slot) {
        const int s = slot + 16 * trigPage;
        if (s > kNumSteps - 1)
            return;
        stepMenu (s).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&trigRow).withMousePosition(),
                                    [safe = juce::Component::SafePointer<TaviEditor> (this), s] (int id) {
            // An id of 0 means the menu was dismissed.
            if (safe != nullptr && id > 0)
                safe->chooseStepMenu (s, id);
        });
    };
    trigRow.onMuteToggle = [this] (int track) {
        link.toggleMute (track);
        refreshSeq();
    };
    trigRow.onPatternPick = [this] (int slot) { pickPatternSlot (slot); };

    pads.onMenu = [this] (int track, const juce::MouseEvent&) {
        // The track is armed before its menu opens, so commands that act on the armed track use
        // this one.
        arm (track);
        trackMenu (track).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pads).withMousePosition(),
                                         [safe = juce::Component::SafePointer<TaviEditor> (this), track] (int id) {
            if (safe != nullptr && id > 0)
                safe->chooseTrackMenu (track, id);
        });
    };
}

void TaviEditor::editStep (int step, const std::function<void (Step&)>& edit)
{
    // Steps outside the sequence are ignored, and a stray armedTrack is clamped to a real track.
    if (step < 0 || step > kNumSteps - 1)
        return;
    const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
    link.editSequence ([&] (SeqData& seq) { edit (seq.tracks[track].steps[step]); });
    refreshSeq();
}

void TaviEditor::leaveLockAndDeselect()
{
    link.leaveLockMode();
    selectedStep = -1;
}

void TaviEditor::pressTrig (int slot, const juce::MouseEvent& e)
{
    const int s = slot + 16 * trigPage;
    if (s > kNumSteps - 1)
        return;
    if (e.getNumberOfClicks() > 1)
        return; // the second press of a double click: the double click itself decides

    // New trigs take the last key played, clamped to 0..127.
    const int note = juce::jlimit (0, 127, link.display().lastNote);
    const auto before = link.step (armedTrack, s);
    pressedStep = s;
    stepBeforePress = before;
    // Outside lock mode, a press clears a full step or places a trig on an empty one. In lock
    // mode, it places a trig only on an empty step, then selects that step for locking; the
    // previous lock is left before the new one is entered.
    if (! lockOn)
    {
        if (! before.isEmpty())
            trigClear (slot);
        else
        {
            editStep (s, [note] (Step& st) { steps::place (st, note); });
            paintNote[(size_t) armedTrack] = note;
        }
    }
    else
    {
        if (before.isEmpty())
        {
            editStep (s, [note] (Step& st) { steps::place (st, note); });
            paintNote[(size_t) armedTrack] = note;
        }
        link.leaveLockMode();
        selectedStep = s;
        link.enterLockMode (s);
        refreshScreen();
    }
    refreshSeq();
}

void TaviEditor::trigClear (int slot)
{
    const int s = slot + 16 * trigPage;
    if (s < 0 || s > kNumSteps - 1)
        return;
    editStep (s, [] (Step& st) { steps::clear (st); });
    // Clearing the step being locked also leaves lock mode.
    if (s == selectedStep)
        leaveLockAndDeselect();
    refreshSeq();
}

void TaviEditor::copyStep (int step)
{
    // Copying copies the armed track's step, and only for a step that exists.
    if (step >= 0 && step < kNumSteps)
        stepClipboard = link.step (armedTrack, step);
}

void TaviEditor::pasteStep (int step)
{
    // With an empty clipboard, paste does nothing.
    if (stepClipboard.has_value())
    {
        const auto copy = *stepClipboard;
        editStep (step, [&copy] (Step& st) { st = copy; });
    }
}

void TaviEditor::copyTrack()
{
    const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
    // The image is built apart and then replaces the clipboard, so an earlier copy lasts until the
    // new one is complete.
    auto image = std::make_unique<TrackImage>();
    link.readSequence ([&] (const SeqData& seq) { *image = TrackImage::of (seq.tracks[track]); });
    trackClipboard = std::move (image);
}

namespace
{
void snapshotTrack (UndoSnapshot& undo, ProcessorLink& link, int track, const char* label)
{
    // An existing image is reused and overwritten rather than allocated again.
    if (undo.trackImage == nullptr)
        undo.trackImage = std::make_unique<TrackImage>();
    link.readSequence ([&] (const SeqData& seq) { *undo.trackImage = TrackImage::of (seq.tracks[track]); });
    undo.kind = UndoSnapshot::track;
    undo.trackIndex = track;
    undo.label = label;
}
} // namespace

void TaviEditor::pasteTrack()
{
    if (trackClipboard == nullptr)
        return;
    // Track, pattern and undo commands let the held step go first.
    leaveLockAndDeselect();
    const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
    snapshotTrack (undo, link, track, "PASTE TRACK");
    // The clipboard is left in place, so the same track can be pasted many times.
    link.editSequence ([&] (SeqData& seq) { trackClipboard->writeTo (seq.tracks[track]); });
    refreshSeq();
    refreshScreen();
}

void TaviEditor::clearTrack()
{
    leaveLockAndDeselect();
    const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
    snapshotTrack (undo, link, track, "CLEAR TRACK");
    link.editSequence ([&] (SeqData& seq) {
        for (auto& st : seq.tracks[track].steps)
            steps::clear (st);
    });
    refreshSeq();
    refreshScreen();
}

void TaviEditor::undoLast()
{
    bool done = false;
    switch (undo.kind)
    {
        case UndoSnapshot::track:
            if (undo.trackIndex >= 0 && undo.trackIndex < kNumTracks && undo.trackImage != nullptr)
            {
                leaveLockAndDeselect();
                // Writes back into the track recorded when the snapshot was taken, not into the
                // armed track.
                link.editSequence ([this] (SeqData& seq) { undo.trackImage->writeTo (seq.tracks[undo.trackIndex]); });
                done = true;
            }
            break;
        case UndoSnapshot::sound:
            if (undo.soundTrack >= 0 && undo.soundTrack < kNumTracks)
            {
                leaveLockAndDeselect();
                link.setKitRow (undo.soundTrack, undo.soundRow);
                done = true;
            }
            break;
        case UndoSnapshot::sequence:
            if (undo.wholeSequence != nullptr)
            {
                leaveLockAndDeselect();
                link.editSequence ([this] (SeqData& seq) { seq = *undo.wholeSequence; });
                done = true;
            }
            break;
        case UndoSnapshot::zones:
            // A zone undo always succeeds, even when the list it saved was empty.
            restoreZones();
            done = true;
            break;
        case UndoSnapshot::none:
        default:
            break;
    }
    if (! done)
        return;
    setHint ("undone: " + undo.label.toLowerCase());
    // Emptying the slot after a successful undo means a second undo does nothing.
    undo.kind = UndoSnapshot::none;
    refreshSeq();
    refreshScreen();
}

//==============================================================================
void TaviEditor::randomiseTrack (Track& track, int index, int root, const int* scale, int scaleCount)
{
    // Randomising reads the live value and the range of each parameter; a parameter the link
    // cannot find gets a 0..1 range.
    const LockSource params {
        [this] (int p) { return link.paramValue (p); },
        [this] (int p) {
        auto* param = link.parameter (p);
        return param != nullptr ? param->getNormalisableRange() : juce::NormalisableRange<float> (0.0f, 1.0f);
        },
        };
    tavi::randomiseTrack (track, index, { root, scale, scaleCount }, random, params);
}

void TaviEditor::randomise (bool oneTrack)
{
    // A latched FUNC is released, since it only decides how this throw is done.
    if (functionLatched)
    {
        functionLatched = false;
        funcKey.setLit (false);
    }
    const auto key = pickRandomKey (random);

    // The whole sequence is saved before either kind of throw, so undo restores every track even
    // after a one-track throw.
    if (undo.wholeSequence == nullptr)
        undo.wholeSequence = std::make_unique<SeqData>();
    link.readSequence ([this] (const SeqData& seq) { *undo.wholeSequence = seq; });
    undo.kind = UndoSnapshot::sequence;
    undo.label = "RANDOM";

    // Built aside and copied in at once, so the audio thread never plays half a throw.
    if (! oneTrack)
    {
        auto thrown = std::make_unique<SeqData>();
        for (int t = 0; t < kNumTracks; ++t)
            randomiseTrack (thrown->tracks[t], t, key.root, key.scale, key.scaleCount);
        link.editSequence ([&] (SeqData& seq) { seq = *thrown; });
        setHint ("random: the whole pattern, FUNC for one track");
    }
    else
    {
        const int t = juce::jlimit (0, kNumTracks - 1, armedTrack);
        auto thrown = std::make_unique<Track>();
        randomiseTrack (*thrown, t, key.root, key.scale, key.scaleCount);
        // The single track is written through a TrackImage, the same way a track paste is.
        const auto image = std::make_unique<TrackImage> (TrackImage::of (*thrown));
        link.editSequence ([&] (SeqData& seq) { image->writeTo (seq.tracks[t]); });
        setHint ("random: track " + juce::String (t + 1));
    }

    leaveLockAndDeselect();
    refreshSeq();
    refreshScreen();
}

//==============================================================================
juce::PopupMenu TaviEditor::stepMenu (int s)
{
    // The item ids here are the ids that chooseStepMenu switches on.
    const auto st = link.step (armedTrack, s);
    const bool trig = st.trig != 0;
    const int last = juce::jlimit (0, 127, link.display().lastNote);
    juce::PopupMenu m;
    m.addSectionHeader ("Step " + juce::String (s + 1));
    m.addItem (1, "Note trig", true, trig);
    m.addItem (2, "Accent", trig, trig && st.accent != 0);
    m.addItem (3, "Lock trig (locks, no note)", true, st.lockTrig != 0);
    m.addSeparator();
    m.addItem (4, "Set the note from the last key played (" + noteName (last) + ")");
    m.addItem (5, "Clear the locks", st.lockCount > 0);
    m.addItem (6, "Clear the step", trig || st.lockTrig != 0 || st.lockCount > 0);
    m.addSeparator();
    m.addItem (7, "Copy this step");
    m.addItem (8, "Paste onto this step", stepClipboard.has_value());
    m.addSeparator();
    m.addItem (9, "Copy the whole track");
    m.addItem (10, "Paste the whole track", trackClipboard != nullptr);
    m.addItem (11, "Clear the whole track");
    if (hasUndo())
        m.addItem (12, "Undo " + undo.label.toLowerCase());
    return m;
}

void TaviEditor::chooseStepMenu (int s, int id)
{
    const int last = juce::jlimit (0, 127, link.display().lastNote);
    switch (id)
    {
        case 1: editStep (s, [last] (Step& st) { steps::toggleTrig (st, last); }); break;
        case 2: editStep (s, [] (Step& st) { steps::toggleAccent (st); }); break;
        case 3: editStep (s, [] (Step& st) { steps::toggleLockTrig (st); }); break;
        case 4:
            editStep (s, [last] (Step& st) { steps::setNote (st, last); });
            paintNote[(size_t) armedTrack] = last;
            break;
        case 5: editStep (s, [] (Step& st) { st.lockCount = 0; }); break;
        // trigClear takes a slot and adds the page offset back, so s − 16 × trigPage brings it
        // back to s: step 35 on page 2 is slot 3.
        case 6: trigClear (s - 16 * trigPage); break;
        case 7: copyStep (s); break;
        case 8: pasteStep (s); break;
        case 9: copyTrack(); break;
        case 10: pasteTrack(); break;
        case 11: clearTrack(); break;
        case 12: undoLast(); break;
        default: break;
    }
    refreshSeq();
}

juce::PopupMenu TaviEditor::trackMenu (int k)
{
    bool on = true;
    // The track reads as on only when its on field is exactly 1; the menu then offers to mute it.
    link.readSequence ([&] (const SeqData& seq) { on = seq.tracks[juce::jlimit (0, kNumTracks - 1, k)].on == 1; });
    juce::PopupMenu m;
    m.addSectionHeader ("Track " + juce::String (k + 1));
    m.addItem (1, on ? "Mute this track" : "Unmute this track");
    m.addSeparator();
    m.addSectionHeader ("Its steps");
    m.addItem (2, "Copy the track");
    m.addItem (3, "Paste onto this track", trackClipboard != nullptr);
    m.addItem (4, "Clear the track");
    m.addSeparator();
    m.addSectionHeader ("Its sound");
    m.addItem (6, "Copy the sound");
    // Pasting a sound is offered only once a sound has been copied from a different track.
    m.addItem (7, "Paste the sound onto this track", soundSource >= 0 && soundSource != k);
    if (hasUndo())
    {
        m.addSeparator();
        // Undo keeps id 5 even though it is placed last in the menu.
        m.addItem (5, "Undo " + undo.label.toLowerCase());
    }
    return m;
}

void TaviEditor::chooseTrackMenu (int k, int id)
{
    switch (id)
    {
        case 1:
            link.toggleMute (k);
            break;
        case 2: copyTrack(); break;
        case 3: pasteTrack(); break;
        case 4: clearTrack(); break;
        case 5: undoLast(); break;
        case 6:
            soundSource = k;
            setHint ("copied the sound of track " + juce::String (k + 1));
            break;
        case 7:
            if (soundSource >= 0 && soundSource != k)
            {
                // The target track's kit row is saved before the paste, so undo puts that sound
                // back.
                undo.kind = UndoSnapshot::sound;
                undo.label = "PASTE SOUND";
                undo.soundTrack = k;
                undo.soundRow = link.kitRow (k);
                link.pasteSound (soundSource, k);
                setHint ("pasted the sound of track " + juce::String (soundSource + 1) + " onto track " + juce::String (k + 1));
            }
            break;
        default: break;
    }
    refreshSeq();
    refreshScreen();
}

//==============================================================================
void TaviEditor::secondFunction (int key)
{
    // With a step selected, the transport keys act on that step; without one they act on the armed
    // track: PLAY clears, STOP pastes and REC copies.
    const bool step = selectedStep >= 0 && selectedStep < kNumSteps;
    const int s = selectedStep;
    const auto what = step ? "step " + juce::String (s + 1) : "track " + juce::String (armedTrack + 1);
    if (key == TransportKeys::play)
    {
        if (step)
            trigClear (s - 16 * trigPage);
        else
            clearTrack();
        setHint ("cleared " + what);
    }
    else if (key == TransportKeys::stop)
    {
        if (step)
            pasteStep (s);
        else
            pasteTrack();
        setHint ("pasted " + what);
    }
    else if (key == TransportKeys::rec)
    {
        if (step)
            copyStep (s);
        else
            copyTrack();
        setHint ("copied " + what);
    }
    // FUNC is unlatched whatever key came in, even one that is none of the three.
    functionLatched = false;
    funcKey.setLit (false);
    refreshSeq();
    refreshScreen();
}

void TaviEditor::pickPatternSlot (int slot)
{
    // The pattern index is bank × 16 + slot: bank 2, slot 5 gives pattern 37.
    const int p = 16 * bank + juce::jlimit (0, 15, slot);
    leaveLockAndDeselect();
    link.selectPattern (p);
    const auto d = link.display();
    // The display shows the new pattern only if the switch happened at once; otherwise the hint
    // says it waits for the current pattern to come round.
    setHint (d.currentPattern == p ? "pattern " + patternName (p)
                                   : "pattern " + patternName (p) + " when this one comes round");
    refreshSeq();
    refreshScreen();
}
