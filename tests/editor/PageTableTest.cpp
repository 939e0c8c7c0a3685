// The page table as a musician meets it: every page, subpage and cell with its label,
// what it is bound to and what it reads on a new instrument; a knob or a cell moves its
// own value and nothing else; step, track and zone fields clamp where they must.

#include <gtest/gtest.h>

#include <cstring>

#include "PanelMouse.h"
#include "PanelShot.h"
#include "core/PluginProcessor.h"
#include "editor/Pages.h"
#include "editor/PanelZoom.h"
#include "editor/TaviEditor.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::panel;
using tavi::test::countNear;

namespace
{
// One subpage: "LABEL=parameterId" for a parameter cell, "LABEL:text" for a field or an
// action with what it reads on a new instrument (no zones, no selected step), "" for an
// empty cell.
struct Row
{
    // Must match the names in pages() exactly; rows are in the same order as the page and subpage
    // walk.
    const char* page;
    const char* subpage;
    // Exactly eight cells, A to H, in screen order.
    std::array<const char*, 8> cells;
};

// clang-format off
const Row kTable[] = {
    { "SOUND", "OSC 1", { "ON=osc1On", "WAVE=osc1Wave", "OCT=osc1Oct", "DET=osc1Detune", "SHAPE=osc1Shape", "LEVEL=osc1Level", "PAN=osc1Pan", "FM=osc1Fm" } },
    { "SOUND", "OSC 2", { "ON=osc2On", "WAVE=osc2Wave", "OCT=osc2Oct", "DET=osc2Detune", "SHAPE=osc2Shape", "LEVEL=osc2Level", "PAN=osc2Pan", "SYNC=osc2Sync" } },
    { "SOUND", "OSC 3", { "ON=osc3On", "WAVE=osc3Wave", "OCT=osc3Oct", "DET=osc3Detune", "SHAPE=osc3Shape", "LEVEL=osc3Level", "PAN=osc3Pan", "FM=osc3Fm" } },
    { "SOUND", "OSC 4", { "ON=osc4On", "WAVE=osc4Wave", "OCT=osc4Oct", "DET=osc4Detune", "SHAPE=osc4Shape", "LEVEL=osc4Level", "PAN=osc4Pan", "SYNC=osc4Sync" } },
    { "SOUND", "FM 1 - 2", { "FM=osc1Fm", "SRC=osc1FmSrc", "RATIO=osc1Ratio", "", "FM=osc2Fm", "SRC=osc2FmSrc", "RATIO=osc2Ratio", "" } },
    { "SOUND", "FM 3 - 4", { "FM=osc3Fm", "SRC=osc3FmSrc", "RATIO=osc3Ratio", "", "FM=osc4Fm", "SRC=osc4FmSrc", "RATIO=osc4Ratio", "" } },
    { "SOUND", "ZONE 1 - 2", { "LO=osc1KeyLo", "FADE IN=osc1FadeIn", "HI=osc1KeyHi", "FADE OUT=osc1FadeOut", "LO=osc2KeyLo", "FADE IN=osc2FadeIn", "HI=osc2KeyHi", "FADE OUT=osc2FadeOut" } },
    { "SOUND", "ZONE 3 - 4", { "LO=osc3KeyLo", "FADE IN=osc3FadeIn", "HI=osc3KeyHi", "FADE OUT=osc3FadeOut", "LO=osc4KeyLo", "FADE IN=osc4FadeIn", "HI=osc4KeyHi", "FADE OUT=osc4FadeOut" } },
    { "SOUND", "SUB - H1", { "S-ON=subOn", "S-OCT=subOct", "S-WAVE=subWave", "S-LVL=subLevel", "S-PAN=subPan", "H1-ON=h1On", "H1-LVL=h1Level", "RESET=oscReset" } },
    { "SOUND", "NOISE", { "ON=noiseOn", "LEVEL=noiseLevel", "PAN=noisePan", "", "", "", "", "" } },
    { "SAMPLE", "SOURCE", { "ON=sampleOn", "LEVEL=sampleLevel", "PAN=samplePan", "KEY=sampleKeyTrack", "START=sampleStart", "BW=sampleBandwidth", "CLEAN:press", "SOURCES:*" } },
    { "SAMPLE", "WAVE", { "ROOT:--", "LOOP:--", "XFADE:--", "ZONE:none", "SLICES:16", "BASE:C1", "REPLACE ALL:press", "SLICE:press" } },
    { "SAMPLE", "KEY MAP", { "ZONE:none", "LO:--", "HI:--", "ROOT:--", "GAIN:--", "PAN:--", "ADD:press", "REMOVE:--" } },
    { "SAMPLE", "ZONE VEL", { "ZONE:none", "VEL LO:--", "VEL HI:--", "TUNE:--", "", "", "REPLACE:--", "" } },
    { "SHAPE", "FILTER A", { "MODE=fAMode", "CUTOFF=fACutoff", "RES=fARes", "ENV=fAEnv", "KEY=fAKey", "LEVEL=fALevel", "DRIVE=fADrive", "BLEND=blend" } },
    { "SHAPE", "FILTER B", { "MODE=fBMode", "CUTOFF=fBCutoff", "RES=fBRes", "ENV=fBEnv", "KEY=fBKey", "LEVEL=fBLevel", "DRIVE=fBDrive", "ROUTE=blendMode" } },
    { "SHAPE", "ENV FILTER - AMP", { "F-ATK=envFA", "F-DEC=envFD", "F-SUS=envFS", "F-REL=envFR", "A-ATK=envAA", "A-DEC=envAD", "A-SUS=envAS", "A-REL=envAR" } },
    { "SHAPE", "ENV 3", { "ATK=envMA", "DEC=envMD", "SUS=envMS", "REL=envMR", "", "", "", "" } },
    { "MOVE", "LFO 1", { "WAVE=lfo1Wave", "RATE=lfo1Rate", "SYNC=lfo1Sync", "DIV=lfo1Div", "DEPTH=lfo1Depth", "DELAY=lfo1Delay", "DEST=lfo1Dest", "" } },
    { "MOVE", "LFO 2", { "RATE=lfo2Rate", "SYNC=lfo2Sync", "DIV=lfo2Div", "DEPTH=lfo2Depth", "DEST=lfo2Dest", "", "", "" } },
    { "MOVE", "MATRIX 1-2", { "SRC=mod1Src", "DST=mod1Dst", "AMT=mod1Amt", "", "SRC=mod2Src", "DST=mod2Dst", "AMT=mod2Amt", "" } },
    { "MOVE", "MATRIX 3-4", { "SRC=mod3Src", "DST=mod3Dst", "AMT=mod3Amt", "", "SRC=mod4Src", "DST=mod4Dst", "AMT=mod4Amt", "" } },
    { "MOVE", "MATRIX 5-6", { "SRC=mod5Src", "DST=mod5Dst", "AMT=mod5Amt", "", "SRC=mod6Src", "DST=mod6Dst", "AMT=mod6Amt", "" } },
    { "MOVE", "MATRIX 7-8", { "SRC=mod7Src", "DST=mod7Dst", "AMT=mod7Amt", "", "SRC=mod8Src", "DST=mod8Dst", "AMT=mod8Amt", "" } },
    { "MOVE", "MATRIX 9-10", { "SRC=mod9Src", "DST=mod9Dst", "AMT=mod9Amt", "", "SRC=mod10Src", "DST=mod10Dst", "AMT=mod10Amt", "" } },
    { "MOVE", "MATRIX 11-12", { "SRC=mod11Src", "DST=mod11Dst", "AMT=mod11Amt", "", "SRC=mod12Src", "DST=mod12Dst", "AMT=mod12Amt", "" } },
    { "PLAY", "PERFORM", { "VEL-AMP=velAmp", "VEL-FLT=velFilter", "AT-FLT=atFilter", "AT-VIB=atVibrato", "BEND=bendRange", "MORPH=morphTime", "", "" } },
    { "PLAY", "MIX", { "PAN=pan", "SPREAD=spread", "ANALOG=analogue", "CHORUS=chorusMode", "VOLUME=volume", "ACC=accuracy", "", "" } },
    { "PLAY", "SEQUENCER", { "SEQ=seqOn", "SWING=seqSwing", "GATE=seqGate", "KEYS=seqKeyFollow", "LENGTH:16 st", "SCALE:1/16", "TRACK 1:On", "CLEAR:press" } },
    { "PLAY", "STEP", { "STEP:1", "NOTE:--", "VEL:--", "LENGTH:--", "SLIDE:--", "ACCENT:--", "GLIDE=glideTime", "CLEAR:--" } },
    { "PLAY", "STEP COND", { "STEP:1", "CHANCE:100 %", "EVERY:--", "OF:off", "MICRO:0", "", "", "" } },
    { "PLAY", "STEP RETRIG", { "STEP:1", "RATE:*", "HITS:--", "DECAY:--", "", "", "", "" } },
    { "FX", "EQ", { "ON=eqOn", "HPF=eqHpf", "LO-GAIN=eqLowGain", "LO-FREQ=eqLowFreq", "MID-GAIN=eqMidGain", "MID-FREQ=eqMidFreq", "MID-Q=eqMidQ", "DRIVE=eqDrive" } },
    { "FX", "EQ HIGH", { "HI-GAIN=eqHighGain", "HI-FREQ=eqHighFreq", "", "", "", "", "", "" } },
    { "FX", "SPACE 1", { "ON=spaceOn", "ROOM=spacePreset", "DECAY=spaceDecay", "PRE=spacePreDelay", "SIZE=spaceSize", "CHAR=spaceCharacter", "LEVEL=spaceLevel", "EARLY=spaceEarly" } },
    { "FX", "SPACE 2", { "MOD=spaceModDepth", "MOD-RT=spaceModRate", "DETUNE=spaceDetune", "LINK=spaceLink", "LO-CUT=spaceLowCut", "RT-LO=spaceRtLow", "RT-HI=spaceRtHigh", "VNTG=spaceVintage" } },
    { "FX", "DELAY 1", { "MODE=delayMode", "SYNC=delaySync", "DIV1=delayDiv1", "DIV2=delayDiv2", "FB1=delayFeedback1", "FB2=delayFeedback2", "PP=delayPingPong", "MIX=delayMix" } },
    { "FX", "DELAY 2", { "TONE=delayTone", "TIME1=delayTime1", "TIME2=delayTime2", "", "", "", "", "" } },
    { "FX", "FX MIX", { "WET=fxWet", "ROUTE=fxRouting", "SPACE=spaceLevel", "DLY MIX=delayMix", "EARLY=spaceEarly", "SPACE ON=spaceOn", "DLY=delayMode", "" } },
};
// clang-format on

struct PageTableTest : ::testing::Test
{
    void SetUp() override
    {
        settings = ZoomSetting::defaultFile();
        // The zoom settings file is read before the editor opens and written back in TearDown, so
        // the file on disk is put back after the test. If no file existed, nothing is restored.
        hadSettings = settings.loadFileAsData (saved);
        ed.reset (dynamic_cast<TaviEditor*> (processor.createEditor()));
    }
    void TearDown() override
    {
        // The editor goes first; only then is the saved zoom file written back.
        ed.reset();
        if (hadSettings)
            settings.replaceWithData (saved.getData(), saved.getSize());
    }

    // Shows a subpage by its names, as the page key and chip clicks do.
    void show (const juce::String& page, const juce::String& subpage)
    {
        // Finds the page and subpage index by name and clicks the matching page key and chip,
        // since both lists follow the order of pages().
        const auto& table = pages();
        for (int p = 0; p < (int) table.size(); ++p)
            if (page == table[(size_t) p].name)
                for (int s = 0; s < (int) table[(size_t) p].subpages.size(); ++s)
                    if (subpage == table[(size_t) p].subpages[(size_t) s].name)
                    {
                        test::click (*ed->screenArea().getPageKeys()[(size_t) p]);
                        test::click (*ed->screenArea().getChips()[(size_t) s]);
                        return;
                    }
        // FAIL leaves only this helper; the calling test carries on from the subpage shown before.
        FAIL() << "no subpage " << page << " / " << subpage;
    }

    std::array<float, kNumParams> values() const
    {
        std::array<float, kNumParams> v {};
        // Normalised value of every parameter, by index, for comparing before and after.
        for (int i = 0; i < kNumParams; ++i)
            v[(size_t) i] = processor.parameters.getParameter (paramId (i))->getValue();
        return v;
    }

    std::vector<char> sequenceBytes()
    {
        // A byte-for-byte copy of the whole sequence, so any change to any step or track shows up
        // as unequal bytes.
        std::vector<char> bytes (sizeof (SeqData));
        ProcessorLink link (processor);
        link.readSequence ([&] (const SeqData& seq) { std::memcpy (bytes.data(), &seq, sizeof (SeqData)); });
        return bytes;
    }

    // The editor is declared after the processor, so it is destroyed first.
    TaviProcessor processor;
    std::unique_ptr<TaviEditor> ed;
    juce::File settings;
    juce::MemoryBlock saved;
    bool hadSettings = false;
};
} // namespace

TEST_F (PageTableTest, EveryCellIsBoundLabelledAndReadsAsStated)
{
    size_t row = 0;
    const auto& table = pages();
    for (const auto& page : table)
        for (const auto& sub : page.subpages)
        {
            // The walk over pages() and the walk over kTable go in step. This stops if pages() has
            // more subpages than the table, and the check at the end catches the opposite.
            ASSERT_LT (row, std::size (kTable));
            const auto& expected = kTable[row++];
            ASSERT_STREQ (page.name, expected.page);
            ASSERT_STREQ (sub.name, expected.subpage);
            show (expected.page, expected.subpage);
            // One tick pulls current values into the screen cells before they are read.
            ed->pollProcessor();
            for (int c = 0; c < 8; ++c)
            {
                // Cells are named A to H in failure messages.
                SCOPED_TRACE (juce::String (expected.subpage) + " cell " + juce::String::charToString ((juce::juce_wchar) ('A' + c)));
                const juce::String want (expected.cells[(size_t) c]);
                const auto& shown = ed->screenArea().getScreen().cells()[(size_t) c];
                const auto& bind = ed->screenArea().getCellBind (c);
                // An empty cell shows nothing, has no binding (index −1) and no knob.
                if (want.isEmpty())
                {
                    EXPECT_TRUE (shown.empty);
                    EXPECT_EQ (bind.index, -1);
                    EXPECT_EQ (ed->screenArea().getKnob (c), nullptr);
                    continue;
                }
                // A parameter cell: the label before "=", the binding and the knob must name the
                // parameter after it, and the shown text must match the parameter's own text.
                if (want.contains ("="))
                {
                    const auto id = want.fromFirstOccurrenceOf ("=", false, false);
                    EXPECT_EQ (shown.label, want.upToFirstOccurrenceOf ("=", false, false));
                    EXPECT_EQ (bind.index, paramIndex (id));
                    ASSERT_NE (bind.param, nullptr);
                    EXPECT_EQ (shown.valueText, bind.param->getCurrentValueAsText());
                    ASSERT_NE (ed->screenArea().getKnob (c), nullptr);
                    EXPECT_EQ (ed->screenArea().getKnob (c)->getParameterId(), id);
                    // Knobs sit on a grid of 4 columns by 2 rows, each 342 × 84: columns at x =
                    // 36, 378, 720 and 1062, rows at y = 284 and 372. Cell 5, for example, is
                    // column 1 of row 1, so its knob is at (378, 372).
                    EXPECT_EQ (ed->screenArea().getKnob (c)->getBounds(), juce::Rectangle<int> (c % 4 == 0 ? 36 : (c % 4 == 1 ? 378 : (c % 4 == 2 ? 720 : 1062)), c < 4 ? 284 : 372, 342, 84));
                }
                else
                {
                    EXPECT_EQ (shown.label, want.upToFirstOccurrenceOf (":", false, false));
                    // A field or action cell has no parameter but is still active.
                    EXPECT_EQ (bind.param, nullptr);
                    EXPECT_TRUE (bind.active);
                    const auto text = want.fromFirstOccurrenceOf (":", false, false);
                    // A reading of "*" in the table means the text is not checked.
                    if (text != "*")
                    {
                        EXPECT_EQ (shown.valueText, text);
                    }
                    // An action offers a key in the knob's place.
                    EXPECT_EQ (ed->screenArea().getCellKey (c) != nullptr, text == "press");
                    EXPECT_EQ (ed->screenArea().getKnob (c), nullptr);
                }
            }
        }
    EXPECT_EQ (row, std::size (kTable));
}

TEST_F (PageTableTest, AKnobOrACellMovesItsOwnValueAndNothingElse)
{
    // Every parameter cell: a knob's arrow key changes that parameter alone.
    for (const auto& expected : kTable)
    {
        // Cells whose parameter appears on more than one subpage are checked once on each.
        show (expected.page, expected.subpage);
        for (int c = 0; c < 8; ++c)
        {
            auto* knob = ed->screenArea().getKnob (c);
            if (knob == nullptr)
                continue;
            SCOPED_TRACE (juce::String (expected.subpage) + " " + knob->getParameterId());
            const int index = paramIndex (knob->getParameterId());
            auto* param = processor.parameters.getParameter (knob->getParameterId());
            // Starting from the bottom of the range, one arrow key must raise the value.
            param->setValueNotifyingHost (0.0f); // room to move up
            const auto before = values();
            const auto bytes = sequenceBytes();
            knob->getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey));
            const auto after = values();
            for (int i = 0; i < kNumParams; ++i)
                if (i == index)
                    EXPECT_GT (after[(size_t) i], before[(size_t) i]);
                else
                    EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << paramId (i);
            // Moving a knob must leave the sequence data untouched.
            EXPECT_EQ (sequenceBytes(), bytes);
        }
    }

    // A step field: a drag on the cell changes that field of the selected step. NOTE and
    // VEL of an empty step read "--" and take nothing; CHANCE takes the drag and makes
    // the step a trig on the last key played first.
    show ("PLAY", "STEP COND");
    auto& screen = ed->screenArea().getScreen();
    const auto params = values();
    const auto cellCentre = [&] (int c) { return screen.getCellRect (c).getCentre().toFloat(); };
    // Step 0 starts empty and selected, so the CHANCE drag acts on it.
    test::press (screen, cellCentre (1));
    test::drag (screen, cellCentre (1), cellCentre (1).translated (0, 40)); // down 40 px: 40 / 8 = 5
    test::release (screen, cellCentre (1).translated (0, 40), cellCentre (1));
    // Step fields live in the sequence, not in parameters, so no parameter may change.
    EXPECT_EQ (values(), params);
    ProcessorLink link (processor);
    const auto st = link.step (0, 0);
    EXPECT_EQ (st.trig, 1);
    EXPECT_EQ (st.notes[0], link.display().lastNote);
    EXPECT_EQ (st.velocity, 100);
    // The drag took 100 % down by five units to 95, and the empty step became a trig with velocity
    // 100 on the last played note.
    EXPECT_EQ (st.chance, 95);
    EXPECT_EQ (screen.cells()[1].valueText, "95 %");
    auto expected = link.step (0, 1);
    EXPECT_TRUE (expected.isEmpty()); // no other step moved

    // Now VEL shows and moves.
    show ("PLAY", "STEP");
    test::press (screen, cellCentre (2));
    // Up 24 px at 8 px a unit is three units, so VEL goes from 100 to 103.
    test::drag (screen, cellCentre (2), cellCentre (2).translated (0, -24));
    test::release (screen, cellCentre (2).translated (0, -24), cellCentre (2));
    EXPECT_EQ (link.step (0, 0).velocity, 103);
    EXPECT_EQ (screen.cells()[2].valueText, "103");
}

TEST_F (PageTableTest, StepAndTrackFieldsClampAtTheirLimits)
{
    auto moveCell = [&] (int c, float units) {
        // Moves cell c by the given number of units as a gesture would, so the limits can be
        // reached without pointer events.
        ed->screenArea().applyDetents (c, false, units);
    };

    show ("PLAY", "SEQUENCER");
    // LENGTH from 16 st, 500 units up, stops at 128 st.
    moveCell (4, 500.0f);
    EXPECT_EQ (ed->screenArea().getScreen().cells()[4].valueText, "128 st");
    moveCell (5, 8.0f);
    EXPECT_EQ (ed->screenArea().getScreen().cells()[5].valueText, "1/32");
    // The TRACK 1 field moved down reads Off.
    moveCell (6, -8.0f);
    EXPECT_EQ (ed->screenArea().getScreen().cells()[6].valueText, "Off");

    show ("PLAY", "STEP");
    // STEP reads from one, so selectedStep 0 shows "1"; moving down from there stays at 0.
    moveCell (0, -5.0f);
    EXPECT_EQ (ed->panel().selectedStep, 0);
    moveCell (0, 200.0f);
    EXPECT_EQ (ed->panel().selectedStep, 127);
    // Step 127 lies on trig page 7, and the row goes to that page with the selection.
    EXPECT_EQ (ed->panel().trigPage, 7); // the trig row follows the step
    EXPECT_EQ (ed->screenArea().getScreen().cells()[0].valueText, "128");

    show ("PLAY", "STEP COND");
    moveCell (1, -300.0f); // CHANCE stops at 0, and the empty step became a trig
    EXPECT_EQ (ed->screenArea().getScreen().cells()[1].valueText, "0 %");
    // OF going from off to 3 sets EVERY to 1.
    moveCell (3, 3.0f); // OF 3: EVERY becomes 1
    EXPECT_EQ (ed->screenArea().getScreen().cells()[2].valueText, "1");
    moveCell (2, 10.0f); // EVERY stops at OF
    EXPECT_EQ (ed->screenArea().getScreen().cells()[2].valueText, "3");
    moveCell (3, -3.0f); // OF down to 0 clears the condition
    EXPECT_EQ (ed->screenArea().getScreen().cells()[3].valueText, "off");
    EXPECT_EQ (ed->screenArea().getScreen().cells()[2].valueText, "--");
    EXPECT_TRUE (ed->screenArea().getScreen().cells()[2].empty);
    // MICRO stops at −23 when moved down.
    moveCell (4, -99.0f);
    EXPECT_EQ (ed->screenArea().getScreen().cells()[4].valueText, "-23");

    show ("PLAY", "STEP");
    // The edits from here on act on step 127, still selected. VEL stops at 127.
    moveCell (2, 300.0f);
    EXPECT_EQ (ed->screenArea().getScreen().cells()[2].valueText, "127");
    moveCell (3, 500.0f); // LENGTH in tenths: stops at 16
    EXPECT_EQ (ed->screenArea().getScreen().cells()[3].valueText, "16.0 st");

    show ("PLAY", "STEP RETRIG");
    // One unit of RATE from its start sets HITS to 4.
    moveCell (1, 1.0f); // a rate gives four hits
    EXPECT_EQ (ed->screenArea().getScreen().cells()[2].valueText, "4");
    // DECAY stops at −12 dB.
    moveCell (3, -40.0f);
    EXPECT_EQ (ed->screenArea().getScreen().cells()[3].valueText, "-12 dB");

    show ("PLAY", "SEQUENCER");
    // LENGTH moved down stops at 1 st.
    moveCell (4, -500.0f);
    EXPECT_EQ (ed->screenArea().getScreen().cells()[4].valueText, "1 st");
}

TEST_F (PageTableTest, ZoneFieldsKeepTheirOrderAndAnEmptyMapReadsNone)
{
    show ("SAMPLE", "KEY MAP");
    ed->screenArea().applyDetents (1, false, 5.0f); // no zone: nothing to move
    EXPECT_EQ (ed->screenArea().getScreen().cells()[1].valueText, "--");

    ProcessorLink link (processor);
    SampleZone z;
    // Only the zone's fields are edited here; the path names no real file.
    z.path = "/nowhere/kick.wav";
    z.name = "kick";
    z.keyLow = 36;
    z.keyHigh = 40;
    link.editSampleData ([&z] (SampleData& data) { data.zones.push_back (z); });
    ed->pollProcessor();
    // Zone 1 of 1 is selected once the tick has seen the new zone.
    EXPECT_EQ (ed->screenArea().getScreen().cells()[0].valueText, "1/1");
    // LO starts at 36 and 20 units up would be 56, but it stops at HI, 40.
    ed->screenArea().applyDetents (1, false, 20.0f); // LO never passes HI
    EXPECT_EQ (link.sampleData().zones[0].keyLow, 40);
    ed->screenArea().applyDetents (2, false, -20.0f);
    // HI starts at 40 and moved down stops at LO, which is now 40.
    EXPECT_EQ (link.sampleData().zones[0].keyHigh, 40);
    ed->screenArea().applyDetents (5, false, -80.0f);
    // PAN moved far down reads L 100, its left limit.
    EXPECT_EQ (ed->screenArea().getScreen().cells()[5].valueText, "L 100");

    show ("SAMPLE", "ZONE VEL");
    ed->screenArea().applyDetents (1, false, 300.0f); // VEL LO never passes VEL HI
    // VEL LO stops at 127, where VEL HI now stands.
    EXPECT_EQ (link.sampleData().zones[0].velocityLow, 127);
    ed->screenArea().applyDetents (3, false, 5000.0f);
    // TUNE stops at 1200 ct.
    EXPECT_EQ (ed->screenArea().getScreen().cells()[3].valueText, "1200 ct");
}

TEST_F (PageTableTest, AHostChangeShowsOnTheScreenAndItsKnobWithinOneTick)
{
    show ("SHAPE", "FILTER A");
    auto* cutoff = processor.parameters.getParameter ("fACutoff");
    // The change comes from the host side, not the editor, so one pollProcessor must carry it to
    // the screen cell and to the knob.
    cutoff->setValueNotifyingHost (0.2f);
    ed->pollProcessor();
    EXPECT_EQ (ed->screenArea().getScreen().cells()[1].valueText, cutoff->getCurrentValueAsText());
    // The slider's own text for its current value must equal the parameter's text.
    EXPECT_EQ (ed->screenArea().getKnob (1)->getSlider().getTextFromValue (ed->screenArea().getKnob (1)->getSlider().getValue()),
               cutoff->getCurrentValueAsText());

    // A switch that turns a cell off dims it.
    show ("SOUND", "SUB - H1");
    processor.parameters.getParameter ("subOn")->setValueNotifyingHost (0.0f);
    ed->pollProcessor();
    // With subOn off, cell 1 (S-OCT) is marked inactive; it returns to normal when subOn is back
    // on.
    EXPECT_TRUE (ed->screenArea().getScreen().cells()[1].inactive);
    processor.parameters.getParameter ("subOn")->setValueNotifyingHost (1.0f);
    ed->pollProcessor();
    EXPECT_FALSE (ed->screenArea().getScreen().cells()[1].inactive);

    // Other pages keep their subpage.
    show ("MOVE", "MATRIX 5-6");
    show ("FX", "DELAY 2");
    // Page key 3 is MOVE in page order (SOUND, SAMPLE, SHAPE, MOVE); it returns to MATRIX 5-6, the
    // subpage it showed last, not its first subpage.
    test::click (*ed->screenArea().getPageKeys()[3]); // MOVE again: its remembered subpage
    EXPECT_STREQ (ed->screenArea().currentSub().subpage.name, "MATRIX 5-6");
}

namespace
{
juce::File writeTone (const juce::File& file)
{
    // One second of mono audio at 48 kHz: a sine that starts at 0.8 and decays by e^(−3) over the
    // second.
    juce::AudioBuffer<float> tone (1, 48000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.8f * std::exp (-3.0f * (float) i / 48000.0f) * std::sin (0.0575f * (float) i));
    // Removed first, because a FileOutputStream on an existing file would write after its old
    // contents.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}
} // namespace

TEST_F (PageTableTest, EachKindOfSubpageDrawsOnTheScreen)
{
    auto& screen = ed->screenArea().getScreen();
    const auto area = screen.drawingArea();

    // Plain cells: the value text in the screen's ink, the value bar under it.
    show ("SHAPE", "FILTER A");
    ed->pollProcessor();
    auto plain = test::shoot (screen, 1.0f, "screen-plain");
    // Value text and value bar in the top 40 rows of cell B; a tolerance of 30 also counts
    // antialiased pixels.
    EXPECT_GT (countNear (plain, screen.getCellRect (1).withHeight (40), pc::screenFg, 30), 40);

    // Envelopes: both shapes stroked in the ink across their rows.
    show ("SHAPE", "ENV FILTER - AMP");
    ed->pollProcessor();
    auto env = test::shoot (screen, 1.0f, "screen-envelopes");
    // Two bands of 60 rows at y = 24 and y = 92, one for each envelope, each with over 100 ink
    // pixels.
    EXPECT_GT (countNear (env, { 14, 24, 1368, 60 }, pc::screenFg, 60), 100);
    EXPECT_GT (countNear (env, { 14, 92, 1368, 60 }, pc::screenFg, 60), 100);

    // A waveform of a loaded sample fills the drawing area around its middle line.
    ProcessorLink link (processor);
    const auto wav = writeTone (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kolt-panel-tone.wav"));
    SampleZone z;
    z.path = wav.getFullPathName().toStdString();
    z.name = "tone";
    z.keyLow = 36;
    z.keyHigh = 72;
    link.editSampleData ([&z] (SampleData& data) { data.zones.push_back (z); });
    show ("SAMPLE", "WAVE");
    ed->pollProcessor();
    ASSERT_TRUE (ed->samples().waveformPainter().hasAudio());
    auto wave = test::shoot (screen, 1.0f, "screen-waveform");
    const int mid = area.getCentreY();
    // A 4-pixel band around the middle line over the first quarter of the drawing area, where the
    // tone is loudest.
    EXPECT_GT (countNear (wave, { area.getX(), mid - 2, area.getWidth() / 4, 4 }, pc::screenFg, 40), 200);
    EXPECT_EQ (screen.cells()[0].valueText, "C3"); // the zone's root
    EXPECT_EQ (screen.cells()[3].valueText, "1/1");

    // The key map: its keyboard across the top of the drawing area, with the zone below.
    show ("SAMPLE", "KEY MAP");
    ed->pollProcessor();
    auto map = test::shoot (screen, 1.0f, "screen-keymap");
    // The keyboard's light keys fill most of the top 20 rows of the drawing area.
    EXPECT_GT (countNear (map, { area.getX(), area.getY(), area.getWidth(), 20 }, juce::Colour (0xffd8dade), 10), 2000);
    // The zone's 36 and 72 read C1 and C4 in this note naming.
    EXPECT_EQ (screen.cells()[1].valueText, "C1");
    EXPECT_EQ (screen.cells()[2].valueText, "C4");
    wav.deleteFile();
}

namespace
{
// Records every area of the panel asked to repaint (children's requests pass through it).
struct RepaintAreas : juce::CachedComponentImage
{
    explicit RepaintAreas (juce::RectangleList<int>& out) : areas (out) {}
    // Draws nothing; it only records the repaint requests routed to it.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A whole-panel repaint is logged as the full 1440 × 806 area, which no cell or knob
        // bounds contain.
        areas.add ({ 0, 0, 1440, 806 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        areas.add (r);
        // Returning true reports the request as handled.
        return true;
    }
    void releaseResources() override {}
    // Refers to a list owned by the test, so this must be removed before that list goes out of
    // scope.
    juce::RectangleList<int>& areas;
};
} // namespace

TEST_F (PageTableTest, AnIdleTickRepaintsNothingAndAMovingValueOnlyItsCellAndKnob)
{
    show ("SHAPE", "FILTER A");
    ed->pollProcessor();
    juce::RectangleList<int> areas;
    ed->getSurface().setCachedComponentImage (new RepaintAreas (areas));
    // Drops what installing the recorder and the first tick asked for, so only requests from here
    // on count.
    areas.clear();

    for (int i = 0; i < 5; ++i)
        ed->pollProcessor();
    // Five idle ticks with nothing changed must request no repaint at all.
    EXPECT_TRUE (areas.isEmpty()) << areas.getBounds().toString();

    // The first change marks the preset as changed (its field repaints once); after that a
    // value moving every tick repaints its cell and its knob, nothing else.
    auto* cutoff = processor.parameters.getParameter ("fACutoff");
    cutoff->setValueNotifyingHost (0.25f);
    // The first change also repaints the preset-changed field once, and that request is cleared
    // before the checked loop.
    ed->pollProcessor();
    areas.clear();
    for (int i = 0; i < 5; ++i)
    {
        cutoff->setValueNotifyingHost (0.3f + 0.05f * (float) i);
        ed->pollProcessor();
    }
    ASSERT_FALSE (areas.isEmpty());
    // The cell rectangle is in the screen's coordinates and is moved by the screen's position to
    // match the surface's areas.
    const auto cell = ed->screenArea().getScreen().getCellRect (1) + ed->screenArea().getScreen().getPosition();
    const auto knob = ed->screenArea().getKnob (1)->getBounds();
    for (const auto& r : areas)
        EXPECT_TRUE (cell.expanded (2).contains (r) || knob.contains (r)) << r.toString();
    // The component owns its cached image and deletes the recorder here, before the areas list it
    // refers to goes away.
    ed->getSurface().setCachedComponentImage (nullptr);
}
