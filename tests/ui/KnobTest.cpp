// The knobs under the screen and the output meter: the two dial styles and their arcs,
// the lock badge and learn label, the context click, typing a value, the arrow keys as
// one host gesture, and the meter's segments and fall.

#include <gtest/gtest.h>

#include "PanelMouse.h"
#include "MessagePump.h"
#include "PanelShot.h"
#include "core/PluginProcessor.h"
#include "params/ParamTable.h"
#include "ui/Knob.h"
#include "ui/Palette.h"
#include "ui/PanelMeter.h"
#include "ui/TaviLookAndFeel.h"

using namespace tavi;
using tavi::test::colourNear;

namespace
{
// A bare slider drawn by the look-and-feel on black, so pixel checks on the arc read against a
// dark ground. The knob's own controls are not involved.
struct Dial : juce::Component
{
    Dial (TaviLookAndFeel& lf, int size, double value, bool bipolar, bool enabled = true)
    {
        slider.setLookAndFeel (&lf);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Angles run clockwise from the top. The track runs from 1.25π (225°, lower left) to 2.75π
        // (135°, lower right), so the top, 2π, is where the value 0.5 sits.
        slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, panel::pc::accent);
        // Whether the dial is bipolar is carried on the slider's properties. The cases below show
        // that a bipolar dial's arc starts from the middle rather than from 0.
        slider.getProperties().set ("bipolar", bipolar);
        slider.setEnabled (enabled);
        addAndMakeVisible (slider);
        setBounds (0, 0, size, size);
        slider.setBounds (getLocalBounds());
    }
    // Clears the pointer so the slider keeps no reference to the look-and-feel, which the test
    // owns and destroys after the dial.
    ~Dial() override { slider.setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    juce::Slider slider;
};

// The arc's colour at an angle (radians from the top, clockwise) on a dial of a given size.
juce::Colour onArc (const test::PanelShot& shot, int size, float angle)
{
    // On a 50-pixel dial, c = 25 and r = 25 − 2 − 1.5 = 21.5. Because y grows downward, angle 0
    // gives (25, 3.5), straight up, and larger angles move clockwise.
    const float c = (float) size * 0.5f, r = (float) size * 0.5f - 2.0f - 1.5f;
    return shot.at (c + r * std::sin (angle), c - r * std::cos (angle));
}

// Records what a host would hear from a parameter: gesture starts, gesture ends and value changes.
struct HostEar : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0, values = 0;
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};
} // namespace

TEST (KnobLook, SmallAndLargeDialsDrawTheirOwnStyle)
{
    TaviLookAndFeel lf;
    const float start = juce::MathConstants<float>::pi * 1.25f;
    const float mid = juce::MathConstants<float>::pi * 2.0f;

    // A 40-pixel dial (radius 18) has no arc: where a large dial's arc runs, its grey body shows.
    Dial small (lf, 40, 1.0, false);
    auto s = test::shoot (small, 1.0f, "knob-small");
    // The top point lies on a large dial's arc at value 1. On the small dial it must stay dark,
    // with red under 60, so no accent is drawn there.
    EXPECT_LT (onArc (s, 40, mid).getRed(), 60);

    // A 50-pixel dial draws the value arc in the accent from the start up to the value.
    Dial large (lf, 50, 1.0, false);
    auto l = test::shoot (large, 1.0f, "knob-large");
    EXPECT_TRUE (colourNear (onArc (l, 50, mid), panel::pc::accent, 40));

    struct Case
    {
        double value;
        bool bipolar;
        bool arc;
    };
    // At the origin no glow or value arc shows: 0 for a plain dial, the middle for a bipolar one.
    for (auto c : { Case { 0.0, false, false }, Case { 0.5, true, false }, Case { 0.0, true, true } })
    {
        Dial d (lf, 50, c.value, c.bipolar);
        auto shot = test::shoot (d);
        // Between the start and the middle of the track, a quarter of the way round.
        const auto px = onArc (shot, 50, start + 0.35f * (mid - start) - juce::MathConstants<float>::twoPi);
        // A red channel above 120 counts as a lit arc. Only a bipolar dial at 0 lights this point,
        // because its arc runs from the middle down to the start.
        EXPECT_EQ (c.arc, px.getRed() > 120) << "value " << c.value << (c.bipolar ? " bipolar" : "");
    }
}

TEST (KnobLook, ADisabledDialDrawsItsAccentInGrey)
{
    TaviLookAndFeel lf;
    Dial d (lf, 50, 1.0, false, false);
    auto shot = test::shoot (d, 1.0f, "knob-disabled");
    // The angle 2π is the top. That point is inside the arc at value 1, so the disabled dial must
    // show grey there, not the accent.
    EXPECT_TRUE (colourNear (onArc (shot, 50, juce::MathConstants<float>::twoPi), col::detailGrey, 40));
}

TEST (Knob, BindsItsParameterAndIgnoresAnUnknownOne)
{
    TaviProcessor p;
    TaviLookAndFeel lf;
    // An id the processor does not have leaves the knob unbound. Moving its slider afterwards has
    // no parameter behind it.
    Knob unknown (p.parameters, "noSuchParameter", "GHOST", panel::pc::accent, false);
    EXPECT_FALSE (unknown.hasAttachment());
    unknown.getSlider().setValue (0.7);

    Knob cutoff (p.parameters, paramId (pid::fACutoff), "CUTOFF", panel::pc::accent, false);
    ASSERT_TRUE (cutoff.hasAttachment());
    EXPECT_EQ (cutoff.getSlider().getTitle(), juce::String (paramName (pid::fACutoff)));
    auto* param = p.parameters.getParameter (paramId (pid::fACutoff));
    param->setValueNotifyingHost (0.25f);
    // The slider's text and the parameter's text must agree after the host moves the parameter, so
    // the knob shows the value through the parameter.
    EXPECT_EQ (cutoff.getSlider().getTextFromValue (cutoff.getSlider().getValue()), param->getCurrentValueAsText());
}

TEST (Knob, ARightClickAsksForTheMenuAndLeavesTheValue)
{
    TaviProcessor p;
    TaviLookAndFeel lf;
    Knob k (p.parameters, paramId (pid::fARes), "RES", panel::pc::accent, false);
    k.setLookAndFeel (&lf);
    k.setBounds (0, 0, 342, 84);
    int menus = 0;
    k.getSlider().onMenu = [&] { ++menus; };
    auto* param = p.parameters.getParameter (paramId (pid::fARes));
    const float before = param->getValue();

    auto& s = k.getSlider();
    const juce::Point<float> at (171.0f, 20.0f);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // A right-button press, an 80-pixel drag upward and a release must raise the menu exactly
    // once. The value must not change, so a right-button drag never turns the dial.
    test::press (s, at, right);
    test::drag (s, at, at.translated (0.0f, -80.0f), right);
    test::release (s, at.translated (0.0f, -80.0f), at, right);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (param->getValue(), before);
    k.setLookAndFeel (nullptr);
}

TEST (Knob, TypedValuesSetTheParameterAndEscapeLeavesIt)
{
    TaviProcessor p;
    Knob k (p.parameters, paramId (pid::volume), "VOLUME", panel::pc::accent, true);
    k.setBounds (0, 0, 342, 84);
    auto* param = p.parameters.getParameter (paramId (pid::volume));
    HostEar ear;
    param->addListener (&ear);

    // A double click on the value text opens the field with the current text.
    test::doubleClick (k, { 171.0f, 78.0f });
    ASSERT_TRUE (k.isTyping());
    auto* ed = k.getInlineEditor();
    EXPECT_EQ (ed->getText(), param->getCurrentValueAsText());
    ed->setText ("-20", false);
    ed->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    test::pumpMessages (20); // the field reports Return through the message queue
    EXPECT_NEAR (p.parameters.getRawParameterValue ("volume")->load(), -20.0f, 0.05f);
    // The typed value reaches the host as exactly one gesture, wrapped around the change.
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 1);
    EXPECT_FALSE (k.isTyping());

    // After Escape the value stays at −20 and the begin count stays at 1, so a cancelled edit
    // starts no gesture.
    k.openInlineEditor();
    k.getInlineEditor()->setText ("-30", false);
    k.getInlineEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    test::pumpMessages (20);
    EXPECT_NEAR (p.parameters.getRawParameterValue ("volume")->load(), -20.0f, 0.05f);
    EXPECT_EQ (ear.begins, 1);
    EXPECT_FALSE (k.isTyping());
    param->removeListener (&ear);
}

TEST (Knob, ALockShowsGreenAndADoubleClickOnTheDialRemovesIt)
{
    TaviProcessor p;
    TaviLookAndFeel lf;
    Knob k (p.parameters, paramId (pid::fACutoff), "CUTOFF", panel::pc::accent, false);
    k.setLookAndFeel (&lf);
    k.setBounds (0, 0, 342, 84);
    bool locked = true, learning = false;
    k.lockedFlag = &locked;
    k.learnFlag = &learning;
    int removed = 0;
    k.onRemoveLock = [&] { ++removed; };

    auto shot = test::shoot (k, 1.0f, "knob-locked");
    // The badge: r = min(342, 58) / 2 = 29, its green disc centred 0.62 r up and right of the dial's centre.
    const float r = 29.0f, x = 171.0f + 0.62f * r - 4.5f + 4.5f, y = 29.0f - 0.62f * r - 4.5f + 4.5f;
    // The dial's faint track passes over the badge.
    EXPECT_TRUE (colourNear (shot.at (x, y), col::koltGreen, 30));

    // The flags are pointers read when the click happens. Clearing `locked` between the two clicks
    // means the second double click must not call onRemoveLock again.
    test::doubleClick (k.getSlider(), { 171.0f, 29.0f });
    EXPECT_EQ (removed, 1);
    locked = false;
    test::doubleClick (k.getSlider(), { 171.0f, 29.0f });
    EXPECT_EQ (removed, 1);

    learning = true;
    // Only saves the learning picture for a person to look at; nothing is asserted on it.
    test::shoot (k, 1.0f, "knob-learning");
    k.setLookAndFeel (nullptr);
}

TEST (Knob, ArrowKeysMoveOneStepOrTenAsOneGesture)
{
    TaviProcessor p;
    struct Case
    {
        int param;
        bool shift;
        float expectedRawChange; // for stepped parameters; 0 for continuous ones
    };
    for (auto c : { Case { pid::subOct, false, 1.0f }, Case { pid::fAMode, true, 0.0f }, Case { pid::fARes, false, 0.0f },
                    Case { pid::fARes, true, 0.0f } })
    {
        Knob k (p.parameters, paramId (c.param), "K", panel::pc::accent, false);
        auto* param = p.parameters.getParameter (paramId (c.param));
        // Starting at the bottom of the range leaves room for a step up. The min() below still
        // caps the expected change at range.end for ranges shorter than ten steps.
        param->setValueNotifyingHost (0.0f);
        HostEar ear;
        param->addListener (&ear);
        const auto& range = param->getNormalisableRange();
        const float before = range.convertFrom0to1 (param->getValue());
        const auto mods = c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        // One key press must produce exactly one begin and one end, so the host records the step
        // as a single gesture.
        k.getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey, mods, 0));
        const float after = range.convertFrom0to1 (param->getValue());
        EXPECT_EQ (ear.begins, 1);
        EXPECT_EQ (ear.ends, 1);
        // Shift multiplies the knob's key step by ten. For subOct, the expected raw change of 1.0
        // additionally pins the plain step to one whole unit.
        const double step = k.getSlider().keyStep() * (c.shift ? 10.0 : 1.0);
        EXPECT_NEAR (after - before, std::min (step, (double) range.end - before), 1.0e-3) << paramId (c.param);
        if (c.expectedRawChange > 0.0f)
        {
            EXPECT_NEAR (after - before, c.expectedRawChange, 1.0e-4);
        }
        param->removeListener (&ear);
    }
}

TEST (PanelMeter, SegmentsFollowThePeakAndFallByAFixedFactor)
{
    struct Case
    {
        float peak;
        int lit;
    };
    // Each case maps a peak to a number of lit segments: 1.0 lights 14, 0.5 lights 12 and 0.42
    // lights 11. A peak of 0 gives −6, so the count can go below zero.
    for (auto c : { Case { 1.0f, 14 }, Case { 0.5f, 12 }, Case { 0.0f, -6 }, Case { 0.42f, 11 } })
        EXPECT_EQ (panel::PanelMeter::litSegments (c.peak), c.lit) << c.peak;

    float peak = 1.0f;
    panel::PanelMeter meter ([&] { return std::pair<float, float> { 0.2f * peak, peak }; });
    meter.setBounds (0, 0, 118, 30);
    meter.tick();
    EXPECT_FLOAT_EQ (meter.level(), 1.0f);
    auto lit = test::shoot (meter, 1.0f, "meter-full");
    // Segments sit 6 pixels apart from x = 28. Segment 10 (x = 90) must be green and segment 13 (x
    // = 106) the accent.
    EXPECT_TRUE (colourNear (lit.at (28 + 6 * 10 + 2, 15), panel::pc::green));
    EXPECT_TRUE (colourNear (lit.at (28 + 6 * 13 + 2, 15), panel::pc::accent));

    peak = 0.0f;
    meter.tick();
    meter.tick();
    // Two ticks with a zero peak leave 1 × 0.82 × 0.82 = 0.6724, so the level falls by the factor
    // 0.82 on each tick.
    EXPECT_NEAR (meter.level(), 0.82f * 0.82f, 1.0e-6f);
    // Sixty more ticks take the level to 0.82⁶², far below any segment. All 14 segments must then
    // show the colour the test gives for an unlit segment.
    for (int i = 0; i < 60; ++i)
        meter.tick();
    auto quiet = test::shoot (meter, 1.0f, "meter-silent");
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE (colourNear (quiet.at (28 + 6 * i + 2, 15), juce::Colour (0xFF3A332A))) << i;
}
