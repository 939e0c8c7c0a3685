/*
 * Builds the sequencer band (mode keys and drag-to-change values) and wires the pads, page dots,
 * transport and trig row to SequenceCommands, the link and the shared PanelContext. Gestures edit
 * through the commands or the link and then ask for refreshSeq or refreshScreen. refresh() then
 * repaints everything from a Display and a copy of the sequence. Context fields carry state
 * between the two sides: armedTrack, trigPage, bank, selectedStep, and the armedLength and
 * armedScale that refresh stores for the LEN and SCAL text. pressedStep and stepBeforePress let a
 * double click undo what its first press did.
 */
#include "editor/SequencerSurface.h"

#include "editor/Detents.h"
#include "editor/PanelLayout.h"
#include "params/ParamTable.h"

namespace tavi::panel
{
SequencerSurface::SequencerSurface (PanelContext& panelContext, SequenceCommands& sequenceCommands)
    : context (panelContext), link (panelContext.link), commands (sequenceCommands)
{
    pads.setBounds (layout::pads);
    trigRow.setBounds (layout::trigRow);
    transport.setBounds (layout::transport);
    pads.onArm = [this] (int track) { arm (track); };
    pageDots.onPick = [this] (int page) { pickPage (page); };
    transport.onPress = [this] (int key) { pressTransport (key); };
    wireRow();

    // The band, left to right.
    addKey ("SEQ", 36, 58, "The sequencer on or off", [this] { toggleSeq(); });
    // FUNC flips the latch that pressTransport checks, and the transport keys repaint to show
    // their other meaning.
    addKey ("FUNC", 100, 62, "The transport keys' second functions: clear, paste, copy (or hold F)", [this] {
        context.setFunction (! context.functionLatched);
        context.refreshSeq(); // the transport keys show their second functions
    });
    addKey ("LOCK", 166, 62, "Lock mode: a pressed step keeps knob moves as its locks (or tap or hold P)",
            [this] { context.setLock (! context.lockOn); });
    addKey ("MUTE", 232, 62, "The trig row mutes and unmutes the eight tracks", [this] { toggleMute(); });
    addKey ("PTN", 298, 62, "The trig row picks this bank's patterns; right-click to export MIDI, drag out to a DAW",
            [this] { togglePattern(); });
    // The latch doubles as RAND's oneTrack flag, so FUNC then RAND reshuffles only the armed
    // track.
    addKey ("RAND", 364, 78, "A new random pattern; with FUNC only the armed track", [this] { commands.randomise (context.functionLatched); });

    // PTN was added just above, so the lookup finds it and the reference stays valid because the
    // key is owned through a unique_ptr.
    auto& ptn = *findKey ("PTN");
    ptn.onMenu = [this, &ptn] {
        // Both PTN extras are optional hooks; without a patternMenu or onPatternDragOut,
        // right-click and drag-out do nothing.
        if (patternMenu)
            patternMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&ptn));
    };
    ptn.onDragOut = [this, &ptn] {
        if (onPatternDragOut)
            onPatternDragOut (ptn);
    };

    // Passes the value's own remainder by reference, so takeWholeSteps can carry what one move
    // leaves over into the next.
    auto wholeSteps = [] (float d, float& remainder) { return takeWholeSteps (remainder, d); };
    // Builds a double-click action that returns the parameter to its default as one gesture, doing
    // nothing when the index has no parameter.
    auto byDefault = [this] (int index) {
        return [this, index] {
            if (auto* p = link.parameter (index))
                link.setNormalisedAsGesture (index, p->getDefaultValue());
        };
    };
    // LEN shows the length refresh last stored, clamped to 1..kNumSteps; a move of n whole steps
    // adds n, so 16 with +3 gives 19, while 128 with +1 stays 128.
    addValue ("LEN", "128", "the armed track's length in steps",
              [this] { return juce::String (juce::jlimit (1, kNumSteps, context.armedLength)); },
              [this, wholeSteps] (float d, bool, float& remainder) {
                  if (const int n = wholeSteps (d, remainder); n != 0)
                      commands.editArmedTrack ([n] (Track& t) { t.length = juce::jlimit (1, kNumSteps, (int) t.length + n); });
              },
              [this] { commands.editArmedTrack ([] (Track& t) { t.length = Track().length; }); });
    // SCAL hands the whole-step count to nextScale; a double click restores a default Track's
    // scale.
    addValue ("SCAL", "1/16", "the armed track's step length", [this] { return scaleName (context.armedScale); },
              [this, wholeSteps] (float d, bool, float& remainder) {
                  if (const int n = wholeSteps (d, remainder); n != 0)
                      commands.editArmedTrack ([n] (Track& t) { t.scale = nextScale (t.scale, n); });
              },
              [this] { commands.editArmedTrack ([] (Track& t) { t.scale = Track().scale; }); });
    // SWIN and GATE move real parameters through nudgeParam, so the fine flag applies to them,
    // unlike the whole-step values.
    addValue ("SWIN", "100 %", "swing", [this] { return juce::String (juce::roundToInt (link.paramValue (pid::seqSwing))) + " %"; },
              [this] (float d, bool fine, float& remainder) { nudgeParam (pid::seqSwing, d, fine, remainder); },
              byDefault (pid::seqSwing));
    addValue ("GATE", "100 %", "the sequencer's note length",
              [this] { return juce::String (juce::roundToInt (link.paramValue (pid::seqGate))) + " %"; },
              [this] (float d, bool fine, float& remainder) { nudgeParam (pid::seqGate, d, fine, remainder); },
              byDefault (pid::seqGate));
    addValue ("BANK", "A", "the bank PTN shows on the trig row",
              [this] { return juce::String::charToString ((juce::juce_wchar) ('A' + context.bank)); },
              [this, wholeSteps] (float d, bool, float& remainder) {
                  // BANK moves one bank per move whatever the size of n, so n = 3 still steps A to
                  // B, clamped to A..H.
                  if (const int n = wholeSteps (d, remainder); n != 0)
                  {
                      context.bank = juce::jlimit (0, 7, context.bank + (n > 0 ? 1 : -1));
                      context.refreshSeq();
                  }
              },
              [this] {
                  // Double click returns to the bank holding the current pattern: pattern 37 gives
                  // 37 / 16 = 2, shown as C.
                  context.bank = juce::jlimit (0, 7, link.display().currentPattern / 16);
                  context.refreshSeq();
              });
    // Runs after every key and value exists, since value positions depend on the widths of those
    // before them.
    layoutBand();
}

SequencerSurface::~SequencerSurface() = default;

void SequencerSurface::addKey (const char* label, int x, int width, const char* tooltip, std::function<void()> action)
{
    BandKey row { std::make_unique<Key> (label), x, width };
    row.key->onClick = std::move (action);
    row.key->setTooltip (juce::String (label) + ": " + tooltip);
    bandKeys.push_back (std::move (row));
}

void SequencerSurface::addValue (const char* label, const char* widest, const char* meaning, std::function<juce::String()> text,
                                 std::function<void (float, bool, float&)> change, std::function<void()> reset)
{
    auto value = std::make_unique<InlineValue> (label);
    value->text = std::move (text);
    value->onDoubleClick = std::move (reset);
    value->setTooltip (juce::String (label) + ", " + meaning + ": " + valueGestures);
    // The row's index is captured rather than a reference because later push_backs may move the
    // vector; size() before the push is the new row's index.
    value->onChange = [this, i = bandValues.size(), change = std::move (change)] (float d, bool fine) {
        change (d, fine, bandValues[i].remainder);
    };
    bandValues.push_back ({ std::move (value), widest });
}

void SequencerSurface::layoutBand()
{
    for (auto& row : bandKeys)
        row.key->setBounds (row.x, layout::bandY, row.width, layout::bandH);
    // Keys sit at fixed x positions; values flow from x 650, each as wide as its widest sample
    // text plus a 4 px gap.
    int x = 650;
    for (auto& row : bandValues)
    {
        const int w = row.value->preferredWidth (row.widest);
        row.value->setBounds (x, layout::bandY, w, layout::bandH);
        x += w + 4;
    }
}

// Returns the first key with that label, or nullptr when none has it.
Key* SequencerSurface::findKey (const juce::String& label) noexcept
{
    for (auto& row : bandKeys)
        if (row.key->getLabel() == label)
            return row.key.get();
    return nullptr;
}

InlineValue* SequencerSurface::findValue (const juce::String& label) noexcept
{
    for (auto& row : bandValues)
        if (row.value->label == label)
            return row.value.get();
    return nullptr;
}

std::vector<Key*> SequencerSurface::keys()
{
    std::vector<Key*> v;
    for (auto& row : bandKeys)
        v.push_back (row.key.get());
    return v;
}

std::vector<InlineValue*> SequencerSurface::values()
{
    std::vector<InlineValue*> v;
    for (auto& row : bandValues)
        v.push_back (row.value.get());
    return v;
}

void SequencerSurface::showModes()
{
    // All four labels are added in the constructor, so these lookups find their keys.
    findKey ("FUNC")->setLit (context.functionLatched);
    findKey ("LOCK")->setLit (context.lockOn);
    findKey ("MUTE")->setLit (context.muteMode);
    findKey ("PTN")->setLit (context.patternMode);
}

// Nothing happens for a missing parameter or a zero move; otherwise the change is wrapped in a
// begin/end gesture, closed even when movedValue yields no new value.
void SequencerSurface::nudgeParam (int index, float delta, bool fine, float& remainder)
{
    auto* p = link.parameter (index);
    if (p == nullptr || delta == 0.0f)
        return;
    link.beginGesture (index);
    if (const auto value = movedValue (*p, delta, fine, remainder))
        link.setNormalised (index, *value);
    link.endGesture (index);
}

//==============================================================================
void SequencerSurface::toggleSeq()
{
    auto* p = link.parameter (pid::seqOn);
    if (p == nullptr)
        return;
    // Below 0.5 counts as off and turns on; the key's light then reads the parameter back rather
    // than assuming the new state.
    link.setNormalisedAsGesture (pid::seqOn, p->getValue() < 0.5f ? 1.0f : 0.0f);
    findKey ("SEQ")->setLit (p->getValue() >= 0.5f);
}

void SequencerSurface::toggleMute()
{
    context.setMuteMode (! context.muteMode);
    // An empty hint clears the message when the mode is left.
    context.hint (context.muteMode ? "mute: the trig row is the eight tracks" : "");
    context.refreshSeq();
    context.refreshScreen();
}

void SequencerSurface::togglePattern()
{
    context.setPatternMode (! context.patternMode);
    // Each toggle resets the shown bank to the one holding the current pattern.
    context.bank = juce::jlimit (0, 7, link.display().currentPattern / 16);
    context.hint (context.patternMode ? "pattern: the trig row is the sixteen of this bank" : "");
    context.refreshSeq();
    context.refreshScreen();
}

void SequencerSurface::arm (int track)
{
    // Arming deselects first so a selected step does not carry over to the new track.
    context.armedTrack = juce::jlimit (0, kNumTracks - 1, track);
    context.deselect();
    link.armTrack (context.armedTrack);
    context.refreshSeq();
    if (onArmed)
        onArmed();
}

void SequencerSurface::pickPage (int page)
{
    int length = 16;
    const int track = context.track();
    link.readSequence ([&] (const SeqData& seq) { length = seq.tracks[track].playedLength(); });
    // The page is clamped to the track's pages, (length + 15) / 16: length 20 gives 2 pages, so
    // page 5 becomes 1.
    context.trigPage = juce::jlimit (0, (length + 15) / 16 - 1, page);
    context.refreshSeq();
    context.refreshScreen();
}

void SequencerSurface::togglePlay()
{
    // PLAY toggles, starting only when the internal transport is stopped.
    const bool start = ! link.display().internalPlay;
    // PLAY is meant to be heard: with the sequencer switched off it switches it on too.
    if (start && link.paramValue (pid::seqOn) < 0.5f)
    {
        link.setParamAsGesture (pid::seqOn, 1.0f);
        findKey ("SEQ")->setLit (true);
    }
    link.setInternalPlay (start);
    context.refreshSeq();
}

void SequencerSurface::pressTransport (int key)
{
    // With FUNC latched the keys act only as clear, paste and copy, and this method skips its own
    // refresh.
    if (context.functionLatched)
    {
        commands.secondFunction (key);
        return;
    }
    const auto d = link.display();
    if (key == TransportKeys::play)
        togglePlay();
    else if (key == TransportKeys::stop)
    {
        // STOP also drops recording back to grid mode.
        link.setInternalPlay (false);
        link.setRecordMode (RecordMode::grid);
    }
    else if (key == TransportKeys::rec)
    {
        // REC cycles grid, live, step, grid; entering step mode puts the cursor on the selected
        // step, or step 0 when none is selected (-1).
        const auto next = d.recordMode == RecordMode::grid ? RecordMode::live
                        : d.recordMode == RecordMode::live ? RecordMode::step
                                                           : RecordMode::grid;
        if (next == RecordMode::step)
            link.setStepCursor (std::max (context.selectedStep, 0));
        link.setRecordMode (next);
        context.hint (next == RecordMode::grid   ? "grid: place trigs by hand"
                      : next == RecordMode::live ? "live: play it in while it runs"
                                                 : "step: a note fills the lit step and moves on");
    }
    context.refreshSeq();
    context.refreshScreen();
}

//==============================================================================
void SequencerSurface::wireRow()
{
    trigRow.onPress = [this] (int slot, const juce::MouseEvent& e) { pressTrig (slot, e); };
    // Dragging paints the track's paint note onto the step under the pointer on the shown page:
    // slot 3 on page 2 is step 35.
    trigRow.onDragOver = [this] (int slot) {
        const int note = commands.paintNote (context.track());
        commands.editStep (slot + 16 * context.trigPage, [note] (Step& s) { steps::paint (s, note); });
    };
    // nudge reports a note, or a negative value; a note becomes the track's paint note for later
    // drags.
    trigRow.onWheel = [this] (int slot, int direction, bool shift, bool alt) {
        int first = -1;
        commands.editStep (slot + 16 * context.trigPage, [&] (Step& s) { first = steps::nudge (s, direction, shift, alt); });
        if (first >= 0)
            commands.setPaintNote (context.track(), first);
    };
    // The double click's first press went through pressTrig, which may have cleared a trig; its
    // saved copy is only trusted when it belongs to this same step.
    trigRow.onDoubleClick = [this] (int slot) {
        const int s = slot + 16 * context.trigPage;
        // The double click's first press cleared a trig: put it back, then accent it.
        const auto before = s == pressedStep ? stepBeforePress : std::nullopt;
        commands.editStep (s, [&before] (Step& st) {
            if (before.has_value() && st.isEmpty() && ! before->isEmpty())
                st = *before;
            steps::toggleAccent (st);
        });
        // Forgetting the press keeps a later double click on this step from restoring an old copy.
        pressedStep = -1;
    };
    trigRow.onAltClick = [this] (int slot) { commands.trigClear (slot); };
    trigRow.onMenu = [this] (int slot) {
        const int s = slot + 16 * context.trigPage;
        if (s > kNumSteps - 1)
            return;
        commands.stepMenu (s).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&trigRow).withMousePosition());
    };
    trigRow.onMuteToggle = [this] (int track) {
        link.toggleMute (track);
        context.refreshSeq();
    };
    trigRow.onPatternPick = [this] (int slot) { commands.pickPatternSlot (slot); };

    // The pad is armed before its menu opens, so the menu's commands act on the track that was
    // clicked.
    pads.onMenu = [this] (int track, const juce::MouseEvent&) {
        arm (track);
        commands.trackMenu (track).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pads).withMousePosition());
    };
}

void SequencerSurface::pressTrig (int slot, const juce::MouseEvent& e)
{
    const int s = slot + 16 * context.trigPage;
    if (s > kNumSteps - 1)
        return;
    // A double click's second press is left to onDoubleClick, so it neither places nor clears
    // again.
    if (e.getNumberOfClicks() > 1)
        return; // the second press of a double click: the double click itself decides

    const int note = juce::jlimit (0, 127, link.display().lastNote);
    // The step is copied before any edit so a following double click can restore it.
    const auto before = link.step (context.track(), s);
    pressedStep = s;
    stepBeforePress = before;
    // A press on an empty step places a trig on the last key played, clamped to 0..127, which also
    // becomes the paint note.
    const bool place = before.isEmpty();
    if (place)
    {
        commands.editStep (s, [note] (Step& st) { steps::place (st, note); });
        commands.setPaintNote (context.track(), note);
    }
    // Outside lock mode a press on an existing trig clears it, so a single press toggles the step.
    if (context.lockOn)
        context.selectStep (s); // lock mode holds the pressed step, placed or not
    else if (! place)
        commands.trigClear (slot);
    context.refreshSeq();
}

//==============================================================================
void SequencerSurface::refresh (const ProcessorLink::Display& d)
{
    // The display's armed track is taken only when in range; otherwise the context keeps its own.
    if (d.armedTrack >= 0 && d.armedTrack < kNumTracks)
        context.armedTrack = d.armedTrack;
    const int track = context.track();

    // Copy what the row, pads and dots show, then format and paint with the lock released.
    std::array<Step, 16> visible {};
    TrackPads::Snapshot padSnap;
    padSnap.armed = track;
    int length = 16, scale = 1;
    const int page = context.trigPage;
    link.readSequence ([&] (const SeqData& seq) {
        const auto& t = seq.tracks[track];
        length = t.playedLength();
        scale = t.scale;
        for (int k = 0; k < 16; ++k)
        {
            const int s = 16 * page + k;
            // Slots past kNumSteps show as empty steps with both trig flags cleared.
            visible[(size_t) k] = s < kNumSteps ? t.steps[s] : Step {};
            if (s >= kNumSteps)
                visible[(size_t) k].trig = visible[(size_t) k].lockTrig = 0;
        }
        for (int i = 0; i < kNumTracks; ++i)
        {
            const auto& other = seq.tracks[i];
            const int len = other.playedLength();
            padSnap.on[(size_t) i] = other.on == 1;
            padSnap.length[(size_t) i] = len;
            int active = 0;
            // Pads count only non-empty steps within the track's played length.
            for (int s = 0; s < len; ++s)
                active += other.steps[s].isEmpty() ? 0 : 1;
            padSnap.active[(size_t) i] = active;
        }
    });

    // A shortened track pulls the shown page back: length 40 gives 3 pages, so page 5 becomes 2.
    const int pagesOfTrack = (length + 15) / 16;
    if (context.trigPage >= pagesOfTrack)
        context.trigPage = pagesOfTrack - 1;

    const int playPos = d.playSteps[(size_t) track];
    TrigRow::Snapshot row;
    row.page = context.trigPage;
    row.length = length;
    row.muteMode = context.muteMode;
    row.patternMode = context.patternMode;
    row.blocked = rowBlocked && rowBlocked();
    for (int k = 0; k < 16; ++k)
    {
        const auto& st = visible[(size_t) k];
        const int s = 16 * context.trigPage + k;
        auto& slot = row.slots[(size_t) k];
        // Steps past the length never light, and a slot shows a note only when it has a trig,
        // using its first note.
        slot.lit = s < length && ! st.isEmpty();
        slot.locks = st.lockCount > 0;
        slot.selected = s == context.selectedStep;
        slot.accent = st.accent != 0;
        slot.note = slot.lit && st.trig != 0 ? st.notes[0] : -1;
    }
    // The playhead is shown only on its page: play step 35 on page 2 gives slot 3, on page 1 it
    // gives 19 and is hidden.
    const int rel = playPos - 16 * context.trigPage;
    row.playhead = playPos >= 0 && rel >= 0 && rel < 16 ? rel : -1;
    for (int k = 0; k < 16; ++k)
    {
        const int pattern = 16 * context.bank + k;
        row.patternHasData[(size_t) k] = pattern == d.currentPattern || link.hasPattern (pattern);
    }
    // The current pattern marks a slot only within the shown bank: pattern 37 in bank 2 is slot 5.
    row.currentSlot = d.currentPattern / 16 == context.bank ? d.currentPattern % 16 : -1;
    row.queuedSlot = d.queuedPattern >= 0 && d.queuedPattern / 16 == context.bank ? d.queuedPattern % 16 : -1;
    row.trackOn = padSnap.on;
    row.trackLength = padSnap.length;
    trigRow.setSnapshot (row);
    pads.setSnapshot (padSnap);

    PageDots::Snapshot dots;
    dots.pages = pagesOfTrack;
    dots.shown = context.trigPage;
    dots.playing = playPos >= 0 ? playPos / 16 : -1;
    // The dots are re-laid-out only when their count changes or they have never been sized.
    if (dots.pages != pageDots.snapshot().pages || pageDots.getWidth() == 0)
        pageDots.setBounds (layout::pageDots (dots.pages));
    pageDots.setSnapshot (dots);

    context.armedLength = length;
    context.armedScale = scale;

    findKey ("SEQ")->setLit (link.paramValue (pid::seqOn) > 0.5f);
    // The transport lights PLAY for either internal or host play, REC for any mode but grid, and
    // shows the FUNC latch.
    transport.setSnapshot ({ d.internalPlay || d.hostPlaying, d.recordMode != RecordMode::grid, context.functionLatched });
    for (auto& v : bandValues)
        v.value->refresh();
}
} // namespace tavi::panel
