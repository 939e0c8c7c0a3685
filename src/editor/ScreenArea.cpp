/*
 * Drives the top of the panel from the page table. showPage rebuilds the chips for a page and
 * hands over to showSub, which binds the eight cells, fills the screen, then makes the knobs and
 * action keys. refresh rewrites the cell records and, outside a build, shows or hides action keys.
 * setStatus and pollMarks are called from outside with the processor's display. Drags, wheel
 * notches and accessible steps all reach applyDetents, and the screen callbacks wrap host gestures
 * around them. subpageOfPage keeps the last subpage of each page, so going back to a page reopens
 * it.
 */
#include "editor/ScreenArea.h"

#include "editor/Detents.h"
#include "editor/PanelLayout.h"
#include "params/ParamTable.h"
#include "persistence/PresetManager.h"
#include "ui/Palette.h"
#include "ui/TypedValue.h"

namespace tavi::panel
{
namespace
{
// A parameter cell drawn dimmed while its switch leaves it without effect.
bool dimmed (int p, const ProcessorLink& link)
{
    // A switch counts as on above 0.5. The sync switches work both ways: while on they dim the
    // free rate or time, while off they dim the division.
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
        case pid::lfo1Rate:
            return on (pid::lfo1Sync);
        case pid::lfo1Div:
            return ! on (pid::lfo1Sync);
        case pid::spaceModRate:
            // The modulation rate has no switch; it dims while the depth is below 0.5.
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

// Any kind without a drawing of its own, the sequencer and step subpages among them, shows only
// the cells.
int drawModeOf (SubpageKind kind)
{
    switch (kind)
    {
        case SubpageKind::envelopes:
            return Screen::kEnvelopes;
        case SubpageKind::wave:
            return Screen::kWaveform;
        case SubpageKind::zones:
        case SubpageKind::keyMap:
            return Screen::kZoneMap;
        case SubpageKind::plain:
        case SubpageKind::sequencer:
        case SubpageKind::step:
        default:
            return Screen::kCellsOnly;
    }
}
} // namespace

ScreenArea::ScreenArea (PanelContext& panelContext, SequenceCommands& sequenceCommands, SampleActions& sampleActions,
                        juce::Component& panelSurface)
    : context (panelContext),
      link (panelContext.link),
      commands (sequenceCommands),
      samples (sampleActions),
      surface (panelSurface)
{
    screen.setBounds (layout::screen);
    // The screen callbacks are set once here; they read the cells array, which each showSub
    // rebinds.
    wireScreen();

    const auto& table = pages();
    // Each page gets a key and a 0 in subpageOfPage, so every page opens on its first subpage
    // until another is chosen.
    for (int i = 0; i < (int) table.size(); ++i)
    {
        auto key = std::make_unique<Key> (table[(size_t) i].name);
        key->repeatable = true;
        key->setTooltip (juce::String (table[(size_t) i].name) + " page: click, and click again for its next subpage");
        key->onClick = [this, i] {
            const int count = (int) pages()[(size_t) i].subpages.size();
            // A click on the lit page's key steps its subpage round: with three subpages, 2 goes
            // back to 0. A page with one subpage, or any other page's key, just shows that page.
            if (i == page && count > 1)
                showSub ((subpage + 1) % count);
            else
                showPage (i);
        };
        pageKeys.push_back (std::move (key));
        subpageOfPage.push_back (0);
    }
}

ScreenArea::~ScreenArea() = default;

std::vector<Key*> ScreenArea::getPageKeys() const
{
    std::vector<Key*> v;
    for (auto& k : pageKeys)
        v.push_back (k.get());
    return v;
}

// The pointers are owned by chips and go stale at the next showPage, which deletes and rebuilds
// them.
std::vector<Key*> ScreenArea::getChips() const
{
    std::vector<Key*> v;
    for (auto& k : chips)
        v.push_back (k.get());
    return v;
}

//==============================================================================
void ScreenArea::showPage (int index)
{
    const auto& table = pages();
    // An out-of-range index is clamped to the first or last page.
    page = juce::jlimit (0, (int) table.size() - 1, index);
    for (int i = 0; i < (int) pageKeys.size(); ++i)
        pageKeys[(size_t) i]->setLit (i == page);

    // Deleting the old chips also takes them off the surface. The new ones are laid left to right
    // from chipsX, each as wide as its name needs, with chipsGap between them.
    chips.clear();
    const auto& subs = table[(size_t) page].subpages;
    int x = layout::chipsX;
    for (int i = 0; i < (int) subs.size(); ++i)
    {
        auto chip = std::make_unique<Key> (subs[(size_t) i].name, true);
        chip->onClick = [this, i] { showSub (i); };
        chip->setTooltip (juce::String (subs[(size_t) i].name) + " subpage: click to show its eight cells");
        const int w = chip->preferredWidth();
        chip->setBounds (x, layout::chipsY, w, layout::chipsH);
        x += w + layout::chipsGap;
        surface.addAndMakeVisible (*chip);
        chips.push_back (std::move (chip));
    }
    // Reopens the subpage last shown on this page, not the first.
    showSub (subpageOfPage[(size_t) page]);
}

void ScreenArea::showSub (int sub)
{
    const auto& subs = pages()[(size_t) page].subpages;
    subpage = juce::jlimit (0, (int) subs.size() - 1, sub);
    // Stored per page so a later showPage of this page comes back here.
    subpageOfPage[(size_t) page] = subpage;
    for (int i = 0; i < (int) chips.size(); ++i)
        chips[(size_t) i]->setLit (i == subpage);
    // The focus is dropped because the cell under it now means something else.
    focusCell = -1;

    const auto& shown = subs[(size_t) subpage];
    screen.setDrawMode (drawModeOf (shown.kind));
    samples.installPainters (shown);
    for (int c = 0; c < 8; ++c)
        bindCell (c, shown);
    // building keeps refresh from making or hiding action keys and from raising onChildrenChanged.
    // refresh has to run before makeCellControls, which reads the records refresh writes to decide
    // which keys to offer.
    building = true;
    refresh();
    building = false;
    makeCellControls (shown);
    // Raised once, after every new knob and key exists.
    if (onChildrenChanged)
        onChildrenChanged();
}

void ScreenArea::showSubpageNamed (const char* pageName, const char* subName)
{
    const auto& table = pages();
    for (int p = 0; p < (int) table.size(); ++p)
        if (juce::String (table[(size_t) p].name) == pageName)
            for (int s = 0; s < (int) table[(size_t) p].subpages.size(); ++s)
                if (juce::String (table[(size_t) p].subpages[(size_t) s].name) == subName)
                {
                    // Names are compared as juce::String, and an unknown name changes nothing. The
                    // subpage is stored before showPage, which then reopens it.
                    subpageOfPage[(size_t) p] = s;
                    showPage (p);
                    return;
                }
}

ScreenArea::CurrentSub ScreenArea::currentSub() const
{
    const auto& table = pages();
    const auto& shownPage = table[(size_t) juce::jlimit (0, (int) table.size() - 1, page)];
    // Both indices are clamped, so the reference returned always points into the page table.
    const int i = juce::jlimit (0, (int) shownPage.subpages.size() - 1, subpage);
    return { shownPage.subpages[(size_t) i], i };
}

// A knob for each parameter cell; a key under each action field that shows something.
void ScreenArea::makeCellControls (const Subpage& shown)
{
    auto& tree = link.parameterTree();
    const auto& records = screen.cells();
    for (int c = 0; c < 8; ++c)
    {
        // Every cell's old knob and key are deleted, even where the new cell has neither.
        knobs[(size_t) c].reset();
        cellKeys[(size_t) c].reset();
        const auto& cell = shown.cells[(size_t) c];
        if (cell.param >= 0)
        {
            auto* param = link.parameter (cell.param);
            const auto range = param != nullptr ? param->getNormalisableRange() : juce::NormalisableRange<float>();
            // A range that goes below and above zero by more than 0.001 makes a bipolar knob: -24
            // to 24 is bipolar, 0 to 1 is not. A missing parameter gets the default 0 to 1 range
            // and so a one-sided knob.
            const bool bipolar = range.start < -0.001f && range.end > 0.001f;
            auto knob = std::make_unique<Knob> (tree, paramId (cell.param), cell.label, pc::accent, bipolar);
            const int p = cell.param;
            // The knob reads its lock and learn marks through pointers into this object's arrays,
            // so pollMarks only has to update them and repaint.
            knob->lockedFlag = &lockedParams[(size_t) p];
            knob->learnFlag = &learnMark[(size_t) p];
            knob->getSlider().onMenu = [this, p] { showParamMenu (p); };
            knob->onRefused = [this] (const juce::String& why) { context.hint (why); };
            knob->onRemoveLock = [this, p] {
                // The held step is read when the click comes, not when the knob was made; with no
                // step held, nothing is removed.
                const int s = link.display().lockStep;
                if (s >= 0)
                    link.removeLock (s, p);
            };
            knob->getSlider().setTooltip (juce::String (cell.label) + ": drag up or down (shift for fine), wheel, double-click for "
                                          "the default, right-click for the menu, alt-click or double-click the value to type one");
            knob->setBounds (layout::knobRect (c));
            surface.addAndMakeVisible (*knob);
            knobs[(size_t) c] = std::move (knob);
        }
    }
    syncCellKeys (records);
}

// An action field's key shows while its cell offers something to press. A key is only
// hidden, never deleted here: its own click may be what changed the cell.
bool ScreenArea::syncCellKeys (const Screen::CellRecords& records)
{
    const auto& shown = currentSub().subpage;
    bool changed = false;
    for (int c = 0; c < 8; ++c)
    {
        // A key is wanted only for a field cell with no parameter, whose behaviour has key set and
        // whose record is not empty.
        const bool wanted = shown.cells[(size_t) c].param < 0 && fields[(size_t) c].key && ! records[(size_t) c].empty;
        auto& key = cellKeys[(size_t) c];
        // When visibility already matches, nothing changes. A refresh that changes nothing
        // therefore returns false and raises no onChildrenChanged.
        if (wanted == (key != nullptr && key->isVisible()))
            continue;
        changed = true;
        if (key == nullptr)
        {
            // Made once per cell and added hidden, then shown by setVisible below; it lives until
            // makeCellControls resets it.
            key = std::make_unique<Key> (shown.cells[(size_t) c].label);
            key->onClick = [this, c] { pressCell (c); };
            key->setTooltip (juce::String (shown.cells[(size_t) c].label) + ": click to do it");
            key->setBounds (layout::cellKeyRect (c));
            surface.addChildComponent (*key);
        }
        key->setVisible (wanted);
    }
    return changed;
}

void ScreenArea::bindCell (int c, const Subpage& shown)
{
    auto& b = cells[(size_t) c];
    // Clearing drops the old parameter, setter and any leftover drag remainder.
    b = {};
    const auto& cell = shown.cells[(size_t) c];
    fields[(size_t) c] = fieldBehaviour (cell.field, context, commands, samples);
    if (cell.param >= 0)
    {
        b.index = cell.param;
        b.param = link.parameter (cell.param);
        b.active = true;
        return;
    }
    // A field cell moves through its behaviour's move function. A field with no move still counts
    // as active, and only Field::none leaves the cell inactive.
    b.setter = fields[(size_t) c].move;
    b.active = cell.field != Field::none;
}

//==============================================================================
Screen::CellRecords ScreenArea::cellRecords()
{
    const auto& shown = currentSub().subpage;
    Screen::CellRecords records;
    for (int c = 0; c < 8; ++c)
    {
        const auto& cell = shown.cells[(size_t) c];
        auto& r = records[(size_t) c];
        r.label = cell.label;
        // A cell with no label is empty, which also keeps syncCellKeys from offering a key for it.
        r.empty = r.label.isEmpty();
        if (cell.param >= 0)
        {
            if (auto* p = link.parameter (cell.param))
            {
                r.valueText = p->getCurrentValueAsText();
                // The value is clamped to 0..1 so the screen's bar never overruns.
                r.fraction = juce::jlimit (0.0f, 1.0f, p->getValue());
                r.hasValue = true;
                r.locked = lockedParams[(size_t) cell.param];
                r.inactive = dimmed (cell.param, link);
            }
        }
        else if (const auto& show = fields[(size_t) c].show)
            show (r);
    }
    return records;
}

void ScreenArea::refresh()
{
    const auto sub = currentSub();
    screen.setCells (cellRecords());
    // Action keys can appear or vanish when a field's record turns empty or not, so the window is
    // told only when syncCellKeys reports a change.
    if (! building && syncCellKeys (screen.cells()) && onChildrenChanged)
        onChildrenChanged();
    samples.refreshDrawing (sub.subpage, context.hintText());
    screen.setFocusCell (focusCell);
    // The purple frame means lock mode holds the step; step record shows its own.
    const bool held = context.lockOn && context.selectedStep >= 0;
    // The step index is at least 0 even when no step is selected; held decides whether the frame
    // shows.
    screen.setStep (held, std::max (context.selectedStep, 0), link.display().recordMode == RecordMode::step);
    if (sub.subpage.kind == SubpageKind::envelopes)
    {
        std::array<float, 8> env {};
        // Each envelope cell's normalised value feeds the drawing; a cell whose parameter isn't
        // found stays 0.
        for (int c = 0; c < 8; ++c)
            if (auto* p = link.parameter (sub.subpage.cells[(size_t) c].param))
                env[(size_t) c] = p->getValue();
        screen.setEnvelope (env);
    }
}

void ScreenArea::setStatus (const ProcessorLink::Display& d, bool playing)
{
    Screen::Status status;
    // A queued pattern is added after " > " only when one is queued and it differs from the one
    // playing.
    status.pattern = patternName (d.currentPattern)
                   + (d.queuedPattern >= 0 && d.queuedPattern != d.currentPattern ? " > " + patternName (d.queuedPattern)
                                                                                  : juce::String());
    const auto& currentName = link.presets().getCurrentName();
    status.preset = currentName.isEmpty() ? juce::String ("Init") : currentName;
    // The live and step record modes win over playing; GRID shows only while stopped in grid mode.
    status.mode = d.recordMode == RecordMode::live ? "LIVE"
                : d.recordMode == RecordMode::step ? "STEP"
                : playing                          ? "PLAY"
                                                   : "GRID";
    status.tempo = juce::String (d.hostBpm, 1);
    status.track = "T" + juce::String (context.track() + 1);
    status.level = juce::String (link.paramValue (pid::volume), 1) + " dB";
    const auto sub = currentSub();
    status.subpageCount = (int) pages()[(size_t) page].subpages.size();
    status.subpage = sub.index;
    status.playing = playing;
    status.recording = d.recordMode != RecordMode::grid;
    // The sound flag is set when any parameter cell on the subpage is a track parameter.
    for (const auto& cell : sub.subpage.cells)
        status.sound = status.sound || (cell.param >= 0 && isTrackParam (cell.param));
    screen.setStatus (status);
}

void ScreenArea::pollMarks (const ProcessorLink::Display& d)
{
    // The marks are rebuilt from nothing on every tick, so a removed lock clears at the next poll.
    std::array<bool, kNumParams> marks {};
    const int s = d.lockStep;
    if (s >= 0)
    {
        const int track = context.track();
        link.readSequence ([&] (const SeqData& seq) {
            // The step and the lock count are clamped, and a lock parameter outside
            // 0..kNumParams-1 is skipped.
            const auto& st = seq.tracks[track].steps[juce::jlimit (0, kNumSteps - 1, s)];
            for (int i = 0; i < juce::jlimit (0, kMaxLocks, (int) st.lockCount); ++i)
                if (st.lockParam[i] >= 0 && st.lockParam[i] < kNumParams)
                    marks[(size_t) st.lockParam[i]] = true;
        });
    }
    // A binding the MIDI map could not save is not kept: say so. Failures from before
    // the window opened are not news.
    if (const int failed = link.failedMidiMapSaves(); failed != shownMapFailures)
    {
        // A count of 2 on the first tick is stored without a word; a later 3 raises one hint.
        if (shownMapFailures >= 0)
            context.hint ("MIDI learn not kept: " + link.midiMapSaveError());
        shownMapFailures = failed;
    }

    std::array<bool, kNumParams> learning {};
    if (d.learning >= 0 && d.learning < kNumParams)
        learning[(size_t) d.learning] = true;
    // The knobs repaint only when a lock or learn mark changed.
    if (marks != lockedParams || learning != learnMark)
    {
        lockedParams = marks;
        learnMark = learning;
        for (auto& k : knobs)
            if (k != nullptr)
                k->repaint();
    }
}

//==============================================================================
float ScreenArea::dragDivisor (int cell, bool fine) const
{
    const auto& b = cells[(size_t) juce::jlimit (0, 7, cell)];
    float d = 4.0f;
    if (b.param != nullptr)
    {
        const int steps = b.param->getNumSteps();
        // A parameter with 1 to 8 steps gets 18, 9 to 32 steps gets 10, and any other gets 4; a
        // field gets 8, and fine quadruples each. A 4-step switch dragged by 36 moves 2 units, or
        // 0.5 with fine.
        d = steps >= 1 && steps <= 8 ? 18.0f : (steps >= 9 && steps <= 32 ? 10.0f : 4.0f);
    }
    else if (b.setter)
        d = 8.0f;
    return fine ? 4.0f * d : d;
}

void ScreenArea::applyDetents (int cell, bool fine, float delta)
{
    // A zero delta returns before touching the remainder.
    if (cell < 0 || cell > 7 || delta == 0.0f)
        return;
    auto& b = cells[(size_t) cell];
    if (b.param == nullptr)
    {
        if (! b.setter)
            return;
        // Only whole units reach the setter, and the fraction stays in remainder for the next
        // call.
        if (const int n = takeWholeSteps (b.remainder, delta); n != 0)
            b.setter ((float) n);
        return;
    }
    // No value comes back when the movement adds up to no change, and then nothing is written.
    if (const auto value = movedValue (*b.param, delta, fine, b.remainder))
    {
        link.setNormalised (b.index, *value);
        refresh();
    }
}

void ScreenArea::pressCell (int cell)
{
    if (cell < 0 || cell > 7)
        return;
    // The cell takes focus even when its field has nothing to press.
    focusCell = cell;
    if (const auto& press = fields[(size_t) cell].press)
        press();
    refresh();
}

void ScreenArea::wireScreen()
{
    screen.onPress = [this] (int c) { pressCell (c); };
    screen.onDown = [this] (int c) {
        // Each new drag starts from a zero remainder. The gesture is begun with the bound index,
        // which stays -1 for a field cell.
        auto& b = cells[(size_t) juce::jlimit (0, 7, c)];
        b.remainder = 0.0f;
        link.beginGesture (b.index);
    };
    screen.onRelease = [this] (int c) { link.endGesture (cells[(size_t) juce::jlimit (0, 7, c)].index); };
    screen.onDrag = [this] (int c, float delta, bool fine) { applyDetents (c, fine, delta / dragDivisor (c, fine)); };
    // Resets the remainder and wraps a single movement in its own begin/end gesture, so each notch
    // or accessible step is one host gesture.
    auto step = [this] (int c, float units, bool fine) {
        auto& b = cells[(size_t) juce::jlimit (0, 7, c)];
        link.beginGesture (b.index);
        b.remainder = 0.0f;
        applyDetents (c, fine, units);
        link.endGesture (b.index);
    };
    // Only the sign of the wheel delta counts: one unit per notch, whatever its size.
    screen.onWheel = [step] (int c, float delta, bool fine) { step (c, delta > 0.0f ? 1.0f : -1.0f, fine); };
    screen.onAccessibleStep = [step] (int c, int steps) { step (c, (float) steps, false); };
    screen.onDoubleClick = [this] (int c) {
        const auto& b = cells[(size_t) juce::jlimit (0, 7, c)];
        if (b.param != nullptr)
        {
            // A field cell has no default, so a double-click on it does nothing.
            link.setNormalisedAsGesture (b.index, b.param->getDefaultValue());
            refresh();
        }
    };
    screen.onAltClick = [this] (int c) { typeIntoCell (c); };
    screen.onMenu = [this] (int c) {
        if (c >= 0 && c <= 7 && cells[(size_t) c].param != nullptr)
            showParamMenu (cells[(size_t) c].index);
    };

    // Clicks in the drawing area go to the sample actions, which decide from the point what they
    // mean.
    screen.onAreaDown = [this] (juce::Point<int> p, const juce::MouseEvent&) { return samples.mapAreaDown (p); };
    screen.onAreaDrag = [this] (juce::Point<int> p) { samples.mapAreaDrag (p); };
    screen.onAreaHover = [this] (juce::Point<int> p) { samples.mapAreaHover (p); };
    screen.onAreaUp = [this] { samples.mapAreaUp(); };
}

//==============================================================================
void ScreenArea::typeIntoCell (int cell)
{
    if (cell < 0 || cell > 7 || cells[(size_t) cell].param == nullptr)
        return;
    const int index = cells[(size_t) cell].index;
    const auto label = currentSub().subpage.cells[(size_t) cell].label;
    // The window is owned by typingWindow, not by the modal manager.
    auto* window = new juce::AlertWindow (label, {}, juce::MessageBoxIconType::NoIcon, &surface);
    window->addTextEditor ("v", cells[(size_t) cell].param->getCurrentValueAsText());
    window->addButton ("Set", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    typingWindow.reset (window);
    // Inside the panel, over the screen: a host keeps its plug-in windows in front of
    // stray desktop windows, which would hide the field being typed into.
    surface.addAndMakeVisible (*window);
    window->setCentrePosition (layout::screen.getCentre());
    if (auto* field = window->getTextEditor ("v"))
        field->selectAll();
    // The weak pointer to token expires when this object is destroyed, so a late callback returns.
    // The text is read before reset, because reset deletes the window and its editor with it. The
    // final false keeps the modal manager from deleting a window that typingWindow owns.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (token), index, label] (int result) {
                                 if (alive.expired() || typingWindow == nullptr)
                                     return;
                                 const auto* editor = typingWindow->getTextEditor ("v");
                                 const auto text = editor != nullptr ? editor->getText() : juce::String();
                                 typingWindow.reset();
                                 if (result == 1)
                                     setTypedValue (index, label, text);
                             }),
                             false);
    // Focus is only grabbed once the field is on screen.
    if (auto* field = window->getTextEditor ("v"); field != nullptr && field->isShowing())
        field->grabKeyboardFocus();
}

bool ScreenArea::setTypedValue (int index, const juce::String& label, const juce::String& text)
{
    auto* p = link.parameter (index);
    if (p == nullptr)
        return false;
    const auto value = typedValue (*p, text);
    // Text that can't be read as a value sets nothing; the hint lists what the parameter accepts.
    if (! value.has_value())
    {
        context.hint (acceptedValues (*p, label));
        return false;
    }
    link.setNormalisedAsGesture (index, *value);
    refresh();
    return true;
}

juce::PopupMenu ScreenArea::paramMenu (int index)
{
    juce::PopupMenu menu;
    // An out-of-range index gives an empty menu.
    if (index < 0 || index >= kNumParams)
        return menu;
    // The learn item toggles: while this parameter is learning it offers to stop.
    if (learnMark[(size_t) index])
        menu.addItem ("Stop MIDI learn", [this] { link.stopLearning(); });
    else
        menu.addItem ("MIDI learn", [this, index] {
            link.startLearning (index);
            context.hint ("move a controller to bind it");
        });
    if (const int cc = link.controllerOf (index); cc >= 0)
        menu.addItem ("Clear MIDI CC " + juce::String (cc), [this, index] { link.clearLearned (index); });
    // Offered only while a step is held and this parameter is locked there. The step is read again
    // when the item is chosen, so after release it does nothing.
    if (link.display().lockStep >= 0 && lockedParams[(size_t) index])
        menu.addItem ("Remove the lock on this step", [this, index] {
            if (const int s = link.display().lockStep; s >= 0)
                link.removeLock (s, index);
        });
    return menu;
}

void ScreenArea::showParamMenu (int index)
{
    if (index < 0 || index >= kNumParams)
        return;
    // Opens at the mouse position; menuTarget stays null unless it was set from outside.
    paramMenu (index).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuTarget).withMousePosition());
}
} // namespace tavi::panel
