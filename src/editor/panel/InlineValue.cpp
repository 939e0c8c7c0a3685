/*
 * A labelled band value that shows text and turns drags, wheel notches, arrow keys and
 * screen-reader steps into unit movements passed to onChange. Every movement goes through change,
 * which calls the callback and then refresh. Refresh compares currentText with the shown string
 * and repaints and notifies accessibility only when they differ. Fonts are rebuilt lazily in
 * updateFonts when the label size, value size or tight flag changes, and both paint and
 * preferredWidth call it first.
 */
#include "editor/panel/InlineValue.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
namespace
{
// A drag of 6 pixels is one unit; with shift it takes 24 pixels. A 12-pixel move therefore gives 2
// units plain or 0.5 units fine.
constexpr float kDragPixels = 6.0f; // pixels per unit
constexpr float kFineDragPixels = 24.0f;
// Shift with an arrow key moves ten units in one press, and that movement is passed on as not
// fine.
constexpr float kShiftKeyUnits = 10.0f;
} // namespace

InlineValue::InlineValue (juce::String labelText)
    : label (std::move (labelText)),
      labelFont (type::mono (10.5f, 0.06f)),
      valueFont (type::mono (10.5f, 0.02f))
{
    setTitle (label);
    setWantsKeyboardFocus (true);
    // A click leaves the keyboard with the editor, which listens for its held keys.
    setMouseClickGrabsKeyboardFocus (false);
}

void InlineValue::updateFonts() const
{
    // fontsFor records the sizes and flag the fonts were last built for, so repeated calls cost
    // one comparison. labelWidth is remeasured only when they change.
    const float tightFlag = tight ? 1.0f : 0.0f;
    if (fontsFor[0] == labelSize && fontsFor[1] == valueSize && fontsFor[2] == tightFlag)
        return;
    fontsFor[0] = labelSize;
    fontsFor[1] = valueSize;
    fontsFor[2] = tightFlag;
    labelFont = type::mono (labelSize, 0.06f);
    valueFont = type::mono (valueSize, tight ? 0.02f : 0.06f);
    labelWidth = type::textWidth (labelFont, label);
}

bool InlineValue::refresh()
{
    auto now = currentText();
    // This is set before the comparison, so paint's first-time refresh happens only once, even
    // when the text matches the empty shown string.
    everRefreshed = true;
    if (now == shown)
        return false;
    shown = std::move (now);
    repaint();
    if (auto* h = getAccessibilityHandler())
        h->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    return true;
}

int InlineValue::preferredWidth (const juce::String& valueText) const
{
    updateFonts();
    // Measured at the tight kerning whatever the field uses, so all band values size alike.
    const float valueWidth = type::textWidth (type::mono (valueSize, 0.02f), valueText);
    return (int) std::ceil (labelWidth) + (int) std::ceil (valueWidth) + 22;
}

void InlineValue::paint (juce::Graphics& g)
{
    if (! everRefreshed)
        refresh();
    updateFonts();

    if (hovered || pressed)
    {
        g.setColour (pc::cellLit);
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.0f);
    }
    if (hasKeyboardFocus (false))
    {
        g.setColour (col::accent::sub);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 3.0f, 1.0f);
    }

    const int w = getWidth(), h = getHeight();
    // There are five pixels of padding on each side. The label column is the label's width plus 6
    // but never wider than the inner width. The value takes what is left and is drawn with an
    // ellipsis when it does not fit.
    const int inner = w > 10 ? w - 10 : 0;
    const int labelCol = std::min (inner, (int) std::ceil (labelWidth) + 6);
    g.setFont (labelFont);
    g.setColour (pc::dim);
    g.drawText (label, 5, 0, labelCol, h, juce::Justification::centredLeft, false);
    g.setFont (valueFont);
    g.setColour (pressed ? pc::accent : pc::screenFg);
    g.drawText (shown, labelCol + 5, 0, inner - labelCol, h, juce::Justification::centredLeft, true);
}

void InlineValue::change (float delta, bool fine)
{
    if (onChange)
        onChange (delta, fine);
    refresh();
}

void InlineValue::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    repaint();
}

void InlineValue::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void InlineValue::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    lastPos = e.position;
    repaint();
}

void InlineValue::mouseDrag (const juce::MouseEvent& e)
{
    const float dy = lastPos.y - e.position.y; // up is more
    const float dx = e.position.x - lastPos.x;
    lastPos = e.position;
    // The larger of the two axes wins, so a mostly sideways drag to the right counts like a drag
    // up. On a tie the vertical movement is used.
    const float delta = std::abs (dy) < std::abs (dx) ? dx : dy;
    if (delta == 0.0f)
        return;
    if (e.mods.isShiftDown())
        change (delta / kFineDragPixels, true);
    else
        change (delta / kDragPixels, false);
}

void InlineValue::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void InlineValue::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
    {
        onDoubleClick();
        refresh();
    }
}

void InlineValue::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Shift with the wheel arrives as a sideways movement on a Mac: the fine step.
    const float delta = wheel.deltaY == 0.0f && e.mods.isShiftDown() ? wheel.deltaX : wheel.deltaY;
    if (delta != 0.0f)
        change (delta > 0.0f ? 1.0f : -1.0f, e.mods.isShiftDown());
}

bool InlineValue::keyPressed (const juce::KeyPress& k)
{
    const int code = k.getKeyCode();
    float sign = 0.0f;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        sign = 1.0f;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        sign = -1.0f;
    if (sign == 0.0f)
        return false;
    change (sign * (k.getModifiers().isShiftDown() ? kShiftKeyUnits : 1.0f), false);
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> InlineValue::createAccessibilityHandler()
{
    // A step either way is one unit, as a wheel notch; the position itself is not known
    // here, only the text, so the range is a stand-in around a fixed middle.
    struct Value : juce::AccessibilityValueInterface
    {
        explicit Value (InlineValue& v) : owner (v) {}
        bool isReadOnly() const override { return ! owner.onChange; }
        // The value is always 0 within a range of -1 to 1 with step 1. A reader's increment or
        // decrement therefore arrives as a positive or negative value, which setValue turns into
        // one unit either way.
        double getCurrentValue() const override { return 0.0; }
        juce::String getCurrentValueAsString() const override { return owner.currentText(); }
        void setValue (double newValue) override
        {
            if (newValue > 0.0)
                owner.change (1.0f, false);
            else if (newValue < 0.0)
                owner.change (-1.0f, false);
        }
        void setValueAsString (const juce::String&) override {}
        AccessibleValueRange getRange() const override { return { { -1.0, 1.0 }, 1.0 }; }

        InlineValue& owner;
    };
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}
} // namespace tavi::panel
