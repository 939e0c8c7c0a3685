/*
 * Turns panel commands into edits of the shared sequence through link.editSequence, each paired
 * with an undo entry from context.remember. The undo closure swaps the saved state with the live
 * one, so the capture then holds the state it replaced. Step edits compare the step before and
 * after and record only real changes, and edits that follow each other closely merge into one
 * entry. Track settings, pastes, clears, random throws and sound pastes each save a copy first.
 * The step and track clipboards and the sound source live here, and most commands end by
 * refreshing the sequencer row and the screen.
 */
#include "editor/SequenceCommands.h"

#include <cstring>

#include "editor/Randomiser.h"
#include "editor/panel/TransportKeys.h"
#include "params/ParamTable.h"

namespace tavi::panel
{
SequenceCommands::SequenceCommands (PanelContext& panelContext) : context (panelContext), link (panelContext.link) {}

void SequenceCommands::editStep (int step, const std::function<void (Step&)>& edit)
{
    // A step outside 0..kNumSteps-1 is ignored, but nothing is recorded or refreshed.
    if (step < 0 || step > kNumSteps - 1)
        return;
    const int track = context.track();
    Step before, after;
    link.editSequence ([&] (SeqData& seq) {
        auto& st = seq.tracks[track].steps[step];
        before = st;
        edit (st);
        after = st;
    });
    // A byte-for-byte compare: an edit that leaves the step as it was adds no undo entry.
    if (std::memcmp (&before, &after, sizeof (Step)) != 0)
        rememberStep (track, step, before);
    context.refreshSeq();
}

// Edits of steps that follow each other closely (a drag across the row, a cell dragged
// through its values) become one entry that puts every step back as it was.
void SequenceCommands::rememberStep (int track, int step, const Step& before)
{
    constexpr int kRunMs = 1500;
    // An edit joins the open run while context.canExtend still accepts its id within 1500 ms.
    if (stepRun != nullptr && context.canExtend (stepRunId, kRunMs))
    {
        for (const auto& kept : *stepRun)
            if (kept.track == track && kept.step == step)
                return; // the run already holds this step as it was before it began
        // A step new to the run is added with its state from before this edit, and the entry is
        // relabelled STEPS.
        stepRun->push_back ({ track, step, before });
        context.extend (stepRunId, "STEPS");
        return;
    }
    // A fresh run starts with its own vector. Dragging over steps 3, 4 and 5 quickly puts all
    // three back in one undo, each swapped so the vector then holds what was undone.
    stepRun = std::make_shared<std::vector<StepState>>();
    stepRun->push_back ({ track, step, before });
    stepRunId = context.remember ("STEP " + juce::String (step + 1), [this, run = stepRun] {
        link.editSequence ([&run] (SeqData& seq) {
            for (auto& kept : *run)
                std::swap (kept.state, seq.tracks[kept.track].steps[kept.step]);
        });
    });
}

void SequenceCommands::editArmedTrack (const std::function<void (Track&)>& edit)
{
    const int track = context.track();
    auto before = std::make_shared<TrackSettings>();
    bool changed = false;
    link.editSequence ([&] (SeqData& seq) {
        auto& t = seq.tracks[track];
        *before = { t.length, t.scale, t.on };
        edit (t);
        changed = TrackSettings { t.length, t.scale, t.on } != *before;
    });
    // A change within a run on the same track adds no entry, because the first entry's copy
    // already holds the state from before the run began.
    if (changed && ! (context.canExtend (trackRunId, 1500) && trackRunTrack == track))
    {
        trackRunTrack = track;
        // Each call makes a new saved copy, and the closure swaps the live settings into it.
        trackRunId = context.remember ("TRACK " + juce::String (track + 1), [this, track, before] {
            link.editSequence ([&] (SeqData& seq) {
                auto& t = seq.tracks[track];
                const TrackSettings now { t.length, t.scale, t.on };
                t.length = before->length;
                t.scale = before->scale;
                t.on = before->on;
                *before = now;
            });
        });
    }
    context.refreshSeq();
    context.refreshScreen();
}

void SequenceCommands::editSelectedStep (const std::function<void (Step&)>& edit)
{
    // No selection (-1) edits step 0; a step past the end is ignored.
    if (context.selectedStep > kNumSteps - 1)
        return;
    const int s = std::max (context.selectedStep, 0);
    const int track = context.track();
    const int note = juce::jlimit (0, 127, link.display().lastNote);
    Step before, after;
    link.editSequence ([&] (SeqData& seq) {
        auto& st = seq.tracks[track].steps[s];
        before = st;
        // An empty step first gets a trig with the last played note as its only note and velocity
        // 100, so editing it makes it sound.
        if (st.isEmpty())
        {
            st.trig = 1;
            st.notes[0] = (int8_t) note;
            st.notes[1] = st.notes[2] = st.notes[3] = -1;
            st.velocity = 100;
        }
        edit (st);
        after = st;
    });
    if (std::memcmp (&before, &after, sizeof (Step)) != 0)
        rememberStep (track, s, before);
    // The edited step becomes the selected one, which turns -1 into 0.
    context.selectedStep = s;
    context.refreshSeq();
    context.refreshScreen();
}

void SequenceCommands::trigClear (int slot)
{
    // The slot is counted on the trig page: slot 3 on page 2 is step 35.
    const int s = slot + 16 * context.trigPage;
    if (s < 0 || s > kNumSteps - 1)
        return;
    editStep (s, [] (Step& st) { steps::clear (st); });
    // Clearing the held step also lets go of it.
    if (s == context.selectedStep)
        context.deselect();
    context.refreshSeq();
}

void SequenceCommands::copyStep (int step)
{
    // The clipboard keeps the step's value at copy time, not a link to it.
    if (step >= 0 && step < kNumSteps)
        stepClipboard = link.step (context.track(), step);
}

void SequenceCommands::pasteStep (int step)
{
    if (stepClipboard.has_value())
    {
        // The copy is local so the edit lambda can capture it by reference.
        const auto copy = *stepClipboard;
        editStep (step, [&copy] (Step& st) { st = copy; });
    }
}

void SequenceCommands::copyTrack()
{
    const int track = context.track();
    auto image = std::make_unique<TrackImage>();
    // Copying changes nothing in the sequence, so it leaves no undo entry.
    link.readSequence ([&] (const SeqData& seq) { *image = TrackImage::of (seq.tracks[track]); });
    trackClipboard = std::move (image);
}

void SequenceCommands::snapshotTrack (int track, const char* label)
{
    // Taken before the change is made; the closure swaps the image with the live track, so undoing
    // again brings the change back.
    auto image = std::make_shared<TrackImage>();
    link.readSequence ([&] (const SeqData& seq) { *image = TrackImage::of (seq.tracks[track]); });
    context.remember (label, [this, track, image] {
        context.deselect();
        link.editSequence ([&] (SeqData& seq) {
            const auto now = TrackImage::of (seq.tracks[track]);
            image->writeTo (seq.tracks[track]);
            *image = now;
        });
    });
}

void SequenceCommands::pasteTrack()
{
    if (trackClipboard == nullptr)
        return;
    // Track, pattern and undo commands let the held step go first.
    context.deselect();
    const int track = context.track();
    // Snapshot before writing, so undo returns the track as it was before the paste.
    snapshotTrack (track, "PASTE TRACK");
    link.editSequence ([&] (SeqData& seq) { trackClipboard->writeTo (seq.tracks[track]); });
    context.refreshSeq();
    context.refreshScreen();
}

void SequenceCommands::clearTrack()
{
    context.deselect();
    const int track = context.track();
    snapshotTrack (track, "CLEAR TRACK");
    link.editSequence ([&] (SeqData& seq) {
        for (auto& st : seq.tracks[track].steps)
            steps::clear (st);
    });
    context.refreshSeq();
    context.refreshScreen();
}

//==============================================================================
void SequenceCommands::randomise (bool oneTrack)
{
    // A latched function key is let go, so one FUNC press doesn't remain after the throw.
    if (context.functionLatched)
        context.setFunction (false);
    const auto key = pickRandomKey (random);

    // The whole sequence is saved even for a one-track throw, and undo swaps all of it back.
    auto before = std::make_shared<SeqData>();
    link.readSequence ([&before] (const SeqData& seq) { *before = seq; });
    context.remember ("RANDOM", [this, before] {
        context.deselect();
        link.editSequence ([&before] (SeqData& seq) { std::swap (seq, *before); });
    });

    // Locks read each parameter's value and range; a missing parameter gets a 0..1 range.
    const LockSource params {
        [this] (int p) { return link.paramValue (p); },
        [this] (int p) {
            auto* param = link.parameter (p);
            return param != nullptr ? param->getNormalisableRange() : juce::NormalisableRange<float> (0.0f, 1.0f);
        },
    };
    const RandomKey in { key.root, key.scale, key.scaleCount };

    // Built aside and copied in at once, so the audio thread never plays half a throw.
    if (! oneTrack)
    {
        // Every track is thrown into a separate copy, which then replaces the whole sequence in
        // one assignment.
        auto thrown = std::make_unique<SeqData>();
        for (int t = 0; t < kNumTracks; ++t)
            randomiseTrack (thrown->tracks[t], t, in, random, params);
        link.editSequence ([&] (SeqData& seq) { seq = *thrown; });
        context.hint ("random: the whole pattern, FUNC for one track");
    }
    else
    {
        const int t = context.track();
        auto thrown = std::make_unique<Track>();
        randomiseTrack (*thrown, t, in, random, params);
        // A one-track throw reaches the sequence only through TrackImage::writeTo on that track.
        const auto image = std::make_unique<TrackImage> (TrackImage::of (*thrown));
        link.editSequence ([&] (SeqData& seq) { image->writeTo (seq.tracks[t]); });
        context.hint ("random: track " + juce::String (t + 1));
    }

    context.deselect();
    context.refreshSeq();
    context.refreshScreen();
}

//==============================================================================
void SequenceCommands::secondFunction (int key)
{
    const int s = context.selectedStep;
    // With a step selected in range the keys act on that step, otherwise on the armed track.
    const bool step = s >= 0 && s < kNumSteps;
    const auto what = step ? "step " + juce::String (s + 1) : "track " + juce::String (context.track() + 1);
    if (key == TransportKeys::play)
    {
        if (step)
            trigClear (s - 16 * context.trigPage);
        else
            clearTrack();
        context.hint ("cleared " + what);
    }
    else if (key == TransportKeys::stop)
    {
        // A paste with an empty clipboard only hints what to copy first.
        if (step ? ! hasStepClipboard() : ! hasTrackClipboard())
            context.hint (step ? "nothing to paste: copy a step first" : "nothing to paste: copy a track first");
        else
        {
            if (step)
                pasteStep (s);
            else
                pasteTrack();
            context.hint ("pasted " + what);
        }
    }
    else if (key == TransportKeys::rec)
    {
        if (step)
            copyStep (s);
        else
            copyTrack();
        context.hint ("copied " + what);
    }
    // The function mode ends after any key, including one that did nothing.
    context.setFunction (false);
    context.refreshSeq();
    context.refreshScreen();
}

void SequenceCommands::pickPatternSlot (int slot)
{
    // The slot is clamped to 0..15 and counted in the bank: bank 2, slot 5 is pattern 37.
    const int p = 16 * context.bank + juce::jlimit (0, 15, slot);
    context.deselect();
    link.selectPattern (p);
    const auto d = link.display();
    // The display read after the switch tells whether the pattern changed at once or waits for the
    // current one to come round.
    context.hint (d.currentPattern == p ? "pattern " + patternName (p)
                                        : "pattern " + patternName (p) + " when this one comes round");
    context.refreshSeq();
    context.refreshScreen();
}

//==============================================================================
juce::PopupMenu SequenceCommands::stepMenu (int s)
{
    // The step is copied when the menu is built, so its ticks and greyed items show the step as it
    // was on opening.
    const auto st = link.step (context.track(), s);
    const bool trig = st.trig != 0;
    const int last = juce::jlimit (0, 127, link.display().lastNote);
    // Every item ends in a refresh of the row, as a click on it does (editStep refreshes).
    auto edit = [this, s] (std::function<void (Step&)> f) { return [this, s, f] { editStep (s, f); }; };
    auto then = [this] (std::function<void()> f) {
        return [this, f] {
            f();
            context.refreshSeq();
        };
    };

    juce::PopupMenu m;
    m.addSectionHeader ("Step " + juce::String (s + 1));
    m.addItem ("Note trig", true, trig, edit ([last] (Step& x) { steps::toggleTrig (x, last); }));
    m.addItem ("Accent", trig, trig && st.accent != 0, edit ([] (Step& x) { steps::toggleAccent (x); }));
    m.addItem ("Lock trig (locks, no note)", true, st.lockTrig != 0, edit ([] (Step& x) { steps::toggleLockTrig (x); }));
    m.addSeparator();
    m.addItem ("Set the note from the last key played (" + noteName (last) + ")", then ([this, s, last] {
                   // The note is set on the step, then also made the paint note of the armed
                   // track.
                   editStep (s, [last] (Step& x) { steps::setNote (x, last); });
                   setPaintNote (context.track(), last);
               }));
    m.addItem ("Clear the locks", st.lockCount > 0, false, edit ([] (Step& x) { x.lockCount = 0; }));
    m.addItem ("Clear the step", trig || st.lockTrig != 0 || st.lockCount > 0, false,
               then ([this, s] { trigClear (s - 16 * context.trigPage); }));
    m.addSeparator();
    m.addItem ("Copy this step", then ([this, s] { copyStep (s); }));
    m.addItem ("Paste onto this step", hasStepClipboard(), false, then ([this, s] { pasteStep (s); }));
    m.addSeparator();
    m.addItem ("Copy the whole track", then ([this] { copyTrack(); }));
    m.addItem ("Paste the whole track", hasTrackClipboard(), false, then ([this] { pasteTrack(); }));
    m.addItem ("Clear the whole track", then ([this] { clearTrack(); }));
    if (context.hasUndo())
        m.addItem ("Undo " + context.undoLabel().toLowerCase(), then ([this] { undoLast(); }));
    return m;
}

juce::PopupMenu SequenceCommands::trackMenu (int k)
{
    bool on = true;
    // The track is clamped for reading, and a track that can't be read shows as on.
    link.readSequence ([&] (const SeqData& seq) { on = seq.tracks[juce::jlimit (0, kNumTracks - 1, k)].on == 1; });
    auto then = [this] (std::function<void()> f) {
        return [this, f] {
            f();
            context.refreshSeq();
            context.refreshScreen();
        };
    };

    juce::PopupMenu m;
    m.addSectionHeader ("Track " + juce::String (k + 1));
    m.addItem (on ? "Mute this track" : "Unmute this track", then ([this, k] { link.toggleMute (k); }));
    m.addSeparator();
    m.addSectionHeader ("Its steps");
    m.addItem ("Copy the track", then ([this] { copyTrack(); }));
    m.addItem ("Paste onto this track", hasTrackClipboard(), false, then ([this] { pasteTrack(); }));
    m.addItem ("Clear the track", then ([this] { clearTrack(); }));
    m.addSeparator();
    m.addSectionHeader ("Its sound");
    m.addItem ("Copy the sound", then ([this, k] { copySoundFrom (k); }));
    // Offered only when a sound was copied from a different track.
    m.addItem ("Paste the sound onto this track", soundSource >= 0 && soundSource != k, false,
               then ([this, k] { pasteSoundOnto (k); }));
    if (context.hasUndo())
    {
        m.addSeparator();
        m.addItem ("Undo " + context.undoLabel().toLowerCase(), then ([this] { undoLast(); }));
    }
    return m;
}

void SequenceCommands::copySoundFrom (int track)
{
    soundSource = track;
    context.hint ("copied the sound of track " + juce::String (track + 1));
}

void SequenceCommands::pasteSoundOnto (int k)
{
    // Nothing is pasted with no source or onto the source track.
    if (soundSource < 0 || soundSource == k)
        return;
    changeSound (k, "PASTE SOUND", [this, k] { return link.pasteSound (soundSource, k); });
    context.hint ("pasted the sound of track " + juce::String (soundSource + 1) + " onto track " + juce::String (k + 1));
}

void SequenceCommands::changeSound (int k, const juce::String& label, const std::function<bool()>& change)
{
    if (k < 0 || k >= kNumTracks)
        return;
    // The kit row is copied before the change. A change that returns false leaves no undo entry,
    // and a good one is undone by swapping the saved row with the live one.
    auto row = std::make_shared<std::array<float, kNumParams>> (link.kitRow (k));
    if (! change())
        return;
    context.remember (label, [this, k, row] {
        context.deselect();
        const auto now = link.kitRow (k);
        link.setKitRow (k, *row);
        *row = now;
    });
}
} // namespace tavi::panel
