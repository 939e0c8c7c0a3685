// The panel's controllers on their own, without a window: the shared selection rules,
// the sequence commands and their undo, the menus chosen by their items' names, and the
// screen's fields as the page table names them.

#include <gtest/gtest.h>

#include <cstring>

#include "EditorDrive.h"
#include "PanelDrive.h"
#include "core/PluginProcessor.h"
#include "editor/CellFields.h"
#include "editor/SequenceCommands.h"

using namespace tavi;
using namespace tavi::panel;

namespace
{
// Fixture for the controllers with no window: a processor, its link, the panel context and the
// sequence commands. Members are built in declaration order, and each one takes the one before it,
// so that order must stay.
struct Controllers : ::testing::Test
{
    void SetUp() override
    {
        // The counters let tests check that a change in the context asks for a redraw of both the
        // sequence and the screen.
        context.onRefreshSeq = [this] { ++seqRefreshes; };
        context.onRefreshScreen = [this] { ++screenRefreshes; };
    }

    int trigs (int track) { return test::trigsOn (link, track); }

    TaviProcessor processor;
    ProcessorLink link { processor };
    PanelContext context { link };
    SequenceCommands commands { context };
    int seqRefreshes = 0, screenRefreshes = 0;
};
} // namespace

TEST_F (Controllers, SelectingAStepInLockModeHoldsItAndLockOffLetsItGo)
{
    // With lock off, selecting only sets selectedStep and trigPage. The display's lockStep stays
    // -1 until lock mode holds the step.
    context.selectStep (37);
    EXPECT_EQ (context.selectedStep, 37);
    EXPECT_EQ (context.trigPage, 2);
    EXPECT_EQ (link.display().lockStep, -1); // selected, not held

    context.setLock (true);
    // With lock on, an out-of-range step such as 200 becomes the last step, and that step is also
    // held as lockStep.
    context.selectStep (200); // clamped to the last step
    EXPECT_EQ (context.selectedStep, kNumSteps - 1);
    EXPECT_EQ (link.display().lockStep, kNumSteps - 1);

    // Turning lock off drops both the selection and the held step. The refresh counters show that
    // the callbacks fired.
    context.setLock (false);
    EXPECT_EQ (context.selectedStep, -1);
    EXPECT_EQ (link.display().lockStep, -1);
    EXPECT_GT (seqRefreshes, 0);
    EXPECT_GT (screenRefreshes, 0);
}

TEST_F (Controllers, EachCommandIsUndoneAndRedoneExactly)
{
    // Three trigs with note 48 go on track 0 at steps 0, 4 and 8.
    for (int s : { 0, 4, 8 })
        commands.editStep (s, [] (Step& st) { steps::place (st, 48); });
    ASSERT_EQ (trigs (0), 3);

    // One clearTrack is a single undo entry labelled "CLEAR TRACK". Undoing it brings back all
    // three trigs, and the hint names it in lower case.
    commands.clearTrack();
    EXPECT_EQ (trigs (0), 0);
    ASSERT_TRUE (context.hasUndo());
    EXPECT_EQ (context.undoLabel(), "CLEAR TRACK");

    commands.undoLast();
    EXPECT_EQ (trigs (0), 3);
    EXPECT_EQ (context.hintText(), "undone: clear track");
    EXPECT_EQ (context.redoLabel(), "CLEAR TRACK");

    // RANDOM keeps the whole pattern: undone, every track is as it was; redone, the throw.
    commands.setRandomSeed (7);
    // Clearing again after an undo drops the pending redo.
    commands.clearTrack();
    EXPECT_FALSE (context.hasRedo()); // a new change forgets what was undone
    commands.randomise (false);
    SeqData thrown;
    // Snapshot of the random pattern. Redo must bring back exactly these bytes, not a new throw.
    link.readSequence ([&thrown] (const SeqData& seq) { thrown = seq; });
    EXPECT_EQ (context.undoLabel(), "RANDOM");
    commands.undoLast();
    // Undoing RANDOM restores the whole pattern as it stood after the clear, so every track is
    // checked, not only track 0.
    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_EQ (trigs (t), 0) << t;
    commands.redoLast();
    link.readSequence ([&thrown] (const SeqData& seq) { EXPECT_EQ (std::memcmp (&seq, &thrown, sizeof (SeqData)), 0); });
}

TEST_F (Controllers, MenuItemsCarryTheirActionsAndGreyedOnesDoNothing)
{
    // choose returns false for a greyed item. Paste is greyed while the clipboard is empty, and
    // Accent while the step has no trig.
    EXPECT_FALSE (test::choose (commands.stepMenu (2), "Paste onto this step")); // empty clipboard
    EXPECT_FALSE (test::choose (commands.stepMenu (2), "Accent"));               // no trig to accent

    // The order matters: the trig enables Accent, and Copy fills the clipboard so that paste onto
    // step 9 is enabled and carries both trig and accent.
    ASSERT_TRUE (test::choose (commands.stepMenu (2), "Note trig"));
    ASSERT_TRUE (test::choose (commands.stepMenu (2), "Accent"));
    ASSERT_TRUE (test::choose (commands.stepMenu (2), "Copy this step"));
    ASSERT_TRUE (test::choose (commands.stepMenu (9), "Paste onto this step"));
    const auto pasted = link.step (0, 9);
    EXPECT_EQ (pasted.trig, 1);
    EXPECT_EQ (pasted.accent, 1);

    ASSERT_TRUE (test::choose (commands.trackMenu (3), "Mute this track"));
    link.readSequence ([] (const SeqData& seq) { EXPECT_NE (seq.tracks[3].on, 1); });
    // The track item's text follows the mute state, so choosing by name finds "Mute" only while
    // the track is on.
    EXPECT_FALSE (test::choose (commands.trackMenu (3), "Mute this track")); // it reads "Unmute" now
    ASSERT_TRUE (test::choose (commands.trackMenu (3), "Unmute this track"));
    link.readSequence ([] (const SeqData& seq) { EXPECT_EQ (seq.tracks[3].on, 1); });
}

TEST (PanelFields, EveryFieldOfThePageTableShowsItselfAndEveryActionKeyActs)
{
    TaviProcessor processor;
    ProcessorLink link { processor };
    PanelContext context { link };
    SequenceCommands commands { context };
    Screen screen;
    SampleActions samples { context, screen, {} };

    int fields = 0;
    for (const auto& page : pages())
        for (const auto& sub : page.subpages)
            for (const auto& cell : sub.cells)
            {
                const bool named = juce::String (cell.label).isNotEmpty();
                // The table's rule: a cell has a field exactly when it has no parameter (param <
                // 0) and a non-empty label.
                EXPECT_EQ (cell.param < 0 && named, cell.field != Field::none) << sub.name << " " << cell.label;
                if (cell.field == Field::none)
                    continue;
                ++fields;
                const auto f = fieldBehaviour (cell.field, context, commands, samples);
                EXPECT_TRUE (f.show != nullptr) << sub.name << " " << cell.label;
                // A field either moves or acts (SOURCES does both: it counts and acts).
                EXPECT_TRUE (f.move != nullptr || f.press != nullptr) << sub.name << " " << cell.label;
                // A key on the field implies a press action to run.
                EXPECT_TRUE (! f.key || f.press != nullptr) << sub.name << " " << cell.label;
                Screen::CellRecord r;
                r.label = cell.label;
                f.show (r);
                EXPECT_TRUE (r.valueText.isNotEmpty()) << sub.name << " " << cell.label;
            }
    // 43 field cells across all pages. Adding or removing a field in the page table must change
    // this count.
    EXPECT_EQ (fields, 43);
}
