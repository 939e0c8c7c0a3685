// Recording as a musician does it from the panel: REC walks grid, live and step and
// STOP returns to grid; in step mode each note fills the lit step and the trig row
// follows the cursor across its pages; in live mode a knob turned while the pattern
// runs is written into the steps that play, and MIDI and panel notes land on the
// running pattern while the audio thread plays.

#include <gtest/gtest.h>

#include "../core/SeqPlayer.h"
#include "EditorDrive.h"
#include "PanelMouse.h"
#include "PlayingThread.h"
#include "editor/Pages.h"
#include "editor/ProcessorLink.h"
#include "editor/TaviEditor.h"

using namespace tavi;
using namespace tavi::panel;
using tavi::test::openOn;
using tavi::test::pressTransport;


TEST (PanelRecord, RecWalksTheModesAndStepRecordingFillsTheLitStepAndMovesOn)
{
    TaviProcessor p;
    ProcessorLink link (p);
    link.editSequence ([] (SeqData& seq) { seq.tracks[0].length = 18; });
    auto ed = openOn (p);

    pressTransport (*ed, TransportKeys::rec);
    EXPECT_EQ (link.display().recordMode, RecordMode::live);
    link.panelNoteOn (60); // live with the sequencer stopped: nothing
    link.panelNoteOff (60);
    EXPECT_TRUE (link.step (0, 0).isEmpty());

    pressTransport (*ed, TransportKeys::rec);
    EXPECT_EQ (link.display().recordMode, RecordMode::step);
    EXPECT_EQ (link.display().stepCursor, 0); // no step selected

    // Nineteen notes into the 18-step track: the row follows the cursor onto its
    // second page and back, and the last note joins the first on step 1.
    for (int i = 0; i < 19; ++i)
    {
        link.panelNoteOn (50 + i);
        link.panelNoteOff (50 + i);
        ed->pollProcessor();
        EXPECT_EQ (ed->panel().selectedStep, (i + 1) % 18);
        EXPECT_EQ (ed->panel().trigPage, (i + 1) % 18 / 16) << i;
    }
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ (link.step (0, i).trig, 1) << i;
        EXPECT_EQ (link.step (0, i).notes[0], 50 + i);
        EXPECT_EQ (link.step (0, i).velocity, 107);
    }
    EXPECT_EQ (link.step (0, 0).notes[1], 68);
    EXPECT_TRUE (ed->sequencer().getTrigRow().snapshot().slots[1].selected);
    EXPECT_EQ (ed->sequencer().getTrigRow().snapshot().slots[1].note, 51);

    pressTransport (*ed, TransportKeys::stop);
    EXPECT_EQ (link.display().recordMode, RecordMode::grid);
    link.panelNoteOn (72);
    EXPECT_TRUE (link.step (0, 18).isEmpty());
    EXPECT_EQ (link.step (0, 1).notes[1], -1);
}

TEST (PanelRecord, AKnobTurnedInLiveRecordingIsWrittenIntoTheStepsThatPlay)
{
    test::SeqPlayer s; // 48 kHz, 120 BPM: a sixteenth every 6000 samples
    s.head.playing = false;
    auto ed = openOn (s.processor);
    pressTransport (*ed, TransportKeys::play);
    pressTransport (*ed, TransportKeys::rec);
    ASSERT_EQ (ProcessorLink (s.processor).display().recordMode, RecordMode::live);

    // PAN, on the second subpage of PLAY.
    for (size_t i = 0; i < pages().size(); ++i)
        if (juce::String (pages()[i].name) == "PLAY")
            ed->screenArea().showPage ((int) i);
    ed->screenArea().showSub (1);
    ASSERT_EQ (ed->screenArea().getScreen().cells()[0].label, "PAN");
    const int param = pid::pan;
    auto& slider = ed->screenArea().getKnob (0)->getSlider();

    // Half a step into steps 2, 5 and 6, the knob moves to a new value each time.
    const int steps[] = { 2, 5, 6 };
    for (int k = 0; k < 3; ++k)
    {
        s.play (steps[k] * 6000L + 3000 - s.total);
        ed->pollProcessor();
        slider.setValue (slider.getMinimum() + (k + 1) * 0.2 * (slider.getMaximum() - slider.getMinimum()),
                         juce::sendNotificationSync);
    }

    for (int i = 0; i < 16; ++i)
    {
        const auto& st = s.step (0, i);
        const bool written = i == 2 || i == 5 || i == 6;
        EXPECT_EQ (st.findLock (param) >= 0, written) << i;
        EXPECT_EQ (st.lockTrig, written ? 1 : 0) << i;
    }
    EXPECT_LT (s.step (0, 2).lockValue[0], s.step (0, 6).lockValue[0]);
    EXPECT_FLOAT_EQ (s.step (0, 6).lockValue[0], s.raw (param)); // the sound moved too
}

// MIDI from the audio thread and notes from the panel record into the pattern that
// plays; the ThreadSanitizer build runs this.
TEST (PanelLife, LiveRecordingFromMidiAndThePanelWhileThePatternPlays)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 256);
    ProcessorLink link (p);
    link.setParamAsGesture (pid::seqOn, 1.0f);
    link.setParamAsGesture (pid::seqKeyFollow, 0.0f);
    auto ed = openOn (p);
    pressTransport (*ed, TransportKeys::play);
    pressTransport (*ed, TransportKeys::rec);

    {
        test::PlayingThread audio (p, 256, [] (juce::AudioBuffer<float>&, juce::MidiBuffer& midi, int block) {
            if (block % 7 == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 5, (juce::uint8) 90), block % 200);
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + block % 5), 250);
            }
        });
        for (int round = 0; round < 200; ++round)
        {
            link.panelNoteOn (70 + round % 4);
            link.panelNoteOff (70 + round % 4);
            if (round % 50 == 49)
                pressTransport (*ed, TransportKeys::rec); // through step and grid and back
            ed->pollProcessor();
            juce::Thread::sleep (1);
        }
        while (audio.blocks() < 200)
            juce::Thread::sleep (1);
        audio.stop();
    }

    int midiNotes = 0, panelNotes = 0;
    link.readSequence ([&] (const SeqData& seq) {
        for (const auto& st : seq.tracks[0].steps)
            for (const auto n : st.notes)
                if (st.trig == 1 && n >= 0)
                    ++(n >= 70 ? panelNotes : midiNotes);
    });
    EXPECT_GT (midiNotes, 0);
    EXPECT_GT (panelNotes, 0);
}
