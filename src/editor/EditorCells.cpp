// The editor's half of the page table: binding a subpage's eight cells (parameters,
// zone, track and step fields, actions), the texts the screen shows for them, and the
// gestures that move them. Sequencer fields are read and written under seqLock for the
// shortest span; zone edits go through the processor's zone rebuild.

#include "editor/TaviEditor.h"
#include "ui/TypedValue.h"

#include "editor/PanelLayout.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::panel;

namespace
{
// Turns a float delta into a whole detent count for the setters. Examples: 2.7 gives 2, -2.7 gives
// -2, and any value between -1 and 1 gives 0.
int whole (float d)
{
    return (int) d; // toward zero
}

// The match is exact and case-sensitive. Renaming a subpage in the page table changes which branch
// bindCell, cellRecords and pressCell take for it.
bool named (const Subpage& s, const char* name)
{
    return juce::String (s.name) == name;
}

// A parameter cell drawn dimmed while its switch leaves it without effect.
bool dimmed (int p, const ProcessorLink& link)
{
    // A switch counts as on when its value is above 0.5.
    auto on = [&link] (int index) { return link.paramValue (index) > 0.5f; };
    switch (p)
    {
        case pid::subOct:
        case pid::subWave:
        case pid::subLevel:
        case pid::subPan:
            return ! on (pid::subOn);
        case pid::h1Level:
            return ! on (pid::h1On);
        case pid::noiseLevel:
        case pid::noisePan:
            return ! on (pid::noiseOn);
        // The free rate is dimmed while the LFO is synced, and its division (next case) is dimmed
        // while it is free, so exactly one of the pair looks live.
        case pid::lfo1Rate:
            return on (pid::lfo1Sync);
        case pid::lfo1Div:
            return ! on (pid::lfo1Sync);
        // Uses a plain threshold on the depth, so a depth of exactly 0.5 leaves the rate drawn
        // normally.
        case pid::spaceModRate:
            return link.paramValue (pid::spaceModDepth) < 0.5f;
        case pid::delayTime1:
        case pid::delayTime2:
            return on (pid::delaySync);
        case pid::delayDiv1:
        case pid::delayDiv2:
            return ! on (pid::delaySync);
        default:
            return false;
    }
}

// Any mode other than forward or pingPong is shown as "off".
juce::String loopName (LoopMode mode)
{
    switch (mode)
    {
        case LoopMode::forward:
            return "fwd";
        case LoopMode::pingPong:
            return "ping";
        case LoopMode::off:
        default:
            return "off";
    }
}
} // namespace

//==============================================================================
void TaviEditor::showPage (int page)
{
    const auto& table = pages();
    // Clamps the requested page into the table, so an out-of-range page number shows the nearest
    // page.
    currentPage = juce::jlimit (0, (int) table.size() - 1, page);
    for (int i = 0; i < (int) pageKeys.size(); ++i)
        pageKeys[(size_t) i]->setLit (i == currentPage);

    // Destroying the old chips takes them off the surface before the new page's chips are built.
    chips.clear();
    const auto& subs = table[(size_t) currentPage].subpages;
    // Chips run left to right, each at its preferred width and followed by the gap, so long
    // subpage names push the later chips further right.
    int x = layout::chipsX;
    for (int i = 0; i < (int) subs.size(); ++i)
    {
        auto chip = std::make_unique<Key> (subs[(size_t) i].name, true);
        // Captures the index, not the chip, so the handler still selects the right subpage by
        // position.
        chip->onClick = [this, i] { showSub (i); };
        const int w = chip->preferredWidth();
        chip->setBounds (x, layout::chipsY, w, layout::chipsH);
        x += w + layout::chipsGap;
        surface.addAndMakeVisible (*chip);
        chips.push_back (std::move (chip));
    }
    // Reopens the subpage last shown on this page, as remembered in subpageOfPage.
    showSub (subpageOfPage[(size_t) currentPage]);
}

void TaviEditor::showSub (int sub)
{
    const auto& subs = pages()[(size_t) currentPage].subpages;
    // Clamps and remembers the choice, so the next showPage for this page returns here.
    currentSubpage = juce::jlimit (0, (int) subs.size() - 1, sub);
    subpageOfPage[(size_t) currentPage] = currentSubpage;
    for (int i = 0; i < (int) chips.size(); ++i)
        chips[(size_t) i]->setLit (i == currentSubpage);
    // A subpage change always drops the keyboard/press focus from the cells.
    focusCell = -1;

    const auto& subpage = subs[(size_t) currentSubpage];
    // Both zone kinds and the key map share the zone-map drawing. Every kind other than envelopes,
    // wave, zones and keyMap shows cells only.
    screen.setDrawMode (subpage.kind == SubpageKind::envelopes ? Screen::kEnvelopes
                        : subpage.kind == SubpageKind::wave    ? Screen::kWaveform
                        : subpage.kind == SubpageKind::zones || subpage.kind == SubpageKind::keyMap
                            ? Screen::kZoneMap
                            : Screen::kCellsOnly);
    // Order matters here. Painters and cell bindings are set up, then refreshScreen fills
    // screen.cells(). The loop below reads those records to decide which cells get a press key.
    installPainters (subpage);
    for (int c = 0; c < 8; ++c)
        bindCell (c, subpage);
    refreshScreen();

    auto& tree = link.parameterTree();
    const auto& shown = screen.cells();
    for (int c = 0; c < 8; ++c)
    {
        // Every control from the previous subpage is destroyed, even when the same parameter sits
        // in the same cell.
        knobs[(size_t) c].reset();
        cellKeys[(size_t) c].reset();
        const auto& cell = subpage.cells[(size_t) c];
        if (cell.param >= 0)
        {
            auto* param = link.parameter (cell.param);
            const auto range = param != nullptr ? param->getNormalisableRange() : juce::NormalisableRange<float>();
            // A knob is drawn bipolar only when its range spans zero on both sides, e.g. -1..1. A
            // 0..1 range is not bipolar.
            const bool bipolar = range.start < -0.001f && range.end > 0.001f;
            auto knob = std::make_unique<Knob> (tree, paramId (cell.param), cell.label, pc::accent, bipolar);
            const int p = cell.param;
            // The knob reads its lock and learn state through pointers into the editor's
            // per-parameter arrays, indexed by parameter number.
            knob->lockedFlag = &lockedParams[(size_t) p];
            knob->learnFlag = &learnMark[(size_t) p];
            knob->getSlider().onMenu = [this, p] { showParamMenu (p); };
            knob->onRefused = [this] (const juce::String& why) { setHint (why); };
            // Removing a lock needs a current lock step. When the display reports none (negative),
            // the request does nothing.
            knob->onRemoveLock = [this, p] {
                const int s = link.display().lockStep;
                if (s >= 0)
                    link.removeLock (s, p);
            };
            knob->setBounds (layout::knobRect (c));
            surface.addAndMakeVisible (*knob);
            knobs[(size_t) c] = std::move (knob);
        }
        else if (shown[(size_t) c].valueText == "press")
        {
            auto key = std::make_unique<Key> (cell.label);
            key->onClick = [this, c] { pressCell (c); };
            key->setBounds (layout::cellKeyRect (c));
            surface.addAndMakeVisible (*key);
            cellKeys[(size_t) c] = std::move (key);
        }
    }
    // New knobs go on top of their siblings: the overlays stay above them.
    for (auto* overlay : { static_cast<juce::Component*> (&browser), static_cast<juce::Component*> (&manual) })
        if (overlay->isVisible())
            overlay->toFront (false);
    // Called last, so the focus order covers the knobs and keys created above.
    setFocusOrder();
}

TaviEditor::CurrentSub TaviEditor::currentSub() const
{
    const auto& table = pages();
    // Both indices are clamped, so this returns a valid subpage even if currentPage or
    // currentSubpage has drifted out of range.
    const auto& page = table[(size_t) juce::jlimit (0, (int) table.size() - 1, currentPage)];
    const int i = juce::jlimit (0, (int) page.subpages.size() - 1, currentSubpage);
    return { page.subpages[(size_t) i], i };
}

//==============================================================================
void TaviEditor::bindCell (int c, const Subpage& subpage)
{
    auto& b = cells[(size_t) c];
    // The binding is reset in full, so no parameter, setter or drag remainder from the previous
    // subpage survives into this cell.
    b = {};
    const auto& cell = subpage.cells[(size_t) c];
    // A parameter cell needs no setter. applyDetents moves the parameter itself through b.param.
    if (cell.param >= 0)
    {
        b.index = cell.param;
        b.param = link.parameter (cell.param);
        b.active = true;
        return;
    }

    using Setter = std::function<void (float)>;
    // Wraps an integer zone edit as a setter. The float delta is truncated, and the edit goes
    // through editZone, which also refreshes the screen.
    auto zone = [this] (std::function<void (SampleZone&, int)> f) -> Setter {
        return [this, f] (float d) { editZone ([&] (SampleZone& z) { f (z, whole (d)); }); };
    };
    auto track = [this] (std::function<void (Track&, int)> f) -> Setter {
        return [this, f] (float d) { editArmedTrack ([&] (Track& t) { f (t, whole (d)); }); };
    };
    auto step = [this] (std::function<void (Step&, int)> f) -> Setter {
        return [this, f] (float d) { editSelectedStep ([&] (Step& s) { f (s, whole (d)); }); };
    };
    // Moves the zone selection by whole steps, clamped to the existing zones, and does nothing
    // when there are none. Example: at index 2 of 3 zones, +2 stays at 2. With dropWaveform it
    // also releases the previewed sample and the painter's audio.
    auto pickZone = [this] (bool dropWaveform) -> Setter {
        return [this, dropWaveform] (float d) {
            const int count = (int) link.sampleData().zones.size();
            if (count == 0)
                return;
            zoneIndex = juce::jlimit (0, count - 1, zoneIndex + whole (d));
            if (dropWaveform)
            {
                shownSample.reset();
                wavePainter.dropAudio();
            }
            refreshScreen();
        };
    };

    Setter setter;
    switch (subpage.kind)
    {
        case SubpageKind::wave:
        {
            if (c == 0)
                setter = zone ([] (SampleZone& z, int n) { z.root = juce::jlimit (0, 127, (int) z.root + n); });
            else if (c == 1)
                setter = [this] (float d) {
                    editZone ([d] (SampleZone& z) {
                        // Moves one position per call whatever the size of d, and stops at the
                        // ends of 0..2 instead of wrapping.
                        const int mode = juce::jlimit (0, 2, (int) z.loopMode + (d > 0.0f ? 1 : -1));
                        z.loopMode = (LoopMode) mode;
                    });
                };
            else if (c == 2)
                setter = [this] (float d) {
                    // The crossfade is stored in samples, and each detent is one millisecond at
                    // the previewed sample's rate, or 44100 when none is loaded. Example: one
                    // detent at 48000 adds 48 samples, and at 44100 adds 44 after truncation. The
                    // result never goes below 0.
                    const double rate = shownSample != nullptr ? shownSample->sampleRate : 44100.0;
                    editZone ([d, rate] (SampleZone& z) {
                        z.crossfade = std::max (0, (int) z.crossfade + (int) (d * rate / 1000.0));
                    });
                };
            else if (c == 3)
                setter = pickZone (false);
            else if (c == 4)
                setter = [this] (float d) {
                    // The slice count stays between 2 and 64.
                    sliceCount = juce::jlimit (2, 64, sliceCount + whole (d));
                    refreshScreen();
                };
            else if (c == 5)
                setter = [this] (float d) {
                    // The first slice's note stays between 0 and 108.
                    sliceBase = juce::jlimit (0, 108, sliceBase + whole (d));
                    refreshScreen();
                };
            // Every cell of the wave page counts as active, though only cells 0 to 5 get setters.
            // Cells 6 and 7 act through presses.
            b.active = true;
            break;
        }
        case SubpageKind::keyMap:
            // The keyMap kind serves two subpages. "KEY MAP" edits the key range, and any other
            // name edits velocity range and tuning.
            if (named (subpage, "KEY MAP"))
            {
                if (c == 0)
                    setter = pickZone (true);
                else if (c == 1)
                    setter = zone ([] (SampleZone& z, int n) { z.keyLow = juce::jlimit (0, (int) z.keyHigh, (int) z.keyLow + n); });
                else if (c == 2)
                    setter = zone ([] (SampleZone& z, int n) { z.keyHigh = juce::jlimit ((int) z.keyLow, 127, (int) z.keyHigh + n); });
                else if (c == 3)
                    setter = zone ([] (SampleZone& z, int n) { z.root = juce::jlimit (0, 127, (int) z.root + n); });
                else if (c == 4)
                    setter = [this] (float d) { editZone ([d] (SampleZone& z) { z.gain = juce::jlimit (-48.0f, 12.0f, z.gain + 0.5f * d); }); };
                else if (c == 5)
                    setter = [this] (float d) { editZone ([d] (SampleZone& z) { z.pan = juce::jlimit (-1.0f, 1.0f, z.pan + 0.02f * d); }); };
            }
            else
            {
                if (c == 0)
                    setter = pickZone (true);
                else if (c == 1)
                    setter = zone ([] (SampleZone& z, int n) { z.velocityLow = juce::jlimit (0, (int) z.velocityHigh, (int) z.velocityLow + n); });
                else if (c == 2)
                    setter = zone ([] (SampleZone& z, int n) { z.velocityHigh = juce::jlimit ((int) z.velocityLow, 127, (int) z.velocityHigh + n); });
                else if (c == 3)
                    setter = [this] (float d) { editZone ([d] (SampleZone& z) { z.tune = juce::jlimit (-1200.0f, 1200.0f, z.tune + d); }); };
            }
            b.active = true;
            break;
        case SubpageKind::sequencer:
            // Starts from the played length rather than the stored field, then clamps to
            // 1..kNumSteps.
            if (c == 4)
                setter = track ([] (Track& t, int n) { t.length = juce::jlimit (1, kNumSteps, t.playedLength() + n); });
            else if (c == 5)
                setter = [this] (float d) {
                    // Only the sign of d is used: one scale forward or back per call.
                    editArmedTrack ([d] (Track& t) { t.scale = nextScale (t.scale, d > 0.0f ? 1 : -1); });
                };
            else if (c == 6)
                setter = [this] (float d) { editArmedTrack ([d] (Track& t) { t.on = d > 0.0f ? 1 : 0; }); };
            // Cells 0 to 3 stay inactive on this subpage. Cell 7 is active without a setter
            // because it acts through a press (clearTrack).
            b.active = c >= 4;
            break;
        case SubpageKind::step:
            if (c == 0)
                setter = [this] (float d) { selectStep (std::max (selectedStep, 0) + whole (d)); };
            else if (named (subpage, "STEP"))
            {
                if (c == 1)
                    setter = step ([] (Step& s, int n) {
                        // Transposes every sounding note of the step together. Slots holding -1
                        // stay empty.
                        for (auto& note : s.notes)
                            if (note >= 0)
                                note = (int8_t) juce::jlimit (0, 127, note + n);
                    });
                else if (c == 2)
                    setter = step ([] (Step& s, int n) { s.velocity = (uint8_t) juce::jlimit (1, 127, s.velocity + n); });
                else if (c == 3)
                    setter = [this] (float d) { editSelectedStep ([d] (Step& s) { s.length = juce::jlimit (0.1f, 16.0f, s.length + 0.1f * d); }); };
                else if (c == 4)
                    setter = [this] (float d) { editSelectedStep ([d] (Step& s) { s.slide = d > 0.0f ? 1 : 0; }); };
                else if (c == 5)
                    setter = [this] (float d) { editSelectedStep ([d] (Step& s) { s.accent = d > 0.0f ? 1 : 0; }); };
            }
            else if (named (subpage, "STEP COND"))
            {
                if (c == 1)
                    setter = step ([] (Step& s, int n) { s.chance = (uint8_t) juce::jlimit (0, 100, s.chance + n); });
                else if (c == 2)
                    setter = step ([] (Step& s, int n) {
                        // The condition byte holds A in its high nibble and B in its low nibble,
                        // and A is kept within 1..max(B,1). Example: 0x24 (A 2, B 4) with +3 gives
                        // A = min(5, 4) = 4, so 0x44.
                        const int a = s.condition >> 4, bOf = s.condition & 15;
                        const int na = juce::jlimit (1, std::max (bOf, 1), a + n);
                        s.condition = (uint8_t) ((na << 4) | bOf);
                    });
                else if (c == 3)
                    setter = step ([] (Step& s, int n) {
                        // B ranges over 0..8, and B of 0 clears the whole byte. Otherwise A is
                        // pulled into 1..B. Example: 0x44 with -2 gives B 2 and A 2, so 0x22.
                        // Going down from B 1 gives 0.
                        const int a = s.condition >> 4, bOf = juce::jlimit (0, 8, (s.condition & 15) + n);
                        s.condition = bOf == 0 ? (uint8_t) 0 : (uint8_t) ((std::min (std::max (a, 1), bOf) << 4) | bOf);
                    });
                else if (c == 4)
                    setter = step ([] (Step& s, int n) { s.micro = (int8_t) juce::jlimit (-23, 23, s.micro + n); });
            }
            else
            {
                if (c == 1)
                    setter = step ([] (Step& s, int n) {
                        // Switching retrig on with fewer than 2 hits sets the hits to 4, so the
                        // retrig is audible at once.
                        s.retrigRate = (uint8_t) juce::jlimit (0, 8, s.retrigRate + n);
                        if (s.retrigRate > 0 && s.retrigHits < 2)
                            s.retrigHits = 4;
                    });
                else if (c == 2)
                    setter = step ([] (Step& s, int n) { s.retrigHits = (uint8_t) juce::jlimit (1, 32, s.retrigHits + n); });
                else if (c == 3)
                    setter = step ([] (Step& s, int n) { s.retrigDecay = (int8_t) juce::jlimit (-12, 6, s.retrigDecay + n); });
            }
            // All cells of the step subpages count as active, including those without a setter.
            b.active = true;
            break;
        case SubpageKind::plain:
            // On a plain page only SOURCE's cells 6 and 7 are active. They get no setter and act
            // only through presses.
            b.active = named (subpage, "SOURCE") && (c == 6 || c == 7);
            break;
        case SubpageKind::envelopes:
        // These kinds bind nothing, so their non-parameter cells stay inactive with no setter.
        case SubpageKind::zones:
        default:
            break;
    }
    b.setter = std::move (setter);
}

void TaviEditor::editZone (const std::function<void (SampleZone&)>& edit)
{
    auto& zones = link.sampleData().zones;
    // With no zones, or a stale index, the edit is dropped silently.
    if (zoneIndex < 0 || zoneIndex >= (int) zones.size())
        return;
    // The zone is changed in place in the link's sample data before the processor is told to
    // refresh, so the refresh sees the new values.
    edit (zones[(size_t) zoneIndex]);
    link.refreshSampleZones();
    refreshScreen();
}

void TaviEditor::editArmedTrack (const std::function<void (Track&)>& edit)
{
    // A stale armed-track number is clamped onto a real track.
    const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
    link.editSequence ([&] (SeqData& seq) { edit (seq.tracks[track]); });
    // The step display and then the cell texts are refreshed after the sequence write returns.
    refreshSeq();
    refreshScreen();
}

void TaviEditor::editSelectedStep (const std::function<void (Step&)>& edit)
{
    // A selection past the last step is ignored. No selection (-1) falls back to step 0 on the
    // next line.
    if (selectedStep > kNumSteps - 1)
        return;
    const int s = std::max (selectedStep, 0);
    const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
    // The note last played, clamped to MIDI range, seeds a step that was empty.
    const int note = juce::jlimit (0, 127, link.display().lastNote);
    link.editSequence ([&] (SeqData& seq) {
        auto& st = seq.tracks[track].steps[s];
        // Editing an empty step first turns it into a trig holding that one note, with the other
        // chord slots -1 and velocity 100. The edit then applies to it. Example: +3 on velocity of
        // an empty step gives 103.
        if (st.isEmpty())
        {
            st.trig = 1;
            st.notes[0] = (int8_t) note;
            st.notes[1] = st.notes[2] = st.notes[3] = -1;
            st.velocity = 100;
        }
        edit (st);
    });
    // Editing with no step selected leaves step 0 selected.
    selectedStep = s;
    refreshSeq();
    refreshScreen();
}

void TaviEditor::selectStep (int step)
{
    const int s = juce::jlimit (0, kNumSteps - 1, step);
    selectedStep = s;
    // Each trig page holds 16 steps. Example: step 37 lies on page 2.
    trigPage = s / 16;
    // In lock mode, the lock is moved to the newly selected step by leaving and re-entering.
    if (lockOn)
    {
        link.leaveLockMode();
        link.enterLockMode (s);
    }
    refreshSeq();
    refreshScreen();
}

//==============================================================================
Screen::CellRecords TaviEditor::cellRecords()
{
    const auto sub = currentSub();
    const auto& subpage = sub.subpage;
    Screen::CellRecords records;

    // "press" doubles as a marker. showSub and pressCell compare the shown text against it to
    // decide what a cell does.
    auto press = [] (Screen::CellRecord& r) { r.valueText = "press"; };
    // "--" marks a cell with nothing to show, and sets empty.
    auto none = [] (Screen::CellRecord& r) {
        r.valueText = "--";
        r.empty = true;
    };
    auto bar = [] (Screen::CellRecord& r, juce::String text, float fraction) {
        r.valueText = std::move (text);
        // Fractions are clamped, so callers may pass raw ratios that overshoot 0..1.
        r.fraction = juce::jlimit (0.0f, 1.0f, fraction);
        r.hasValue = true;
    };

    for (int c = 0; c < 8; ++c)
    {
        const auto& cell = subpage.cells[(size_t) c];
        auto& r = records[(size_t) c];
        r.label = cell.label;
        // A cell with no label starts empty. The per-kind code below may fill it anyway.
        r.empty = r.label.isEmpty();
        if (cell.param >= 0)
        {
            // A missing parameter leaves the record with its label only.
            if (auto* p = link.parameter (cell.param))
            {
                // The bar uses the parameter's normalised value and its own text, together with
                // its lock and dimming flags.
                bar (r, p->getCurrentValueAsText(), p->getValue());
                r.locked = lockedParams[(size_t) cell.param];
                r.inactive = dimmed (cell.param, link);
            }
        }
    }

    switch (subpage.kind)
    {
        case SubpageKind::plain:
            if (named (subpage, "SOURCE"))
            {
                // Cell 6 opens on press. Cell 7 counts the seven sound-source switches: four
                // oscillators plus sub, h1 and noise. Example: three on shows "3 on" at 3/7 of the
                // bar.
                press (records[6]);
                int on = 0;
                for (int osc = 0; osc < 4; ++osc)
                    on += link.paramValue (oscParam (osc, oscField::on)) > 0.5f ? 1 : 0;
                for (int sw : { (int) pid::subOn, (int) pid::h1On, (int) pid::noiseOn })
                    on += link.paramValue (sw) > 0.5f ? 1 : 0;
                bar (records[7], on == 0 ? juce::String ("none") : juce::String (on) + " on", (float) on / 7.0f);
            }
            break;

        case SubpageKind::wave:
        case SubpageKind::keyMap:
        {
            const auto& zones = link.sampleData().zones;
            const int count = (int) zones.size();
            // Clamps zoneIndex as a side effect, so the selection follows the zone list when it
            // shrinks, and rests at 0 when it is empty.
            zoneIndex = count > 0 ? juce::jlimit (0, count - 1, zoneIndex) : 0;
            const SampleZone* z = count > 0 ? &zones[(size_t) zoneIndex] : nullptr;
            auto zoneText = [&] (Screen::CellRecord& r) {
                if (z == nullptr)
                {
                    r.valueText = "none";
                    r.empty = true;
                }
                else
                    bar (r, juce::String (zoneIndex + 1) + "/" + juce::String (count),
                         (float) zoneIndex / (float) std::max (count - 1, 1));
            };
            auto noteCell = [&] (Screen::CellRecord& r, int note) {
                if (z == nullptr)
                    none (r);
                else
                    bar (r, noteName (note), (float) note / 127.0f);
            };

            if (subpage.kind == SubpageKind::wave)
            {
                // The wave page shows its values as text alone.
                if (z == nullptr)
                {
                    none (records[0]);
                    none (records[1]);
                    none (records[2]);
                    // The zone cell reads "none" rather than "--" when there are no zones.
                    records[3].valueText = "none";
                    records[3].empty = true;
                }
                else
                {
                    records[0].valueText = noteName (z->root);
                    records[1].valueText = loopName (z->loopMode);
                    const double rate = shownSample != nullptr ? shownSample->sampleRate : 44100.0;
                    // Samples are converted back to milliseconds at the same rate the setter uses,
                    // truncated. Example: 2205 samples at 44100 shows 50 ms.
                    records[2].valueText = juce::String ((int) ((double) z->crossfade / rate * 1000.0)) + " ms";
                    records[3].valueText = juce::String (zoneIndex + 1) + "/" + juce::String (count);
                }
                records[4].valueText = juce::String (sliceCount);
                records[5].valueText = noteName (sliceBase);
                press (records[6]);
                press (records[7]);
            }
            else if (named (subpage, "KEY MAP"))
            {
                zoneText (records[0]);
                noteCell (records[1], z != nullptr ? (int) z->keyLow : 0);
                noteCell (records[2], z != nullptr ? (int) z->keyHigh : 0);
                noteCell (records[3], z != nullptr ? (int) z->root : 0);
                if (z == nullptr)
                {
                    none (records[4]);
                    none (records[5]);
                }
                else
                {
                    // The gain bar maps -48..12 dB to 0..1, so 0 dB sits at 0.8.
                    bar (records[4], juce::String (z->gain, 1) + " dB", (z->gain + 48.0f) / 60.0f);
                    const float pan = z->pan;
                    // Pans within 0.02 of centre read "C". Otherwise the side and the percentage
                    // are shown, e.g. -0.35 reads "L 35".
                    const auto panText = std::abs (pan) <= 0.02f
                                           ? juce::String ("C")
                                           : juce::String (pan < 0.0f ? "L " : "R ") + juce::String (juce::roundToInt (std::abs (pan) * 100.0f));
                    bar (records[5], panText, (pan + 1.0f) * 0.5f);
                }
                // Cell 7 offers a press only while a zone exists.
                press (records[6]);
                if (z == nullptr)
                    none (records[7]);
                else
                    press (records[7]);
            }
            else // ZONE VEL
            {
                zoneText (records[0]);
                if (z == nullptr)
                {
                    none (records[1]);
                    none (records[2]);
                    none (records[3]);
                    none (records[6]);
                }
                else
                {
                    bar (records[1], juce::String (z->velocityLow), (float) z->velocityLow / 127.0f);
                    bar (records[2], juce::String (z->velocityHigh), (float) z->velocityHigh / 127.0f);
                    // The tune bar maps -1200..1200 cents to 0..1, so 0 cents sits at the middle.
                    bar (records[3], juce::String (juce::roundToInt (z->tune)) + " ct", (z->tune + 1200.0f) / 2400.0f);
                    press (records[6]);
                }
            }
            break;
        }

        case SubpageKind::sequencer:
        {
            const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
            // These values are shown unless readSequence fills them from the armed track.
            int length = 16, scale = 1;
            bool on = true;
            // Only three values are copied out inside the read, keeping the sequence access short.
            link.readSequence ([&] (const SeqData& seq) {
                length = seq.tracks[track].playedLength();
                scale = seq.tracks[track].scale;
                on = seq.tracks[track].on == 1;
            });
            // Example: a 16-step track fills 15/127 of the bar.
            bar (records[4], juce::String (length) + " st", (float) (length - 1) / 127.0f);
            // The scale bar is clamped to 0..2 and drawn at halves.
            bar (records[5], scaleName (scale), (float) juce::jlimit (0, 2, scale) * 0.5f);
            // The label is replaced to name the armed track, numbered from 1.
            records[6].label = "TRACK " + juce::String (track + 1);
            bar (records[6], on ? "On" : "Off", on ? 1.0f : 0.0f);
            press (records[7]);
            break;
        }

        case SubpageKind::step:
        {
            const int s = juce::jlimit (0, kNumSteps - 1, selectedStep);
            // Works on a copy of the step, so nothing here writes to the sequence.
            const auto st = link.step (armedTrack, s);
            bar (records[0], juce::String (s + 1), (float) s / 127.0f);
            // A step can have content without a trig. Length and the clear press follow "any",
            // while note, velocity, slide and accent follow the trig.
            const bool trig = st.trig != 0, any = ! st.isEmpty();
            if (named (subpage, "STEP"))
            {
                if (trig && st.notes[0] >= 0)
                    records[1].valueText = noteName (st.notes[0]);
                else
                    none (records[1]);
                if (trig)
                    records[2].valueText = juce::String ((int) st.velocity);
                else
                    none (records[2]);
                if (any)
                    bar (records[3], juce::String (st.length, 1) + " st", st.length / 16.0f);
                else
                    none (records[3]);
                if (trig)
                {
                    records[4].valueText = st.slide != 0 ? "On" : "Off";
                    records[5].valueText = st.accent != 0 ? "On" : "Off";
                }
                else
                {
                    none (records[4]);
                    none (records[5]);
                }
                if (any)
                    press (records[7]);
                else
                    none (records[7]);
            }
            else if (named (subpage, "STEP COND"))
            {
                // Unpacks the same A/B nibbles the setters write. A has no value to show while B
                // is 0.
                const int a = st.condition >> 4, bOf = st.condition & 15;
                bar (records[1], juce::String ((int) st.chance) + " %", (float) st.chance / 100.0f);
                if (bOf == 0)
                    none (records[2]);
                else
                    bar (records[2], juce::String (a), (float) a / 8.0f);
                bar (records[3], bOf == 0 ? juce::String ("off") : juce::String (bOf), (float) bOf / 8.0f);
                // Positive offsets get an explicit "+". The bar maps -23..23 to 0..1.
                bar (records[4], (st.micro > 0 ? "+" : "") + juce::String ((int) st.micro), (float) (st.micro + 23) / 46.0f);
            }
            else
            {
                // A rate of 0 means no retrig, so hits and decay show nothing.
                const int rate = juce::jlimit (0, 8, (int) st.retrigRate);
                bar (records[1], retrigRateName (rate), (float) rate / 8.0f);
                if (rate == 0)
                {
                    none (records[2]);
                    none (records[3]);
                }
                else
                {
                    records[2].valueText = juce::String (std::max ((int) st.retrigHits, 1));
                    // The decay bar maps -12..6 dB to 0..1.
                    bar (records[3], juce::String ((int) st.retrigDecay) + " dB", (float) (st.retrigDecay + 12) / 18.0f);
                }
            }
            break;
        }

        case SubpageKind::envelopes:
        case SubpageKind::zones:
        default:
            break;
    }
    return records;
}

void TaviEditor::installPainters (const Subpage& subpage)
{
    // Both painters are cleared first, so only the painter matching the new kind stays installed.
    screen.waveformPainter = nullptr;
    screen.zonePainter = nullptr;
    if (subpage.kind == SubpageKind::wave)
        screen.waveformPainter = [this] (juce::Graphics& g, juce::Rectangle<int> area) { wavePainter.paint (g, area); };
    else if (subpage.kind == SubpageKind::zones)
        screen.zonePainter = [this] (juce::Graphics& g, juce::Rectangle<int> area) { zonePainter.paint (g, area); };
    else if (subpage.kind == SubpageKind::keyMap)
        screen.zonePainter = [this] (juce::Graphics& g, juce::Rectangle<int> area) {
            // Each key-map paint updates mapArea from the area the painter last used.
            keyMapPainter.paint (g, area);
            mapArea = keyMapPainter.lastArea();
        };
    // Only the drawing area is repainted, not the cells.
    screen.repaint (screen.drawingArea());
}

// The drawing above the compact cells follows the sampler and the oscillators' zones;
// only a change repaints it, and a file's audio is read once, when its zone first shows it.
void TaviEditor::refreshDrawing (const Subpage& subpage)
{
    // changed accumulates across the checks, so the drawing is repainted only when a snapshot or
    // the audio actually differs.
    bool changed = false;
    if (subpage.kind == SubpageKind::wave)
    {
        changed = wavePainter.setSnapshot (WaveformPainter::makeSnapshot (link.sampleData(), zoneIndex, hint));
        if (wavePainter.needsAudio())
        {
            const auto& zones = link.sampleData().zones;
            // Uses the clamped zone's path, or an empty path when there are no zones.
            const auto path = zones.empty() ? std::string() : zones[(size_t) juce::jlimit (0, (int) zones.size() - 1, zoneIndex)].path;
            shownSample = link.loadForPreview (path);
            // setAudio comes before "|| changed" so it always runs, even when the snapshot already
            // changed.
            changed = wavePainter.setAudio (shownSample, juce::String (path)) || changed;
        }
    }
    else if (subpage.kind == SubpageKind::zones)
        changed = zonePainter.setSnapshot (ZonePainter::makeSnapshot ([this] (int i) { return link.paramValue (i); },
                                                                      named (subpage, "ZONE 3 - 4") ? 1 : 0));
    else if (subpage.kind == SubpageKind::keyMap)
        changed = keyMapPainter.setSnapshot (KeyMapPainter::makeSnapshot (link.sampleData(), zoneIndex, auditionNote));
    if (changed)
        screen.repaint (screen.drawingArea());
}

void TaviEditor::refreshScreen()
{
    const auto sub = currentSub();
    // Cell records come first so the texts are current before the drawing, focus and step marker
    // are updated.
    screen.setCells (cellRecords());
    refreshDrawing (sub.subpage);
    screen.setFocusCell (focusCell);
    // Passes whether a step is selected, and step 0 when none is.
    screen.setStep (selectedStep >= 0, std::max (selectedStep, 0));
    if (sub.subpage.kind == SubpageKind::envelopes)
    {
        // The envelope shape takes the eight cells' normalised values. A cell whose parameter
        // lookup returns null stays at 0.
        std::array<float, 8> env {};
        for (int c = 0; c < 8; ++c)
            if (auto* p = link.parameter (sub.subpage.cells[(size_t) c].param))
                env[(size_t) c] = p->getValue();
        screen.setEnvelope (env);
    }
}

//==============================================================================
float TaviEditor::dragDivisor (int cell, bool fine) const
{
    // An out-of-range cell is clamped onto cell 0 or 7.
    const auto& b = cells[(size_t) juce::jlimit (0, 7, cell)];
    float d = 4.0f;
    if (b.param != nullptr)
    {
        const int steps = b.param->getNumSteps();
        // The drag is divided so coarser parameters need more travel per detent. Parameters with
        // 1–8 steps use 18, with 9–32 use 10, and larger counts use 4. Setter cells use 8, and
        // fine mode multiplies by 4. Example: 36 units on a 4-step parameter gives 2 detents.
        d = steps >= 1 && steps <= 8 ? 18.0f : (steps >= 9 && steps <= 32 ? 10.0f : 4.0f);
    }
    else if (b.setter)
        d = 8.0f;
    return fine ? 4.0f * d : d;
}

void TaviEditor::applyDetents (int cell, bool fine, float delta)
{
    // A zero delta or an out-of-range cell does nothing.
    if (cell < 0 || cell > 7 || delta == 0.0f)
        return;
    auto& b = cells[(size_t) cell];
    if (b.param == nullptr)
    {
        if (! b.setter)
            return;
        // The fractional part carries over between calls, so slow drags still add up. Example: 0.4
        // then 0.8 gives 1.2, sends 1 and keeps 0.2. -1.3 sends -1 and keeps -0.3.
        b.remainder += delta;
        const int n = whole (b.remainder);
        b.remainder -= (float) n;
        if (n != 0)
            b.setter ((float) n);
        return;
    }

    auto* p = b.param;
    const auto& range = p->getNormalisableRange();
    const int steps = p->getNumSteps();
    float value;
    // Stepped parameters move in whole intervals of their range, using the same remainder carry,
    // then snap to the grid. Example: range 0..10, interval 1, value 3, n = 2 gives raw 5 and
    // snapped 5.
    if (steps >= 1 && steps <= 256 && range.interval > 0.0f)
    {
        b.remainder += delta;
        const int n = whole (b.remainder);
        b.remainder -= (float) n;
        if (n == 0)
            return;
        const float raw = range.convertFrom0to1 (p->getValue()) + (float) n * range.interval;
        // Adding 0.5 before flooring rounds to the nearest grid point, absorbing float drift from
        // the 0..1 conversion.
        const float k = std::floor ((raw - range.start) / range.interval + 0.5f);
        const float snapped = juce::jlimit (range.start, range.end, range.start + k * range.interval);
        value = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (snapped));
    }
    else
        value = juce::jlimit (0.0f, 1.0f, p->getValue() + delta * (fine ? 0.0015f : 0.012f));
    // Drags rely on onDown and onRelease to wrap this in a change gesture. Wheel and accessibility
    // steps wrap their own.
    p->setValueNotifyingHost (value);
    refreshScreen();
}

void TaviEditor::pressCell (int cell)
{
    if (cell < 0 || cell > 7)
        return;
    // Focus moves to the pressed cell even when the press has no effect.
    focusCell = cell;
    const auto& subpage = currentSub().subpage;
    const auto& shown = screen.cells()[(size_t) cell];
    // The sampler's cells act on their own terms (SOURCES reads its count, not "press").
    if (! pressSampleCell (subpage, cell) && shown.valueText == "press")
    {
        // Only the sequencer's cell 7 (clear track) and STEP's cell 7 (clear the selected trig)
        // act through the "press" text here.
        if (subpage.kind == SubpageKind::sequencer && cell == 7)
            clearTrack();
        else if (subpage.kind == SubpageKind::step && named (subpage, "STEP") && cell == 7 && selectedStep >= 0)
            trigClear (selectedStep - 16 * trigPage);
    }
    refreshScreen();
}

void TaviEditor::wireScreen()
{
    screen.onPress = [this] (int c) { pressCell (c); };
    // A new drag starts with no remainder and opens a host gesture for parameter cells. onRelease
    // closes it.
    screen.onDown = [this] (int c) {
        auto& b = cells[(size_t) juce::jlimit (0, 7, c)];
        b.remainder = 0.0f;
        if (b.param != nullptr)
            b.param->beginChangeGesture();
    };
    screen.onRelease = [this] (int c) {
        if (auto* p = cells[(size_t) juce::jlimit (0, 7, c)].param)
            p->endChangeGesture();
    };
    // The raw drag is scaled by the cell's divisor before detents are counted.
    screen.onDrag = [this] (int c, float delta, bool fine) { applyDetents (c, fine, delta / dragDivisor (c, fine)); };
    // A wheel or accessibility step forms its own complete gesture. The remainder is reset, so
    // whole units apply at once.
    auto step = [this] (int c, float units, bool fine) {
        auto& b = cells[(size_t) juce::jlimit (0, 7, c)];
        if (b.param != nullptr)
            b.param->beginChangeGesture();
        b.remainder = 0.0f;
        applyDetents (c, fine, units);
        if (b.param != nullptr)
            b.param->endChangeGesture();
    };
    // One unit per wheel event in the wheel's direction, whatever its size.
    screen.onWheel = [step] (int c, float delta, bool fine) { step (c, delta > 0.0f ? 1.0f : -1.0f, fine); };
    screen.onAccessibleStep = [step] (int c, int steps) { step (c, (float) steps, false); };
    // Double-click resets only parameter cells to their default. Setter cells ignore it.
    screen.onDoubleClick = [this] (int c) {
        if (auto* p = cells[(size_t) juce::jlimit (0, 7, c)].param)
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->getDefaultValue());
            p->endChangeGesture();
            refreshScreen();
        }
    };
    screen.onAltClick = [this] (int c) { typeIntoCell (c); };
    screen.onMenu = [this] (int c) {
        // The menu is only for parameter cells, and it is keyed by parameter index rather than
        // cell.
        if (c >= 0 && c <= 7 && cells[(size_t) c].param != nullptr)
            showParamMenu (cells[(size_t) c].index);
    };
}

//==============================================================================
void TaviEditor::typeIntoCell (int cell)
{
    // Typing applies only to parameter cells.
    if (cell < 0 || cell > 7 || cells[(size_t) cell].param == nullptr)
        return;
    const int index = cells[(size_t) cell].index;
    const auto label = currentSub().subpage.cells[(size_t) cell].label;
    // The window is owned by typingWindow. The final false passed to enterModalState keeps JUCE
    // from deleting it on dismissal.
    auto* window = new juce::AlertWindow (label, {}, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("v", cells[(size_t) cell].param->getCurrentValueAsText());
    window->addButton ("Set", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    typingWindow.reset (window);
    // The SafePointer makes the callback do nothing if the editor is gone. It also returns early
    // if typingWindow was already cleared.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<TaviEditor> (this), index, label] (int result) {
                                 if (safe == nullptr || safe->typingWindow == nullptr)
                                     return;
                                 // The text is read before the reset below, because the reset
                                 // destroys the window and its editor.
                                 const auto* editor = safe->typingWindow->getTextEditor ("v");
                                 const auto text = editor != nullptr ? editor->getText() : juce::String();
                                 safe->typingWindow.reset();
                                 // 1 is the Set button, also bound to Return. Escape and Cancel
                                 // give 0.
                                 if (result == 1)
                                     safe->setTypedValue (index, label, text);
                             }),
                             false);
}

bool TaviEditor::setTypedValue (int index, const juce::String& label, const juce::String& text)
{
    auto* p = link.parameter (index);
    if (p == nullptr)
        return false;
    const auto value = typedValue (*p, text);
    // Text that does not parse leaves the parameter unchanged and shows the values the parameter
    // accepts.
    if (! value.has_value())
    {
        setHint (acceptedValues (*p, label));
        return false;
    }
    // Sets the value as one complete host gesture.
    p->beginChangeGesture();
    p->setValueNotifyingHost (*value);
    p->endChangeGesture();
    refreshScreen();
    return true;
}

juce::PopupMenu TaviEditor::paramMenu (int index)
{
    juce::PopupMenu menu;
    if (index < 0 || index >= kNumParams)
        return menu;
    // The item ids 1 to 3 are the ones chooseParamMenu dispatches on.
    menu.addItem (1, learnMark[(size_t) index] ? "Stop MIDI learn" : "MIDI learn");
    // "Clear" is offered only while a controller is bound (cc of 0 or more).
    if (const int cc = link.controllerOf (index); cc >= 0)
        menu.addItem (2, "Clear MIDI CC " + juce::String (cc));
    // "Remove lock" is offered only in lock mode, and only for a parameter locked there.
    if (link.display().lockStep >= 0 && lockedParams[(size_t) index])
        menu.addItem (3, "Remove the lock on this step");
    return menu;
}

void TaviEditor::showParamMenu (int index)
{
    if (index < 0 || index >= kNumParams)
        return;
    // The learn state is captured when the menu opens, so the choice acts on what the menu showed,
    // even if learning changed meanwhile.
    const bool learning = learnMark[(size_t) index];
    paramMenu (index).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                     [safe = juce::Component::SafePointer<TaviEditor> (this), index, learning] (int id) {
        // An id of 0 means the menu was dismissed without a choice.
        if (safe != nullptr && id > 0)
            safe->chooseParamMenu (index, id, learning);
    });
}

void TaviEditor::chooseParamMenu (int index, int id, bool wasLearning)
{
    if (index < 0 || index >= kNumParams)
        return;
    if (id == 1)
    {
        // The learn item toggles, based on the state captured when the menu opened.
        if (wasLearning)
            link.stopLearning();
        else
        {
            link.startLearning (index);
            setHint ("move a controller to bind it");
        }
    }
    else if (id == 2)
        link.clearLearned (index);
    else if (id == 3)
    {
        // The lock step is read again at choice time. If lock mode was left meanwhile, nothing is
        // removed.
        if (const int s = link.display().lockStep; s >= 0)
            link.removeLock (s, index);
    }
}
