// The sequencer surface as a musician plays it: clicks, drags, the wheel, double clicks
// and menus on the trig row; pads; the transport keys' second functions; the clipboards
// and the one level of undo; patterns and mutes from the row. The processor's sequence is
// checked after every gesture.

#include <gtest/gtest.h>

#include <cstring>

#include "PanelDrive.h"
#include "PanelMouse.h"
#include "core/PluginProcessor.h"
#include "editor/PanelZoom.h"
#include "editor/TaviEditor.h"

using namespace tavi;
using namespace tavi::panel;

namespace
{
struct SequencerSurfaceTest : ::testing::Test
{
    void SetUp() override { ed.reset (dynamic_cast<TaviEditor*> (processor.createEditor())); }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        ed.reset();
    }

    juce::Point<float> slot (int k) { return ed->sequencer().getTrigRow().slotBounds (k).getCentre(); }
    void clickSlot (int k, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        test::press (ed->sequencer().getTrigRow(), slot (k), mods);
        test::release (ed->sequencer().getTrigRow(), slot (k), slot (k), mods);
    }
    Step step (int track, int s) { return link.step (track, s); }

    int lastNote() { return link.display().lastNote; }

    void pressBand (const juce::String& label) { test::click (ed->getBandKey (label)); }

    TaviProcessor processor;
    ProcessorLink link { processor };
    std::unique_ptr<TaviEditor> ed;
};
} // namespace

TEST_F (SequencerSurfaceTest, AClickPlacesAndClearsAndWithLockItSelects)
{
    clickSlot (3);
    auto s = step (0, 3);
    EXPECT_EQ (s.trig, 1);
    EXPECT_EQ (s.notes[0], lastNote());
    EXPECT_EQ (s.notes[1], -1);
    EXPECT_EQ (s.velocity, 100);
    EXPECT_TRUE (ed->sequencer().getTrigRow().snapshot().slots[3].lit);

    clickSlot (3); // lock off: a trig goes
    EXPECT_TRUE (step (0, 3).isEmpty());

    pressBand ("LOCK");
    clickSlot (5); // an empty step: placed and held
    EXPECT_EQ (step (0, 5).trig, 1);
    EXPECT_EQ (ed->panel().selectedStep, 5);
    EXPECT_EQ (link.display().lockStep, 5);
    clickSlot (5); // lock on: a click never removes
    EXPECT_EQ (step (0, 5).trig, 1);
    EXPECT_EQ (ed->panel().selectedStep, 5);

    pressBand ("LOCK"); // off: the step is let go
    EXPECT_EQ (ed->panel().selectedStep, -1);
    EXPECT_EQ (link.display().lockStep, -1);
}

TEST_F (SequencerSurfaceTest, ADragPaintsEmptyStepsAndNeverClears)
{
    clickSlot (6); // a trig in the way
    auto& row = ed->sequencer().getTrigRow();
    test::press (row, slot (0));
    for (int k = 1; k <= 8; ++k)
        test::drag (row, slot (0), slot (k));
    test::release (row, slot (8), slot (0));
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ (step (0, k).trig, 1) << k;
    EXPECT_EQ (step (0, 4).notes[0], lastNote()); // the track's paint note
    EXPECT_TRUE (step (0, 9).isEmpty());
}

TEST_F (SequencerSurfaceTest, TheWheelNudgesNotesAndVelocityOfTrigsOnly)
{
    auto& row = ed->sequencer().getTrigRow();
    test::wheel (row, slot (2), 1.0f); // an empty step: nothing
    EXPECT_TRUE (step (0, 2).isEmpty());

    clickSlot (2);
    const int n = step (0, 2).notes[0];
    test::wheel (row, slot (2), 1.0f);
    EXPECT_EQ (step (0, 2).notes[0], n + 1);
    test::wheel (row, slot (2), -1.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (step (0, 2).notes[0], n + 1 - 12);
    test::wheel (row, slot (2), 1.0f, juce::ModifierKeys::altModifier);
    EXPECT_EQ (step (0, 2).velocity, 104);

    // The nudged note is what a drag paints next: a press on the trig clears it, the drag
    // paints the steps it crosses with the track's paint note.
    test::press (row, slot (2));
    test::drag (row, slot (2), slot (3));
    test::release (row, slot (3), slot (2));
    EXPECT_TRUE (step (0, 2).isEmpty());
    EXPECT_EQ (step (0, 3).notes[0], n + 1 - 12);
}

TEST_F (SequencerSurfaceTest, ADoubleClickAccentsAndKeepsTheTrig)
{
    auto& row = ed->sequencer().getTrigRow();
    clickSlot (4);
    link.editSequence ([] (SeqData& seq) { seq.tracks[0].steps[4].notes[0] = 40; });
    // A double click arrives as a press, a second press and the double click itself.
    test::press (row, slot (4));
    test::release (row, slot (4), slot (4));
    row.mouseDown (test::mouseEventAt (row, slot (4), juce::ModifierKeys::leftButtonModifier, 2));
    test::doubleClick (row, slot (4));
    const auto s = step (0, 4);
    EXPECT_EQ (s.trig, 1);
    EXPECT_EQ (s.accent, 1);
    EXPECT_EQ (s.notes[0], 40); // its own note, not the last key played
}

TEST_F (SequencerSurfaceTest, StepMenuTogglesAndTheClipboards)
{
    clickSlot (1);
    auto menu = ed->commands().stepMenu (1);
    juce::PopupMenu::MenuItemIterator it (menu);
    juce::StringArray items;
    while (it.next())
        items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)") + (it.getItem().isTicked ? " (ticked)" : ""));
    EXPECT_TRUE (items.contains ("Note trig (ticked)"));
    EXPECT_TRUE (items.contains ("Paste onto this step (off)"));
    EXPECT_TRUE (items.contains ("Clear the locks (off)"));
    EXPECT_TRUE (items.contains ("Undo step 2")); // the click that placed it

    EXPECT_TRUE (test::choose (ed->commands().stepMenu (1), "Accent")); // accent
    EXPECT_EQ (step (0, 1).accent, 1);
    EXPECT_TRUE (test::choose (ed->commands().stepMenu (1), "Copy this step")); // copy
    EXPECT_TRUE (test::choose (ed->commands().stepMenu (9), "Paste onto this step")); // paste onto step 10
    EXPECT_EQ (std::memcmp (&processor.liveSeq.tracks[0].steps[9], &processor.liveSeq.tracks[0].steps[1], sizeof (Step)), 0);
    EXPECT_TRUE (test::choose (ed->commands().stepMenu (12), "Lock trig")); // a lock trig on an empty step
    EXPECT_EQ (step (0, 12).lockTrig, 1);
    EXPECT_EQ (step (0, 12).trig, 0);
    EXPECT_TRUE (test::choose (ed->commands().stepMenu (13), "Set the note from the last key played")); // the note from the last key: an empty step becomes a trig
    EXPECT_EQ (step (0, 13).trig, 1);
    EXPECT_TRUE (test::choose (ed->commands().stepMenu (1), "Clear the step"));
    EXPECT_TRUE (step (0, 1).isEmpty());
}

TEST_F (SequencerSurfaceTest, TrackCommandsAreUndoneAndRedone)
{
    clickSlot (0);
    clickSlot (7);
    const Track before = processor.liveSeq.tracks[0];

    ed->commands().clearTrack();
    EXPECT_TRUE (step (0, 0).isEmpty());
    EXPECT_TRUE (step (0, 7).isEmpty());
    EXPECT_TRUE (ed->panel().hasUndo());
    EXPECT_EQ (ed->panel().undoLabel(), "CLEAR TRACK");
    ed->commands().undoLast();
    EXPECT_EQ (std::memcmp (&processor.liveSeq.tracks[0], &before, sizeof (Track)), 0);
    EXPECT_EQ (ed->getHint(), "undone: clear track");
    EXPECT_EQ (ed->panel().redoLabel(), "CLEAR TRACK");
    // The two clicks before it were one quick run of step edits: one more undo takes both.
    EXPECT_EQ (ed->panel().undoLabel(), "STEPS");
    ed->commands().undoLast();
    EXPECT_TRUE (step (0, 0).isEmpty());
    EXPECT_TRUE (step (0, 7).isEmpty());
    EXPECT_FALSE (ed->panel().hasUndo());
    ed->commands().undoLast(); // spent: nothing more
    EXPECT_TRUE (step (0, 0).isEmpty());
    ed->commands().redoLast();
    EXPECT_EQ (std::memcmp (&processor.liveSeq.tracks[0], &before, sizeof (Track)), 0);
    EXPECT_EQ (ed->getHint(), "redone: steps");

    // Copy track 1, paste it onto track 3, undo puts track 3 back.
    ed->commands().copyTrack();
    test::click (ed->sequencer().getPads(), ed->sequencer().getPads().padBounds (2).getCentre().toFloat());
    EXPECT_EQ (ed->panel().armedTrack, 2);
    ed->commands().pasteTrack();
    EXPECT_EQ (step (2, 7).trig, 1);
    ed->commands().undoLast();
    EXPECT_TRUE (step (2, 7).isEmpty());
}

TEST_F (SequencerSurfaceTest, FunctionKeysClearPasteAndCopyThenLetGo)
{
    clickSlot (2);
    pressBand ("FUNC");
    EXPECT_TRUE (ed->sequencer().getTransport().snapshot().func);
    auto& transport = ed->sequencer().getTransport();
    test::click (transport, transport.keyBounds (TransportKeys::rec).getCentre()); // no step held: copy the track
    EXPECT_EQ (ed->getHint(), "copied track 1");
    EXPECT_FALSE (ed->getBandKey ("FUNC").isLit());

    test::click (ed->sequencer().getPads(), ed->sequencer().getPads().padBounds (4).getCentre().toFloat());
    pressBand ("FUNC");
    test::click (transport, transport.keyBounds (TransportKeys::stop).getCentre()); // paste onto track 5
    EXPECT_EQ (step (4, 2).trig, 1);
    EXPECT_EQ (ed->getHint(), "pasted track 5");
    pressBand ("FUNC");
    test::click (transport, transport.keyBounds (TransportKeys::play).getCentre()); // clear it again
    EXPECT_TRUE (step (4, 2).isEmpty());
    EXPECT_EQ (ed->getHint(), "cleared track 5");
}

TEST_F (SequencerSurfaceTest, PadsArmAndTheirMenuPastesASound)
{
    auto& pads = ed->sequencer().getPads();
    pads.onMenu (5, test::mouseEventAt (pads, pads.padBounds (5).getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (ed->panel().armedTrack, 5); // armed before its menu shows
    juce::PopupMenu::dismissAllActiveMenus();

    EXPECT_TRUE (test::choose (ed->commands().trackMenu (1), "Copy the sound")); // copy the sound of track 2
    auto items = [&] (int k) {
        juce::StringArray out;
        auto m = ed->commands().trackMenu (k);
        juce::PopupMenu::MenuItemIterator it (m);
        while (it.next())
            out.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
        return out;
    };
    EXPECT_TRUE (items (1).contains ("Paste the sound onto this track (off)"));
    EXPECT_TRUE (items (3).contains ("Paste the sound onto this track"));

    link.setParamAsGesture (pid::fACutoff, 777.0f);
    const auto before = link.kitRow (3);
    EXPECT_TRUE (test::choose (ed->commands().trackMenu (3), "Paste the sound onto this track"));
    EXPECT_EQ (ed->getHint(), "pasted the sound of track 2 onto track 4");
    EXPECT_EQ (ed->panel().undoLabel(), "PASTE SOUND");
    ed->commands().undoLast();
    EXPECT_EQ (link.kitRow (3), before);

    EXPECT_TRUE (test::choose (ed->commands().trackMenu (6), "Mute this track")); // mute
    EXPECT_EQ (processor.liveSeq.tracks[6].on, 0);
}

TEST_F (SequencerSurfaceTest, PatternAndMuteViewsActOnPress)
{
    pressBand ("PTN");
    clickSlot (1); // stopped: pattern A02 at once
    EXPECT_EQ (link.display().currentPattern, 1);
    EXPECT_EQ (ed->getHint(), "pattern A02");

    pressBand ("MUTE");
    clickSlot (6); // switch 3 covers slots 6 and 7
    EXPECT_EQ (processor.liveSeq.tracks[3].on, 0);
    clickSlot (7);
    EXPECT_EQ (processor.liveSeq.tracks[3].on, 1);
}

TEST_F (SequencerSurfaceTest, TheSequencerPagesClearActions)
{
    clickSlot (0);
    clickSlot (1);
    pressBand ("LOCK");
    clickSlot (1); // hold step 2
    ed->screenArea().showPage (4);
    ed->screenArea().showSub (3); // STEP: CLEAR clears the held step
    ASSERT_NE (ed->screenArea().getCellKey (7), nullptr);
    test::click (*ed->screenArea().getCellKey (7));
    EXPECT_TRUE (step (0, 1).isEmpty());
    EXPECT_EQ (step (0, 0).trig, 1);

    ed->screenArea().showSub (2); // SEQUENCER: CLEAR clears the track
    ASSERT_NE (ed->screenArea().getCellKey (7), nullptr);
    test::click (*ed->screenArea().getCellKey (7));
    EXPECT_TRUE (step (0, 0).isEmpty());
    EXPECT_EQ (ed->panel().undoLabel(), "CLEAR TRACK");
}

TEST_F (SequencerSurfaceTest, AKnobTurnedOnAHeldStepBecomesItsLock)
{
    pressBand ("LOCK");
    clickSlot (6);    // placed and held
    ed->screenArea().showPage (2); // SHAPE / FILTER A
    auto* knob = ed->screenArea().getKnob (1);
    ASSERT_NE (knob, nullptr);
    knob->getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    ed->pollProcessor();

    const auto held = step (0, 6);
    ASSERT_EQ (held.lockCount, 1);
    EXPECT_EQ (held.lockParam[0], pid::fACutoff);
    EXPECT_EQ (step (0, 5).lockCount, 0);
    EXPECT_TRUE (ed->screenArea().getScreen().cells()[1].locked); // purple on the screen, badge on the knob

    // A double click on the dial takes the lock away again.
    knob->getSlider().onDoubleClick (test::mouseEventAt (knob->getSlider(), { 100.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (step (0, 6).lockCount, 0);

    // Arming another track lets the step go.
    test::click (ed->sequencer().getPads(), ed->sequencer().getPads().padBounds (1).getCentre().toFloat());
    EXPECT_EQ (link.display().lockStep, -1);
    EXPECT_EQ (ed->panel().selectedStep, -1);
}

TEST_F (SequencerSurfaceTest, PastingAnEmptyClipboardChangesNothing)
{
    clickSlot (0);
    const Track before = processor.liveSeq.tracks[0];
    ed->commands().pasteTrack();
    ed->commands().pasteStep (0);
    EXPECT_EQ (std::memcmp (&processor.liveSeq.tracks[0], &before, sizeof (Track)), 0);
    EXPECT_EQ (ed->panel().undoDepth(), 1); // the click's, and nothing from the pastes
}

TEST_F (SequencerSurfaceTest, ShortLongAndFullTracksTakeEveryEdit)
{
    // Length 1: steps past the end are dim but still take clicks.
    link.editSequence ([] (SeqData& seq) { seq.tracks[0].length = 1; });
    ed->pollProcessor();
    clickSlot (0);
    clickSlot (5);
    EXPECT_EQ (step (0, 5).trig, 1);
    EXPECT_TRUE (ed->sequencer().getTrigRow().snapshot().slots[0].lit);
    EXPECT_FALSE (ed->sequencer().getTrigRow().snapshot().slots[5].lit);
    EXPECT_EQ (ed->sequencer().getPads().snapshot().active[0], 1); // only steps within the length count
    ed->sequencer().getPageDots().onPick (3);                      // a page the track does not have
    EXPECT_EQ (ed->panel().trigPage, 0);

    // Length 128: the last page reaches step 128, and the track's commands cover it all.
    link.editSequence ([] (SeqData& seq) { seq.tracks[0].length = 128; });
    ed->pollProcessor();
    ed->sequencer().getPageDots().onPick (9);
    EXPECT_EQ (ed->panel().trigPage, 7);
    clickSlot (15);
    EXPECT_EQ (step (0, 127).trig, 1);
    ed->commands().copyTrack();
    ed->commands().clearTrack();
    EXPECT_TRUE (step (0, 127).isEmpty());
    test::click (ed->sequencer().getPads(), ed->sequencer().getPads().padBounds (7).getCentre().toFloat());
    ed->commands().pasteTrack();
    EXPECT_EQ (processor.liveSeq.tracks[7].length, 128);
    EXPECT_EQ (step (7, 127).trig, 1);
    EXPECT_EQ (step (7, 5).trig, 1);
}

TEST_F (SequencerSurfaceTest, AFullStepTakesNoFurtherLockButTheKnobStillMoves)
{
    link.editSequence ([] (SeqData& seq) {
        auto& s = seq.tracks[0].steps[2];
        s.trig = 1;
        for (int p = 0; p < kMaxLocks; ++p)
            s.setLock (p, 0.0f); // 48 parameters, none of them the cutoff
    });
    ASSERT_EQ (step (0, 2).lockCount, kMaxLocks);
    ASSERT_LT (step (0, 2).findLock (pid::fACutoff), 0);
    const Step before = step (0, 2);

    pressBand ("LOCK");
    clickSlot (2);
    ed->screenArea().showPage (2);
    auto& slider = ed->screenArea().getKnob (1)->getSlider();
    const double was = slider.getValue();
    slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_GT (slider.getValue(), was);
    EXPECT_GT (link.paramValue (pid::fACutoff), (float) was - 1.0e-3f);
    EXPECT_EQ (std::memcmp (&processor.liveSeq.tracks[0].steps[2], &before, sizeof (Step)), 0);
}

TEST_F (SequencerSurfaceTest, ASecondPatternPickWhileOneIsQueuedReplacesIt)
{
    link.setParamAsGesture (pid::seqOn, 1.0f);
    link.setInternalPlay (true);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi); // the sequencer is running now
    ASSERT_TRUE (link.display().sequencerRunning);

    pressBand ("PTN");
    clickSlot (1);
    EXPECT_EQ (link.display().queuedPattern, 1);
    EXPECT_EQ (ed->getHint(), "pattern A02 when this one comes round");
    clickSlot (2);
    EXPECT_EQ (link.display().queuedPattern, 2);
    EXPECT_EQ (link.display().currentPattern, 0);
    ed->pollProcessor();
    EXPECT_EQ (ed->sequencer().getTrigRow().snapshot().queuedSlot, 2);
    EXPECT_EQ (ed->sequencer().getTrigRow().snapshot().currentSlot, 0);

    // Track 1 comes round after sixteen steps: the last pick plays.
    for (int b = 0; b < 16 * 6000 / 256 + 2; ++b)
        processor.processBlock (buffer, midi);
    EXPECT_EQ (link.display().currentPattern, 2);
    EXPECT_EQ (link.display().queuedPattern, -1);
}
