// Typing a value and the parameter menu as a musician uses them: the forms people type
// ("1k", "250ms", "-6dB", "C#3", a choice by name) land on the value, text that names
// none is refused with what is accepted; the menu learns a controller end to end
// through the processor, clears it, and removes a lock on the held step.

#include <gtest/gtest.h>

#include "MessagePump.h"
#include "PanelDrive.h"
#include "PanelMouse.h"
#include "core/PluginProcessor.h"
#include "editor/Pages.h"
#include "editor/ProcessorLink.h"
#include "editor/TaviEditor.h"
#include "ui/TypedValue.h"

using namespace tavi;
using tavi::panel::pages;

namespace
{
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
        out.add (it.getItem().text);
    return out;
}

struct ValueEditingTest : ::testing::Test
{
    void SetUp() override
    {
        mapDir.createDirectory();
        processor.midiMap.useFile (mapFile());
        ed.reset (dynamic_cast<TaviEditor*> (processor.createEditor()));
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        ed.reset();
        mapDir.deleteRecursively();
    }

    juce::File mapFile() const { return mapDir.getChildFile ("midi-map.xml"); }

    // A cell dragged on the real screen: pressed, moved through the given heights above
    // the press (screen pixels, up is positive), released.
    void dragCell (int c, std::initializer_list<float> heights, bool shift = false)
    {
        auto& screen = ed->screenArea().getScreen();
        const auto at = screen.getCellRect (c).getCentre().toFloat();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
        test::press (screen, at, mods);
        auto last = at;
        for (float h : heights)
        {
            last = at.translated (0.0f, -h);
            test::drag (screen, at, last, mods);
        }
        test::release (screen, last, at, mods);
    }

    void show (const char* page, const char* subpage)
    {
        for (size_t p = 0; p < pages().size(); ++p)
            if (juce::String (page) == pages()[p].name)
            {
                ed->screenArea().showPage ((int) p);
                for (size_t s = 0; s < pages()[p].subpages.size(); ++s)
                    if (juce::String (subpage) == pages()[p].subpages[s].name)
                        ed->screenArea().showSub ((int) s);
            }
    }
    float raw (int index) { return link.paramValue (index); }

    void controller (int cc, int value)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), 0);
        processor.processBlock (buffer, midi);
        processor.timerCallback();
    }

    juce::File mapDir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kolt-learn-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TaviProcessor processor;
    ProcessorLink link { processor };
    std::unique_ptr<TaviEditor> ed;
};
} // namespace

TEST_F (ValueEditingTest, TypedTextLandsOnTheValueOrIsRefused)
{
    struct Case
    {
        int index;
        const char* text;
        std::optional<float> expected; // in the parameter's own units; none: refused
    };
    const int wave = oscParam (0, oscField::wave);
    const Case cases[] = {
        { pid::fACutoff, "1k", 1000.0f },
        { pid::fACutoff, "1.5 kHz", 1500.0f },
        { pid::fACutoff, "440", 440.0f },
        { pid::envAA, "250ms", 0.25f },
        { pid::volume, "-6dB", -6.0f },
        { pid::osc1KeyLo, "C#3", 61.0f },
        { pid::pan, "L 30", -30.0f },
        { pid::pan, "c", 0.0f },
        { wave, "square", 1.0f },
        { pid::seqOn, "ON", 1.0f },
        { pid::fACutoff, "loud", std::nullopt },
        { pid::fACutoff, "", std::nullopt },
        { wave, "banana", std::nullopt },
        { pid::seqOn, "maybe", std::nullopt },
    };
    for (const auto& c : cases)
    {
        auto* p = link.parameter (c.index);
        ASSERT_NE (p, nullptr);
        const auto v = typedValue (*p, c.text);
        ASSERT_EQ (v.has_value(), c.expected.has_value()) << paramId (c.index) << " \"" << c.text << "\"";
        if (v.has_value())
        {
            EXPECT_NEAR (p->convertFrom0to1 (*v), *c.expected, std::abs (*c.expected) * 0.01f + 0.01f) << c.text;
        }
    }
}

TEST_F (ValueEditingTest, RefusedTextKeepsTheValueAndSaysWhatIsAccepted)
{
    ed->screenArea().showPage (2); // SHAPE / FILTER A: the cutoff under cell 2
    auto* knob = ed->screenArea().getKnob (1);
    ASSERT_NE (knob, nullptr);
    const float before = raw (pid::fACutoff);

    knob->openInlineEditor();
    ASSERT_TRUE (knob->isTyping());
    knob->getInlineEditor()->setText ("loud", false);
    knob->getInlineEditor()->onReturnKey();
    EXPECT_TRUE (knob->isTyping()); // still open for another try
    EXPECT_FLOAT_EQ (raw (pid::fACutoff), before);
    EXPECT_TRUE (ed->getHint().contains ("takes")) << ed->getHint();
    EXPECT_TRUE (ed->getHint().contains ("Hz")) << ed->getHint();

    knob->getInlineEditor()->setText ("2k", false);
    knob->getInlineEditor()->onReturnKey();
    EXPECT_NEAR (raw (pid::fACutoff), 2000.0f, 20.0f);

    // The screen's typed-value dialog: Set with the text in its field.
    ed->screenArea().typeIntoCell (1);
    auto* window = ed->screenArea().getTypingWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getTextEditor ("v"), nullptr);
    window->getTextEditor ("v")->setText ("500 Hz", false);
    window->exitModalState (1);
    test::pumpMessages (50);
    EXPECT_EQ (ed->screenArea().getTypingWindow(), nullptr);
    EXPECT_NEAR (raw (pid::fACutoff), 500.0f, 5.0f);
    ed->screenArea().typeIntoCell (1);
    ed->screenArea().getTypingWindow()->getTextEditor ("v")->setText ("1", false);
    ed->screenArea().getTypingWindow()->exitModalState (0); // Cancel
    test::pumpMessages (50);
    EXPECT_NEAR (raw (pid::fACutoff), 500.0f, 5.0f);
}

TEST_F (ValueEditingTest, TheMenuLearnsAControllerEndToEndAndClearsIt)
{
    const int index = pid::fACutoff;
    EXPECT_EQ (itemsOf (ed->screenArea().paramMenu (index)), juce::StringArray ("MIDI learn"));

    EXPECT_TRUE (test::choose (ed->screenArea().paramMenu (index), "MIDI learn"));
    EXPECT_EQ (link.display().learning, index);
    ed->pollProcessor();
    EXPECT_EQ (itemsOf (ed->screenArea().paramMenu (index)), juce::StringArray ("Stop MIDI learn"));

    controller (21, 0); // the first controller moved binds
    controller (21, 127);
    EXPECT_EQ (link.controllerOf (index), 21);
    EXPECT_FLOAT_EQ (link.parameter (index)->getValue(), 1.0f);
    ed->pollProcessor();
    EXPECT_EQ (itemsOf (ed->screenArea().paramMenu (index)), juce::StringArray ("MIDI learn", "Clear MIDI CC 21"));
    EXPECT_EQ (MidiMap (mapFile()).controllerOf (index), 21); // a new instance reads it back

    EXPECT_TRUE (test::choose (ed->screenArea().paramMenu (index), "Clear MIDI CC"));
    EXPECT_EQ (link.controllerOf (index), -1);
    EXPECT_EQ (MidiMap (mapFile()).controllerOf (index), -1);

    // Learning again and choosing "Stop MIDI learn" leaves nothing waiting.
    EXPECT_TRUE (test::choose (ed->screenArea().paramMenu (index), "MIDI learn"));
    ed->pollProcessor();
    EXPECT_TRUE (test::choose (ed->screenArea().paramMenu (index), "Stop MIDI learn"));
    EXPECT_EQ (link.display().learning, -1);
}

TEST_F (ValueEditingTest, TheMenuRemovesALockOnTheHeldStep)
{
    test::click (ed->getBandKey ("LOCK"));
    auto& row = ed->sequencer().getTrigRow();
    test::click (row, row.slotBounds (2).getCentre());
    ed->screenArea().showPage (2);
    ed->screenArea().getKnob (1)->getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    ed->pollProcessor();
    ASSERT_EQ (link.step (0, 2).lockCount, 1);
    EXPECT_TRUE (itemsOf (ed->screenArea().paramMenu (pid::fACutoff)).contains ("Remove the lock on this step"));
    EXPECT_FALSE (itemsOf (ed->screenArea().paramMenu (pid::fARes)).contains ("Remove the lock on this step"));
    EXPECT_TRUE (test::choose (ed->screenArea().paramMenu (pid::fACutoff), "Remove the lock on this step"));
    EXPECT_EQ (link.step (0, 2).lockCount, 0);
}

TEST_F (ValueEditingTest, ScreenDragsWheelsAndDoubleClicksFollowTheDragRule)
{
    // Eight waves: a choice per 18 pixels however the movement is split, and after a
    // reversal the leftover fraction is used up first.
    show ("SOUND", "OSC 1");
    const int wave = oscParam (0, oscField::wave);
    const float saw = raw (wave);
    dragCell (1, { 5.0f, 12.0f, 17.0f });
    EXPECT_EQ (raw (wave), saw);
    dragCell (1, { 10.0f, 20.0f, 15.0f }); // one step up, then back 5 pixels: no step yet
    EXPECT_EQ (raw (wave), saw + 1.0f);
    dragCell (1, { -25.0f }); // 25 more down: one step back
    EXPECT_EQ (raw (wave), saw);

    // A wheel notch moves exactly one step, whatever fraction a drag left.
    dragCell (1, { 9.0f }); // half a step
    EXPECT_EQ (raw (wave), saw);
    auto& screen = ed->screenArea().getScreen();
    test::wheel (screen, screen.getCellRect (1).getCentre().toFloat(), 1.0f);
    EXPECT_EQ (raw (wave), saw + 1.0f);

    // A continuous cell: shift needs 32 times the movement for the same change.
    show ("SHAPE", "FILTER A");
    auto* cutoff = link.parameter (pid::fACutoff);
    cutoff->setValueNotifyingHost (0.5f);
    dragCell (1, { 10.0f });
    const float plain = cutoff->getValue() - 0.5f;
    cutoff->setValueNotifyingHost (0.5f);
    dragCell (1, { 10.0f }, true);
    const float fine = cutoff->getValue() - 0.5f;
    EXPECT_NEAR (plain, 0.03f, 1.0e-4f);
    EXPECT_NEAR (plain / fine, 32.0f, 0.1f);

    // A double click on a parameter cell gives its default; on an empty cell nothing.
    screen.onDoubleClick (1);
    EXPECT_FLOAT_EQ (cutoff->getValue(), cutoff->getDefaultValue());
    show ("SOUND", "NOISE");
    std::vector<float> before;
    for (int i = 0; i < kNumParams; ++i)
        before.push_back (raw (i));
    for (int c = 3; c < 8; ++c)
        screen.onDoubleClick (c);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (raw (i), before[(size_t) i]) << paramId (i);
}

TEST_F (ValueEditingTest, AControllerLearnedAgainMovesToItsNewParameter)
{
    for (int index : { pid::fACutoff, pid::fARes })
    {
        EXPECT_TRUE (test::choose (ed->screenArea().paramMenu (index), "MIDI learn"));
        controller (21, 64);
    }
    ed->pollProcessor();
    EXPECT_EQ (link.controllerOf (pid::fARes), 21);
    EXPECT_EQ (link.controllerOf (pid::fACutoff), -1);
    EXPECT_EQ (itemsOf (ed->screenArea().paramMenu (pid::fARes)), juce::StringArray ("MIDI learn", "Clear MIDI CC 21"));
    EXPECT_EQ (itemsOf (ed->screenArea().paramMenu (pid::fACutoff)), juce::StringArray ("MIDI learn"));

    const float cutoff = link.parameter (pid::fACutoff)->getValue();
    controller (21, 127);
    EXPECT_FLOAT_EQ (link.parameter (pid::fARes)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (link.parameter (pid::fACutoff)->getValue(), cutoff);
}
