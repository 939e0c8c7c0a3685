/*
 * Tests InlineValue on three fronts: how hover and press are painted, how drags, wheel moves and
 * arrow keys become onChange calls, and how it reads to a screen reader. Wired builds a value
 * whose text reads a level that onChange updates, and it logs each call as a Change so the whole
 * sequence can be compared at once. mouseAt builds synthetic mouse events, so the handlers are
 * called directly with no real pointer.
 */
#include "editor/panel/InlineValue.h"

#include "PanelShot.h"
#include "ui/Palette.h"
#include "ui/Type.h"

#include <gtest/gtest.h>

#include <vector>

using tavi::panel::InlineValue;
using tavi::test::colourNear;
using tavi::test::countNear;
using tavi::test::shoot;
namespace pc = tavi::panel::pc;

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    // The event belongs to c both as event component and as original component, with the same time
    // for the event and the press, one click, and the same position for the press.
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { x, y }, now, 1, false };
}

struct Change
{
    float delta;
    bool fine;
    // Deltas match within 1e-5, so results of float arithmetic such as −0.5 compare equal. PrintTo
    // lets gtest print a mismatching vector readably.
    bool operator== (const Change& o) const { return std::abs (delta - o.delta) < 1.0e-5f && fine == o.fine; }
};

void PrintTo (const Change& c, std::ostream* os) { *os << c.delta << (c.fine ? " fine" : ""); }

// A band value as the editor wires it: the text follows what onChange did.
struct Wired
{
    InlineValue value { "VOL" };
    float level = -6.0f;
    std::vector<Change> changes;
    Wired()
    {
        // The text is computed from level on demand, so it shows whatever onChange last did.
        value.text = [this] { return juce::String (level, 1) + " dB"; };
        value.onChange = [this] (float d, bool fine) { changes.push_back ({ d, fine }); level += d; };
        // Sized to its preferred width for "-60.0 dB", the widest text expected here.
        value.setBounds (0, 0, value.preferredWidth ("-60.0 dB"), 24);
    }
};
} // namespace

TEST (InlineValuePaint, HoverFillsAndPressLightsTheValue)
{
    // Three fields, at rest, hovered and pressed, on black: the hover fill is a faint lift.
    juce::Component band;
    // 330 px fits three fields at x = 6, 114 and 222.
    band.setBounds (0, 0, 330, 30);
    std::array<Wired, 3> fields;
    for (int i = 0; i < 3; ++i)
    {
        fields[(size_t) i].value.setTopLeftPosition (6 + i * 108, 3);
        band.addAndMakeVisible (fields[(size_t) i].value);
    }
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } backdrop;
    backdrop.setBounds (band.getLocalBounds());
    // Inserted at z-order 0, so the backdrop paints behind the fields.
    band.addAndMakeVisible (backdrop, 0);

    auto& hovered = fields[1].value;
    auto& pressed = fields[2].value;
    hovered.mouseEnter (mouseAt (hovered, 5, 5));
    pressed.mouseDown (mouseAt (pressed, 5, 5));
    EXPECT_TRUE (hovered.isHovered());
    EXPECT_TRUE (pressed.isPressed());

    const auto shot = shoot (band, 2.0f, "inline-values");

    auto inField = [] (const InlineValue& v, int x, int y) { return juce::Point<float> ((float) (v.getX() + x), (float) (v.getY() + y)); };
    auto at = [&] (juce::Point<float> p) { return shot.at (p.x, p.y); };
    EXPECT_TRUE (colourNear (at (inField (fields[0].value, 2, 12)), juce::Colours::black));
    // The point at (2, 12), inside the left edge, is black at rest and filled with cellLit when
    // hovered or pressed.
    EXPECT_TRUE (colourNear (at (inField (hovered, 2, 12)), pc::cellLit));
    EXPECT_TRUE (colourNear (at (inField (pressed, 2, 12)), pc::cellLit));

    // The label in dim, the value after it: white at rest, accent while pressed.
    const float labelW = tavi::type::textWidth (tavi::type::mono (10.5f, 0.06f), "VOL");
    // The value text starts after the label width, rounded up, plus 11 px. The label itself starts
    // 5 px in.
    const int valueX = (int) std::ceil (labelW) + 11;
    auto valueArea = [&] (const InlineValue& v) {
        return juce::Rectangle<int> (v.getX() + valueX, v.getY() + 4, v.getWidth() - valueX - 4, 16);
    };
    auto labelArea = [&] (const InlineValue& v) { return juce::Rectangle<int> (v.getX() + 5, v.getY() + 4, (int) labelW, 16); };
    EXPECT_GT (countNear (shot, labelArea (fields[0].value), pc::dim, 20), 3);
    EXPECT_GT (countNear (shot, valueArea (fields[0].value), pc::screenFg), 3);
    EXPECT_EQ (countNear (shot, valueArea (fields[0].value), pc::accent), 0);
    EXPECT_GT (countNear (shot, valueArea (pressed), pc::accent), 3);
    // A tolerance of 20 makes sure no near-white pixel is left in the pressed value: it is drawn
    // in accent only.
    EXPECT_EQ (countNear (shot, valueArea (pressed), pc::screenFg, 20), 0);

    pressed.mouseUp (mouseAt (pressed, 5, 5));
    hovered.mouseExit (mouseAt (hovered, 5, 5));
    EXPECT_FALSE (pressed.isPressed());
    EXPECT_FALSE (hovered.isHovered());
}

TEST (InlineValueGestures, DragWheelAndArrowsGiveUnits)
{
    Wired w;
    auto& v = w.value;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    v.mouseDown (mouseAt (v, 10, 10));
    // Six pixels of movement make one unit.
    v.mouseDrag (mouseAt (v, 10, 4));         // 6 up: one unit
    v.mouseDrag (mouseAt (v, 22, 7));         // 12 right beats 3 down: two units
    // A drag with no movement makes no onChange call, so it has no entry in expected.
    v.mouseDrag (mouseAt (v, 22, 7));         // no movement
    // Fine drags a quarter as far: 12 px would be 2 units, and fine gives −0.5.
    v.mouseDrag (mouseAt (v, 22, 19, shift)); // 12 down, fine: -0.5
    v.mouseUp (mouseAt (v, 22, 19));
    // Each wheel event gives one unit in the direction of its sign whatever its size: 0.1 gives
    // +1, −0.3 with shift gives −1 fine, and a sideways 0.3 gives +1.
    v.mouseWheelMove (mouseAt (v, 10, 10), [] { juce::MouseWheelDetails d {}; d.deltaY = 0.1f; return d; }());
    v.mouseWheelMove (mouseAt (v, 10, 10, shift), [] { juce::MouseWheelDetails d {}; d.deltaY = -0.3f; return d; }());
    v.mouseWheelMove (mouseAt (v, 10, 10), [] { juce::MouseWheelDetails d {}; d.deltaX = 0.3f; return d; }());

    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // With shift the arrow keys step by ten units and are not marked fine, so left gives −10 and
    // up gives +10.
    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    // A key with no meaning here is left for others to handle: keyPressed returns false.
    EXPECT_FALSE (v.keyPressed (juce::KeyPress ('p')));

    // The three drags, three wheel moves and five keys in order; the no-move drag and the 'p' key
    // add nothing.
    const std::vector<Change> expected { { 1.0f, false }, { 2.0f, false }, { -0.5f, true }, { 1.0f, false }, { -1.0f, true }, { 1.0f, false }, { 1.0f, false }, { -1.0f, false }, { -10.0f, false }, { 10.0f, false } };
    EXPECT_EQ (w.changes, expected);
    // The shown text followed each change without waiting for the editor's tick.
    EXPECT_EQ (v.shownText(), juce::String (w.level, 1) + " dB");
    // refresh reports no change, since the text already matches the level.
    EXPECT_FALSE (v.refresh());

    int doubles = 0;
    v.onDoubleClick = [&] { ++doubles; };
    v.mouseDoubleClick (mouseAt (v, 10, 10));
    EXPECT_EQ (doubles, 1);
}

TEST (InlineValueAccess, ReadsAsASliderAndStepsThroughOnChange)
{
    Wired w;
    auto& v = w.value;
    EXPECT_TRUE (v.getWantsKeyboardFocus());
    auto h = v.createAccessibilityHandler();
    EXPECT_EQ (h->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (h->getTitle(), "VOL");
    auto* vi = h->getValueInterface();
    ASSERT_NE (vi, nullptr);
    EXPECT_EQ (vi->getCurrentValueAsString(), "-6.0 dB");
    const auto range = vi->getRange();
    ASSERT_TRUE (range.isValid());
    // Each setValue of one interval up or down becomes a single onChange of ±1 unit: −6 goes to
    // −5, then −6, then −7 dB.
    vi->setValue (juce::jlimit (range.getMinimumValue(), range.getMaximumValue(), vi->getCurrentValue() + range.getInterval()));
    vi->setValue (juce::jlimit (range.getMinimumValue(), range.getMaximumValue(), vi->getCurrentValue() - range.getInterval()));
    vi->setValue (juce::jlimit (range.getMinimumValue(), range.getMaximumValue(), vi->getCurrentValue() - range.getInterval()));
    const std::vector<Change> expected { { 1.0f, false }, { -1.0f, false }, { -1.0f, false } };
    EXPECT_EQ (w.changes, expected);
    EXPECT_EQ (vi->getCurrentValueAsString(), "-7.0 dB");
}
