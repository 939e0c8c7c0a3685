// The panel in a musician's hands: what showed up when it was played for hours. Every
// case drives the real editor with mouse and key events and checks the window's pixels,
// the processor's data or the host's gestures.

#include <gtest/gtest.h>

#include <cstring>

#include "EditorDrive.h"
#include "MessagePump.h"
#include "PanelDrive.h"
#include "PanelShot.h"
#include "core/PluginProcessor.h"
#include "editor/PanelLayout.h"
#include "editor/TaviEditor.h"
#include "persistence/PresetManager.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::panel;

namespace
{
struct PanelInUse : ::testing::Test
{
    void SetUp() override
    {
        ed = test::openOn (processor);
        ed->setZoom (100, false);
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (ed != nullptr && ed->isOnDesktop())
            ed->removeFromDesktop();
        ed.reset();
    }

    void show (const char* page, const char* sub) { ed->screenArea().showSubpageNamed (page, sub); }
    Screen& screen() { return ed->screenArea().getScreen(); }
    juce::Point<float> cellCentre (int c) { return screen().getCellRect (c).getCentre().toFloat(); }
    void placeTrigs (std::initializer_list<int> steps)
    {
        for (int s : steps)
            ed->commands().editStep (s, [] (Step& st) { steps::place (st, 48); });
    }
    int trigs (int track = 0) { return test::trigsOn (link, track); }

    TaviProcessor processor;
    ProcessorLink link { processor };
    std::unique_ptr<TaviEditor> ed;
};

// Counts host gestures on one parameter and the deepest they nest.
struct GestureEar : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override
    {
        depth += starting ? 1 : -1;
        deepest = std::max (deepest, depth);
        begins += starting ? 1 : 0;
    }
    int depth = 0, deepest = 0, begins = 0;
};
} // namespace

TEST_F (PanelInUse, AKnobsReadoutOnTheWindowFollowsItsValueFromEveryDirection)
{
    test::WindowFrame frame (*ed, ed->getSurface());
    auto* knob = ed->screenArea().getKnob (1); // OSC 1 WAVE
    ASSERT_NE (knob, nullptr);
    const auto text = knob->getBoundsInParent().withTrimmedTop (knob->getHeight() - 26);

    // A drag on the screen cell, a host's change and a typed value each move the value;
    // the readout under the knob on the window must show the new value every time.
    const auto at = cellCentre (1);
    test::press (screen(), at);
    test::drag (screen(), at, at.translated (0.0f, -80.0f));
    test::release (screen(), at.translated (0.0f, -80.0f), at);
    frame.update();
    EXPECT_EQ (frame.staleIn (text), 0) << "after a drag on the cell";

    link.setParamAsGesture (oscParam (0, oscField::wave), 5.0f);
    test::pumpMessages (30); // the knob's attachment follows the parameter asynchronously
    frame.update();
    EXPECT_EQ (frame.staleIn (text), 0) << "after a host change";

    // The MIDI LEARN label goes when learning ends.
    EXPECT_TRUE (test::choose (ed->screenArea().paramMenu (oscParam (0, oscField::wave)), "MIDI learn"));
    ed->pollProcessor();
    frame.update();
    link.stopLearning();
    ed->pollProcessor();
    frame.update();
    EXPECT_EQ (frame.staleIn (text), 0) << "after learning ended";
}

TEST_F (PanelInUse, TypingIntoATextFieldNeverWorksTheHeldKeys)
{
    bool typing = true;
    HeldKeys::Source keys;
    keys.isDown = [] (juce::juce_wchar) { return true; }; // every letter of a word is down at once
    keys.pointer = [] { return juce::Point<float> (-100.0f, -100.0f); };
    keys.shift = [] { return false; };
    keys.now = [] { return (juce::int64) 0; };
    keys.typing = [&typing] { return typing; };
    ed->heldKeys().setSource (keys);
    ed->heldKeys().poll();
    EXPECT_FALSE (ed->panel().lockOn);
    EXPECT_FALSE (ed->panel().functionLatched);

    typing = false; // the field lets go of the keyboard: the keys held now count
    ed->heldKeys().poll();
    EXPECT_TRUE (ed->panel().lockOn);

    // The system's own reading sees a focused text field: the browser's search.
    ed->addToDesktop (0);
    ed->setVisible (true);
    ed->getBrowser().setVisible (true);
    ed->getBrowser().searchField().grabKeyboardFocus();
    if (! ed->getBrowser().searchField().hasKeyboardFocus (false))
        GTEST_SKIP() << "this display gives no keyboard focus";
    EXPECT_TRUE (HeldKeys::systemKeys().typing());
}

TEST_F (PanelInUse, TheStepPagesReachEveryStepOutsideLockMode)
{
    placeTrigs ({ 0, 4 });
    show ("PLAY", "STEP");
    const float up = 8.0f * 4; // four whole steps of an 8-pixel field
    test::press (screen(), cellCentre (0));
    test::drag (screen(), cellCentre (0), cellCentre (0).translated (0.0f, -up - 1.0f));
    test::release (screen(), cellCentre (0).translated (0.0f, -up - 1.0f), cellCentre (0));
    ed->pollProcessor();
    ASSERT_EQ (ed->panel().selectedStep, 4);
    ed->pollProcessor(); // a second tick keeps it chosen
    EXPECT_EQ (ed->panel().selectedStep, 4);
    EXPECT_FALSE (screen().isStepSelected()); // no lock frame: lock mode is off

    ed->screenArea().applyDetents (1, false, 2.0f); // NOTE up two semitones
    EXPECT_EQ (link.step (0, 4).notes[0], 50);
    EXPECT_EQ (link.step (0, 0).notes[0], 48);

    ASSERT_NE (ed->screenArea().getCellKey (7), nullptr);
    test::click (*ed->screenArea().getCellKey (7)); // STEP CLEAR
    EXPECT_EQ (link.step (0, 4).trig, 0);
    EXPECT_EQ (link.step (0, 0).trig, 1);
}

TEST_F (PanelInUse, ALoadedPresetOrPatternEndsTheUndo)
{
    placeTrigs ({ 1, 2, 3 });
    ed->pollProcessor();
    ed->commands().clearTrack();
    ASSERT_TRUE (ed->panel().hasUndo());

    link.setParamAsGesture (pid::morphTime, 0.0f);
    link.presets().load (0);
    ed->pollProcessor();
    EXPECT_FALSE (ed->panel().hasUndo());
    const auto loaded = trigs();
    ed->commands().undoLast(); // nothing of the old pattern comes back
    EXPECT_EQ (trigs(), loaded);

    ed->commands().clearTrack();
    ASSERT_TRUE (ed->panel().hasUndo());
    ed->commands().pickPatternSlot (5);
    ed->pollProcessor();
    EXPECT_FALSE (ed->panel().hasUndo());
}

TEST_F (PanelInUse, ADoubleClickActsOnceAndARightClickOnAKeyWithoutAMenuDoesNothing)
{
    placeTrigs ({ 0, 3, 6 });
    show ("PLAY", "SEQUENCER");
    auto* clear = ed->screenArea().getCellKey (7);
    ASSERT_NE (clear, nullptr);
    test::doubleClickFully (*clear);
    EXPECT_EQ (trigs(), 0);
    ed->commands().undoLast(); // the one CLEAR's undo brings the trigs back
    EXPECT_EQ (trigs(), 3);

    // A double click on a parameter cell: one host gesture at a time, never nested.
    show ("SHAPE", "FILTER A");
    GestureEar ear;
    auto* cutoff = link.parameter (pid::fACutoff);
    cutoff->addListener (&ear);
    test::doubleClickFully (screen(), cellCentre (1));
    cutoff->removeListener (&ear);
    EXPECT_EQ (ear.depth, 0);
    EXPECT_EQ (ear.deepest, 1);
    EXPECT_FLOAT_EQ (cutoff->getValue(), cutoff->getDefaultValue());

    // RAND has no menu: a right click throws nothing.
    SeqData before;
    link.readSequence ([&before] (const SeqData& seq) { before = seq; });
    auto& rand = ed->getBandKey ("RAND");
    test::press (rand, rand.getLocalBounds().getCentre().toFloat(), test::rightButton);
    test::release (rand, rand.getLocalBounds().getCentre().toFloat(), rand.getLocalBounds().getCentre().toFloat(), test::rightButton);
    link.readSequence ([&before] (const SeqData& seq) { EXPECT_EQ (std::memcmp (&seq, &before, sizeof (SeqData)), 0); });
}

TEST_F (PanelInUse, StepRecordShowsItsOwnFrameNotTheLockOne)
{
    test::pressTransport (*ed, TransportKeys::rec); // live
    test::pressTransport (*ed, TransportKeys::rec); // step
    ed->pollProcessor();
    EXPECT_FALSE (ed->panel().lockOn);
    EXPECT_FALSE (screen().isStepSelected());
    EXPECT_TRUE (screen().isStepRecording());
    const auto shot = test::shoot (screen(), 1.0f, "screen-step-record");
    const auto frameLine = juce::Rectangle<int> (40, 1, screen().getWidth() - 80, 2);
    EXPECT_EQ (test::countNear (shot, frameLine, pc::purple, 20), 0);
    EXPECT_GT (test::countNear (shot, frameLine, pc::accent, 20), 100);

    test::click (ed->getBandKey ("LOCK"));
    ed->pollProcessor();
    EXPECT_TRUE (screen().isStepSelected()); // lock mode holds the step record's step: purple again
}

TEST_F (PanelInUse, KnobsCellsAndBandValuesFollowTheOneLegend)
{
    auto* knob = ed->screenArea().getKnob (3); // OSC 1 DET, continuous and bipolar
    ASSERT_NE (knob, nullptr);
    auto& slider = knob->getSlider();
    auto* detune = link.parameter (oscParam (0, oscField::detune));
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    // Shift is fine: the same drag moves a quarter as far.
    auto dragBy = [&] (float up, juce::ModifierKeys mods) {
        const float before = detune->getValue();
        slider.mouseDown (test::mouseEventAt (slider, centre, mods, 1, juce::Time::getCurrentTime(), centre));
        slider.mouseDrag (test::mouseEventAt (slider, centre.translated (0.0f, -up), mods, 1, juce::Time::getCurrentTime(), centre, true));
        slider.mouseUp (test::mouseEventAt (slider, centre.translated (0.0f, -up), mods, 1, juce::Time::getCurrentTime(), centre, true));
        return detune->getValue() - before;
    };
    const float plain = dragBy (20.0f, juce::ModifierKeys::leftButtonModifier);
    const float fine = dragBy (20.0f, test::leftWith (juce::ModifierKeys::shiftModifier));
    EXPECT_GT (plain, 0.0f);
    EXPECT_NEAR (fine, plain / 4.0f, plain * 0.05f);

    // A double click on the dial returns the default; alt-click types, as on a cell.
    slider.mouseDoubleClick (test::mouseEventAt (slider, centre, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (detune->getValue(), detune->getDefaultValue());
    slider.mouseDown (test::mouseEventAt (slider, centre, test::leftWith (juce::ModifierKeys::altModifier)));
    EXPECT_TRUE (knob->isTyping());

    // Band values: a double click is the default too.
    link.setParamAsGesture (pid::seqSwing, 70.0f);
    ed->getBandValue ("SWIN").mouseDoubleClick (test::mouseEventAt (ed->getBandValue ("SWIN"), { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (link.parameter (pid::seqSwing)->getValue(), link.parameter (pid::seqSwing)->getDefaultValue());

    // Shift with the wheel comes sideways on a Mac: still the fine step.
    show ("SHAPE", "FILTER A");
    auto* cutoff = link.parameter (pid::fACutoff);
    const float was = cutoff->getValue();
    juce::MouseWheelDetails sideways {};
    sideways.deltaX = 0.1f;
    screen().mouseWheelMove (test::mouseEventAt (screen(), cellCentre (1), juce::ModifierKeys::shiftModifier), sideways);
    EXPECT_NEAR (cutoff->getValue() - was, 0.0015f, 1.0e-4f);
}

TEST_F (PanelInUse, NothingOnThePanelGoesStale)
{
    // The key map's REMOVE key comes as soon as there is a zone to remove.
    show ("SAMPLE", "KEY MAP");
    EXPECT_EQ (ed->screenArea().getCellKey (7), nullptr);
    link.editSampleData ([] (SampleData& d) { d.zones.push_back ({}); });
    ed->pollProcessor();
    EXPECT_NE (ed->screenArea().getCellKey (7), nullptr);

    // The browser's TO TRK names the track armed now.
    auto& pads = ed->sequencer().getPads();
    test::click (pads, pads.padBounds (2).getCentre().toFloat());
    ed->pollProcessor();
    EXPECT_EQ (ed->getBrowser().button (PresetBrowser::Button::toTrack).getButtonText(), "TO TRK 3");

    // F with PST and nothing copied says so.
    test::click (ed->getBandKey ("FUNC"));
    test::pressTransport (*ed, TransportKeys::stop);
    EXPECT_EQ (ed->getHint(), "nothing to paste: copy a track first");

    // SLICE on a file that cannot be read names it.
    link.editSampleData ([] (SampleData& d) {
        d.zones.clear();
        SampleZone z;
        z.path = "/nonexistent/kolt-loop.wav";
        d.zones.push_back (z);
    });
    show ("SAMPLE", "WAVE");
    ed->screenArea().pressCell (7);
    for (int i = 0; i < 400 && ed->samples().isLoading(); ++i)
        test::pumpMessages (5);
    EXPECT_EQ (ed->getHint(), "could not read kolt-loop.wav");

    // The envelope drawing takes the times: a long attack rises late.
    show ("SHAPE", "ENV FILTER - AMP");
    auto rise = [&] (float attack) {
        link.setNormalisedAsGesture (pid::envFA, attack);
        ed->pollProcessor();
        const auto shot = test::shoot (screen());
        const auto row = screen().getCellRect (0);
        return test::countNear (shot, { 14, row.getY() + 6, 60, 5 }, pc::screenFg, 60); // the peak near the left
    };
    EXPECT_GT (rise (0.0f), 0);
    EXPECT_EQ (rise (0.9f), 0);
}

TEST_F (PanelInUse, AClickTakesTheKeyboardFocusBackFromAKeyTabLeftItOn)
{
    ed->addToDesktop (0);
    ed->setVisible (true);
    auto keys = ed->screenArea().getPageKeys();
    keys[0]->grabKeyboardFocus();
    if (! keys[0]->hasKeyboardFocus (false) || ed->getPeer() == nullptr)
        GTEST_SKIP() << "this display gives no keyboard focus";
    // A real click, through the window: it reaches the panel's mouse listeners too.
    auto* peer = ed->getPeer();
    const auto at = keys[2]->getBoundsInParent().getCentre().toFloat();
    const auto t = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource;
    peer->handleMouseEvent (Source::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            Source::defaultPressure, Source::defaultOrientation, t);
    peer->handleMouseEvent (Source::InputSourceType::mouse, at, {}, Source::defaultPressure, Source::defaultOrientation, t + 20);
    EXPECT_FALSE (keys[0]->hasKeyboardFocus (false));
    EXPECT_TRUE (ed->hasKeyboardFocus (false));
}

TEST_F (PanelInUse, TheTypingWindowOpensInsideThePanel)
{
    show ("SHAPE", "FILTER A");
    ed->screenArea().typeIntoCell (1);
    auto* window = ed->screenArea().getTypingWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getParentComponent(), &ed->getSurface());
    EXPECT_FALSE (window->isOnDesktop());
    EXPECT_TRUE (layout::screen.contains (window->getBounds().getCentre()));
}

TEST_F (PanelInUse, APresetGlideWritesNoLocksAndDoesNotFlickerAsAnEdit)
{
    // A step held in lock mode while a preset glides in.
    test::click (ed->getBandKey ("LOCK"));
    test::clickStep (*ed, 2);
    ASSERT_EQ (link.display().lockStep, 2);
    link.setParamAsGesture (pid::morphTime, 1.0f);
    link.presets().load (3);
    link.enterLockMode (2); // the step is held again while the glide runs
    for (int i = 0; i < 60 && link.presets().isMorphing(); ++i)
    {
        link.presets().timerCallback();
        ed->pollProcessor();
        EXPECT_FALSE (ed->getPresetField().shownText().endsWith ("*")) << "tick " << i;
        EXPECT_FALSE (ed->getPresetField().save.isVisible()) << "tick " << i;
    }
    EXPECT_FALSE (link.presets().isMorphing());
    EXPECT_EQ (link.step (0, 2).lockCount, 0);
}

TEST_F (PanelInUse, TheZoomMenuOffersOnlySizesThatFit)
{
    auto enabled = [] (const juce::PopupMenu& menu) {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSectionHeader && it.getItem().isEnabled)
                out.add (it.getItem().text);
        return out;
    };
    const juce::Rectangle<int> hd (0, 0, 1920, 1040);
    EXPECT_EQ (enabled (ed->zoomMenu (hd)), juce::StringArray ({ "75 %", "100 %", "125 %" }));
    const juce::Rectangle<int> small (0, 0, 1280, 760);
    EXPECT_EQ (enabled (ed->zoomMenu (small)), juce::StringArray ({ "75 %", "100 %" })); // the current size stays
}

TEST_F (PanelInUse, SmallTextsReadClearly)
{
    // The hint line stops before the HELP key.
    auto& help = ed->getBandKey ("HELP");
    ed->panel().hint ("a hint long enough to run under the help key if nothing stopped it at its edge");
    const auto shot = test::shoot (ed->getSurface());
    const auto underHelp = help.getBoundsInParent().getIntersection (layout::hintLine);
    EXPECT_EQ (test::countNear (shot, underHelp, pc::accent, 40), 0);

    // The manual covers the panel: nothing of it shows through.
    ed->getBandKey ("HELP").onClick();
    const auto withManual = test::shoot (ed->getSurface());
    const auto m = layout::manual();
    EXPECT_TRUE (test::colourNear (withManual.at ((float) m.getX() + 6, (float) m.getBottom() - 40), col::backdrop, 2));

    // An accented trig reads at a glance: the amber bar.
    placeTrigs ({ 0, 1 });
    ed->commands().editStep (1, [] (Step& s) { steps::toggleAccent (s); });
    ed->pollProcessor();
    auto& row = ed->sequencer().getTrigRow();
    const auto rowShot = test::shoot (row);
    EXPECT_EQ (test::countNear (rowShot, row.slotBounds (0).toNearestInt(), pc::amberKey, 30), 0);
    EXPECT_GT (test::countNear (rowShot, row.slotBounds (1).toNearestInt(), pc::amberKey, 30), 40);
}

TEST_F (PanelInUse, UndoAndRedoReachBackSixtyFourStepsWithTheKeys)
{
    auto key = [this] (juce::juce_wchar c, int mods) { return ed->keyPressed (juce::KeyPress (c, mods, 0)); };
    placeTrigs ({ 0 });
    ed->commands().clearTrack();
    ed->commands().randomise (false);
    ASSERT_GT (trigs(), 0);

    EXPECT_TRUE (key ('z', juce::ModifierKeys::commandModifier));
    EXPECT_EQ (ed->getHint(), "undone: random");
    EXPECT_EQ (trigs(), 0);
    EXPECT_TRUE (key ('z', juce::ModifierKeys::commandModifier));
    EXPECT_EQ (trigs(), 1);
    EXPECT_TRUE (key ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (ed->getHint(), "redone: clear track");
    EXPECT_EQ (trigs(), 0);

    // Sixty-four levels, the oldest forgotten first.
    for (int i = 0; i < 70; ++i)
        ed->commands().clearTrack();
    EXPECT_EQ (ed->panel().undoDepth(), PanelContext::kUndoLevels);
    EXPECT_FALSE (ed->panel().hasRedo()); // a new change forgets the redos

    // Step edits in a quick run are one entry; the trig row's double click too.
    placeTrigs ({ 4, 5, 6 });
    ed->commands().undoLast();
    EXPECT_EQ (link.step (0, 4).trig, 0);
    EXPECT_EQ (link.step (0, 6).trig, 0);
}

TEST_F (PanelInUse, TheComputerPlaysNotesAndSpaceRunsTheSequencer)
{
    link.setParamAsGesture (pid::seqOn, 0.0f);
    EXPECT_TRUE (ed->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (link.display().internalPlay);
    EXPECT_GT (link.paramValue (pid::seqOn), 0.5f); // PLAY switched the sequencer on
    EXPECT_TRUE (ed->getBandKey ("SEQ").isLit());
    ed->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_FALSE (link.display().internalPlay);

    // The notes reach the voices as panel notes, heard in the next block.
    processor.prepareToPlay (48000.0, 256);
    auto block = [this] {
        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
    };
    juce::juce_wchar held = 0;
    auto keys = [&held] (juce::juce_wchar c) { return c == held; };
    held = 'q';
    EXPECT_TRUE (ed->computerKeys().update (keys));
    block();
    EXPECT_EQ (link.display().lastNote, 60);
    held = 0;
    ed->computerKeys().update (keys);
    EXPECT_TRUE (ed->keyPressed (juce::KeyPress ('x', 0, 'x'))); // an octave up
    held = '3';
    ed->computerKeys().update (keys);
    block();
    EXPECT_EQ (link.display().lastNote, 75);
    // The held keys keep their letters.
    EXPECT_FALSE (ed->keyPressed (juce::KeyPress ('p', 0, 'p')));
}

TEST (PanelInStandalone, WithNoAudioDeviceTheHintSaysWhyItIsSilent)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    {
        TaviProcessor processor; // never prepared: no device gave it a rate
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        auto ed = test::openOn (processor);
        ed->pollProcessor();
        EXPECT_TRUE (ed->getHint().startsWith ("no audio device"));
        processor.setRateAndBufferSizeDetails (48000.0, 256); // a device started, as the player does it
        processor.prepareToPlay (48000.0, 256);
        ed->pollProcessor();
        EXPECT_EQ (ed->getHint(), "");
    }
}

TEST_F (PanelInUse, EveryKeyChipValueAndCellSaysWhatItIsAndWhatItTakes)
{
    std::vector<std::pair<juce::String, juce::String>> tips;
    for (auto* k : ed->screenArea().getPageKeys())
        tips.push_back ({ k->getLabel(), k->getTooltip() });
    for (auto* k : ed->screenArea().getChips())
        tips.push_back ({ k->getLabel(), k->getTooltip() });
    for (auto* k : ed->sequencer().keys())
        tips.push_back ({ k->getLabel(), k->getTooltip() });
    for (auto* v : ed->sequencer().values())
        tips.push_back ({ v->label, v->getTooltip() });
    tips.push_back ({ "VOL", ed->getBandValue ("VOL").getTooltip() });
    tips.push_back ({ "HELP", ed->getBandKey ("HELP").getTooltip() });
    for (const auto& [label, tip] : tips)
    {
        EXPECT_TRUE (tip.startsWith (label)) << label << ": " << tip;
        EXPECT_GT (tip.length(), label.length() + 8) << label;
    }
    for (auto* v : ed->sequencer().values())
        EXPECT_TRUE (v->getTooltip().contains ("double-click")) << v->label;

    // A cell's tooltip is the cell under the pointer: a value's gestures, an action's click.
    screen().mouseMove (test::mouseEventAt (screen(), cellCentre (2)));
    EXPECT_TRUE (screen().getTooltip().startsWith ("OCT: drag")) << screen().getTooltip();
    show ("PLAY", "SEQUENCER");
    screen().mouseMove (test::mouseEventAt (screen(), cellCentre (7)));
    EXPECT_EQ (screen().getTooltip(), "CLEAR: click to do it");
}
