// The sequencer surface with the instrument playing: a pattern clicked in and started
// from the panel sounds on its steps to the sample, a lock turned on a held step sounds
// on that step alone, panel edits race nothing on the audio thread, and the lower half
// of the panel shows each view of the trig row as a musician sees it.

#include <gtest/gtest.h>

#include "../core/SeqPlayer.h"
#include "EditorDrive.h"
#include "PanelDrive.h"
#include "PanelMouse.h"
#include "PanelShot.h"
#include "PlayingThread.h"
#include "editor/Pages.h"
#include "editor/PanelLayout.h"
#include "editor/ProcessorLink.h"
#include "editor/TaviEditor.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::panel;
using tavi::test::clickStep;
using tavi::test::openOn;
using tavi::test::pressTransport;

namespace
{
int pageNamed (const juce::String& name)
{
    for (size_t i = 0; i < pages().size(); ++i)
        if (name == pages()[i].name)
            return (int) i;
    ADD_FAILURE() << "no page " << name;
    return 0;
}

double rms (const std::vector<float>& x, long from, long count)
{
    double sum = 0.0;
    for (long i = from; i < from + count; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / (double) count);
}
} // namespace

TEST (PanelPlay, ClickedStepsSoundOnTheirSamplesAndAHeldStepsLockOnlyThere)
{
    test::SeqPlayer s;      // 48 kHz, 120 BPM: a sixteenth every 6000 samples
    s.head.playing = false; // the panel's PLAY runs the sequencer on its own clock
    s.set (pid::spread, 0.0f);
    s.set (pid::envAR, s.rangeStart (pid::envAR)); // short tails: each note's level reads alone
    auto ed = openOn (s.processor);

    const int clicked[] = { 0, 3, 8, 13 };
    for (int k : clicked)
        clickStep (*ed, k);
    pressTransport (*ed, TransportKeys::play);
    ASSERT_TRUE (ProcessorLink (s.processor).display().internalPlay);

    const long cycle = 16 * 6000;
    s.play (cycle, { 256, 100, 1000, 1 });
    EXPECT_EQ (s.startTimes(), (std::vector<long> { 0, 18000, 48000, 78000 }));

    // Hold step 9 while it plays and turn PAN (PLAY, MIX) hard left: a lock on that step.
    test::click (ed->getBandKey ("LOCK"));
    clickStep (*ed, 8);
    ASSERT_EQ (ed->panel().selectedStep, 8);
    ed->screenArea().showPage (pageNamed ("PLAY"));
    ed->screenArea().showSub (1);
    auto* knob = ed->screenArea().getKnob (0);
    ASSERT_NE (knob, nullptr);
    ASSERT_EQ (ed->screenArea().getScreen().cells()[0].label, "PAN");
    auto& pan = knob->getSlider();
    pan.setValue (pan.getMinimum(), juce::sendNotificationSync);
    test::click (ed->getBandKey ("LOCK")); // let the step go: the panel's sound is back
    EXPECT_FLOAT_EQ (s.raw (pid::pan), 0.0f);
    ASSERT_EQ (s.step (0, 8).lockCount, 1);

    // The second cycle: every note on its sample again, step 9 alone hard left.
    s.starts.clear();
    s.play (cycle, { 512 });
    ASSERT_EQ (s.startTimes(), (std::vector<long> { cycle, cycle + 18000, cycle + 48000, cycle + 78000 }));
    for (const auto& start : s.starts)
    {
        const double l = rms (s.left, start.at, 3000), r = rms (s.right, start.at, 3000);
        ASSERT_GT (l, 1.0e-3) << start.at;
        if (start.at == cycle + 48000)
            EXPECT_LT (r / l, 0.05) << "the locked step sounds hard left";
        else
            EXPECT_NEAR (r / l, 1.0, 0.05) << "step at " << start.at << " keeps the panel's centre";
    }
}

// Panel edits of every kind on the pattern the audio thread is playing; the
// ThreadSanitizer build runs this.
TEST (PanelLife, StepEditsFromThePanelWhileThePatternPlays)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 256);
    ProcessorLink link (p);
    link.setParamAsGesture (pid::seqOn, 1.0f);
    auto ed = openOn (p);
    pressTransport (*ed, TransportKeys::play);

    test::PlayingThread audio (p, 256);
    auto& row = ed->sequencer().getTrigRow();
    for (int round = 0; round < 12; ++round)
    {
        const int k = round % 16;
        clickStep (*ed, k);
        test::press (row, row.slotBounds (k).getCentre());
        for (int j = k + 1; j < 16; ++j)
            test::drag (row, row.slotBounds (k).getCentre(), row.slotBounds (j).getCentre());
        test::release (row, row.slotBounds (15).getCentre(), row.slotBounds (k).getCentre());
        test::wheel (row, row.slotBounds ((k + 3) % 16).getCentre(), 1.0f);
        test::choose (ed->commands().stepMenu ((k + 5) % 16), "Accent");

        test::click (ed->getBandKey ("LOCK"));
        clickStep (*ed, (k + 7) % 16);
        ed->screenArea().showPage (2);
        if (auto* knob = ed->screenArea().getKnob (1))
            knob->getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey));
        test::click (ed->getBandKey ("LOCK"));

        ed->commands().copyTrack();
        test::click (ed->sequencer().getPads(), ed->sequencer().getPads().padBounds ((round + 1) % 8).getCentre().toFloat());
        ed->commands().pasteTrack();
        ed->commands().undoLast();
        if (round % 3 == 0)
            ed->commands().clearTrack();

        test::click (ed->getBandKey ("PTN"));
        clickStep (*ed, round % 4);
        test::click (ed->getBandKey ("MUTE"));
        clickStep (*ed, 2 * (round % 8));
        test::click (ed->getBandKey ("MUTE"));
        ed->pollProcessor();
    }
    audio.stop();
    EXPECT_GT (audio.blocks(), 0);
}

//==============================================================================
// The lower half of the panel in each view of the trig row, in panel coordinates.
struct LowerHalfShot : ::testing::Test
{
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 256);
        ed = openOn (processor);
        ed->setZoom (100, false);
    }

    // The point (dx, dy) from the top left of slot k's body, on the panel.
    juce::Point<float> inSlot (int k, float dx, float dy)
    {
        const auto body = ed->sequencer().getTrigRow().slotBounds (k);
        return { (float) layout::trigRow.getX() + body.getX() + dx, (float) layout::trigRow.getY() + body.getY() + dy };
    }
    juce::Colour pixel (const test::PanelShot& shot, juce::Point<float> at) { return shot.at (at.x, at.y); }

    // Pixels near a colour in a strip over the left edge of slot k's body, where its
    // outlines and rings run (they are anti-aliased, so a strip rather than one pixel).
    int onLeftEdge (const test::PanelShot& shot, int k, juce::Colour c)
    {
        const auto body = ed->sequencer().getTrigRow().slotBounds (k) + layout::trigRow.getPosition().toFloat();
        const auto strip = juce::Rectangle<float> (body.getX() - 3.0f, body.getCentreY() - body.getHeight() / 4, 6.0f,
                                                   body.getHeight() / 2);
        return test::countNear (shot, strip.toNearestInt(), c, 40);
    }

    void runFor (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
            processor.processBlock (buffer, midi);
    }

    TaviProcessor processor;
    ProcessorLink link { processor };
    std::unique_ptr<TaviEditor> ed;
};

TEST_F (LowerHalfShot, StepsShowAccentsLocksAndThePlayhead)
{
    link.editSequence ([] (SeqData& seq) {
        auto& t = seq.tracks[0];
        t.steps[0].trig = t.steps[4].trig = t.steps[6].trig = 1;
        t.steps[4].accent = 1;
        t.steps[6].setLock (pid::fACutoff, 500.0f);
        t.steps[9].lockTrig = 1;
        t.steps[9].setLock (pid::pan, -50.0f);
    });
    link.setParamAsGesture (pid::seqOn, 1.0f);
    link.setInternalPlay (true);
    runFor (2 * 6000 / 256 + 2); // the playhead on step 3
    ed->pollProcessor();
    const auto shot = test::shoot (*ed, 1.0f, "lower-half-steps");

    const int rows = (int) ed->sequencer().getTrigRow().slotBounds (0).getHeight() / 2;
    EXPECT_TRUE (test::colourNear (pixel (shot, inSlot (0, 6.0f, 6.0f)), pc::accentSoft, 6)); // a trig
    EXPECT_TRUE (test::colourNear (pixel (shot, inSlot (4, 6.0f, 6.0f)), pc::accent, 6));     // accented
    EXPECT_TRUE (test::colourNear (pixel (shot, inSlot (1, 6.0f, 6.0f)), pc::trigBg, 6));     // empty
    EXPECT_GE (onLeftEdge (shot, 6, pc::purple), rows);                                       // its locks
    EXPECT_GE (onLeftEdge (shot, 9, pc::purple), rows);                                       // a lock trig
    EXPECT_EQ (onLeftEdge (shot, 0, pc::purple), 0);
    EXPECT_GE (onLeftEdge (shot, 2, pc::green), rows); // the playhead
    EXPECT_EQ (onLeftEdge (shot, 1, pc::green), 0);
}

TEST_F (LowerHalfShot, PatternsShowTheCurrentAndTheQueuedOne)
{
    link.setParamAsGesture (pid::seqOn, 1.0f);
    link.setInternalPlay (true);
    runFor (4);
    test::click (ed->getBandKey ("PTN"));
    clickStep (*ed, 5); // queued while A01 plays
    ed->pollProcessor();
    const auto shot = test::shoot (*ed, 1.0f, "lower-half-patterns");

    const int rows = (int) ed->sequencer().getTrigRow().slotBounds (0).getHeight() / 2;
    EXPECT_TRUE (test::colourNear (pixel (shot, inSlot (0, 6.0f, 6.0f)), pc::accentSoft, 6)); // current
    EXPECT_GE (onLeftEdge (shot, 0, pc::accent), rows);
    EXPECT_GE (onLeftEdge (shot, 5, pc::green), rows); // queued
    EXPECT_EQ (onLeftEdge (shot, 4, pc::green), 0);
    EXPECT_TRUE (test::colourNear (pixel (shot, inSlot (3, 6.0f, 6.0f)), pc::trigBg, 6)); // empty
    const auto body = ed->sequencer().getTrigRow().slotBounds (5).toNearestInt() + layout::trigRow.getPosition();
    EXPECT_GT (test::countNear (shot, body.withTrimmedTop (body.getHeight() / 2), pc::green), 12); // "NEXT"
}

TEST_F (LowerHalfShot, MutesShowTheSilencedTracks)
{
    test::click (ed->getBandKey ("MUTE"));
    clickStep (*ed, 4); // track 3
    ed->pollProcessor();
    const auto shot = test::shoot (*ed, 1.0f, "lower-half-mutes");

    const int rows = (int) ed->sequencer().getTrigRow().slotBounds (0).getHeight() / 2;
    EXPECT_GE (onLeftEdge (shot, 4, pc::accent), rows); // track 3's switch covers slots 5 and 6
    EXPECT_EQ (onLeftEdge (shot, 2, pc::accent), 0);
    const auto both = ed->sequencer().getTrigRow().slotBounds (4).getUnion (ed->sequencer().getTrigRow().slotBounds (5)).toNearestInt()
                    + layout::trigRow.getPosition();
    EXPECT_GT (test::countNear (shot, both, pc::accent), 40); // outline and "MUTE"
}
