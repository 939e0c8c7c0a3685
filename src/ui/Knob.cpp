/*
 * Implements a rotary control bound to one host parameter. KnobSlider takes over the mouse and
 * arrow keys of juce::Slider and passes double clicks, Alt-clicks, context clicks and pointer
 * arrival out through its callbacks. Knob owns that slider, attaches it to the parameter and
 * paints the label, the value text and the lock badge below and on the dial. It also runs a typing
 * field: openInlineEditor creates it, and closeInlineEditor parses the text, sets the value inside
 * one gesture and deletes the field asynchronously, with the closing flag keeping re-entrant calls
 * out.
 */
#include "ui/Knob.h"
#include "ui/TypedValue.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi
{
void KnobSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    if (onEnter)
        onEnter();
}

void KnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The slider's own double click (reset) stays out of it.
    if (onDoubleClick)
        onDoubleClick (e);
}

void KnobSlider::mouseDown (const juce::MouseEvent& e)
{
    // Recording the flag lets mouseDrag and mouseUp ignore the rest of a menu or Alt click.
    // Returning before the base mouseDown keeps such a click from moving the value.
    contextClick = e.mods.isPopupMenu() || e.mods.isAltDown();
    if (e.mods.isPopupMenu())
    {
        if (onMenu)
            onMenu();
        return;
    }
    if (e.mods.isAltDown())
    {
        if (onAltClick)
            onAltClick();
        return;
    }
    // The drag starts from the current value's proportion, so the dial moves relative to where it
    // was instead of jumping to the pointer.
    dragPosition = valueToProportionOfLength (getValue());
    lastDragY = e.position.y;
    juce::Slider::mouseDown (e);
}

void KnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (contextClick || ! isEnabled())
        return;
    // With the sensitivity of 220 set by Knob, a full sweep takes 220 pixels, or 880 with Shift.
    // For example, 22 pixels up without Shift adds 0.1 to the proportion.
    const double pixels = (double) getMouseDragSensitivity() * (e.mods.isShiftDown() ? 4.0 : 1.0);
    dragPosition += (double) (lastDragY - e.position.y) / pixels; // up is more
    lastDragY = e.position.y;
    setValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, dragPosition)), juce::sendNotificationSync);
}

void KnobSlider::mouseUp (const juce::MouseEvent& e)
{
    // The base mouseUp is skipped for a menu or Alt click because the base mouseDown never ran for
    // it. The flag is cleared for the next click.
    if (contextClick)
    {
        contextClick = false;
        return;
    }
    juce::Slider::mouseUp (e);
}

double KnobSlider::keyStep() const
{
    const double interval = getInterval();
    // Example: a range of 0..100 with no interval gives a step of 1.0, or 10.0 with Shift.
    return interval > 0.0 ? interval : getRange().getLength() * 0.01;
}

bool KnobSlider::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const int direction = (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)  ? 1
                        : (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) ? -1
                                                                                               : 0;
    // Returning false lets other keys, such as Tab, reach the parent.
    if (direction == 0 || ! isEnabled())
        return false;
    const double steps = key.getModifiers().isShiftDown() ? 10.0 : 1.0;
    // Begin and end a drag around the change, so the host records one gesture.
    ScopedDragNotification gesture (*this);
    setValue (getValue() + direction * steps * keyStep(), juce::sendNotificationSync);
    return true;
}

Knob::Knob (juce::AudioProcessorValueTreeState& tree, const juce::String& id, juce::String text, juce::Colour accent,
            bool bipolar)
    : parameterId (id), label (std::move (text))
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The dial sweeps from 1.25π to 2.75π, which is 270 degrees, and stops at both ends instead of
    // wrapping.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    slider.getProperties().set ("bipolar", bipolar);
    slider.setMouseDragSensitivity (220);
    slider.setWantsKeyboardFocus (true);
    slider.setTitle (label);
    addAndMakeVisible (slider);
    // A double click on the dial goes to Knob's handler, which picks between typing, removing a
    // lock and resetting.
    slider.onDoubleClick = [this] (const juce::MouseEvent& e) { mouseDoubleClick (e); };
    slider.onAltClick = [this] { openInlineEditor(); };
    // A click leaves the keyboard focus where it was: the focus ring is for keyboard users.
    slider.setMouseClickGrabsKeyboardFocus (false);
    // The value text is drawn under the dial, outside the slider: a new value repaints it.
    slider.onValueChange = [this] { repaint (textArea()); };
    slider.onEnter = [this] {
        if (onHover)
            onHover();
    };

    // An unknown id gives nullptr. The slider then stays unbound, has no attachment, and a double
    // click on the dial does nothing.
    parameter = tree.getParameter (parameterId);
    if (auto* param = parameter)
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*param, slider, tree.undoManager);
        slider.setTitle (param->getName (64));
        slider.setDescription (label);
    }
    setTitle (label);
    setFocusContainerType (juce::Component::FocusContainerType::none);
}

void Knob::resized()
{
    const int w = getWidth(), h = getHeight();
    // The bottom 26 pixels are kept for the text, and jmax keeps the height from going below zero.
    // For example, a height of 100 gives a dial 74 pixels tall.
    slider.setBounds (0, 0, w, juce::jmax (h, 26) - 26);
    if (inlineEditor != nullptr)
        inlineEditor->setBounds (editorBounds());
}

juce::Rectangle<int> Knob::editorBounds() const
{
    const int w = getWidth(), h = getHeight();
    // The field is 16 pixels tall along the bottom edge, inset by 4 pixels on each side.
    return { 4, h - juce::jmin (h, 16), juce::jmax (w - 8, 0), juce::jmin (h, 16) };
}

void Knob::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The text area is split into an 11-pixel label line and the value below it. For example, with
    // h = 100 the label fills y 74..85 and the value fills 85..100.
    const int d = juce::jmin (h, 26), lineH = juce::jmin (h, 11);
    const bool learning = learnFlag != nullptr && *learnFlag;
    const bool locked = lockedFlag != nullptr && *lockedFlag;

    g.setFont (type::mono (9.5f, 0.2f));
    g.setColour (learning ? col::koltGreen : col::detailGrey);
    g.drawText (learning ? juce::String ("MIDI LEARN") : label.toUpperCase(), 0, h - d, w, lineH,
                juce::Justification::centred, false);

    g.setFont (type::sans (valueFontSize, 400));
    g.setColour (locked ? col::koltGreen : col::textOnVoid);
    g.drawText (slider.getTextFromValue (slider.getValue()), 0, h - d + lineH, w, d - lineH,
                juce::Justification::centred, false);

    if (locked)
    {
        // The badge sits up and to the right of the dial's centre, at 0.62 of the radius. The -4.5
        // centres the 9-pixel dot, and a 12-pixel faceplate disc behind it leaves a 1.5-pixel ring
        // around it.
        const float r = (float) juce::jmin (w, h - d) * 0.5f;
        const float x = (float) w * 0.5f + 0.62f * r - 4.5f, y = (float) (h - d) * 0.5f - 0.62f * r - 4.5f;
        g.setColour (col::faceplate);
        g.fillEllipse (x - 1.5f, y - 1.5f, 12.0f, 12.0f);
        g.setColour (col::koltGreen);
        g.fillEllipse (x, y, 9.0f, 9.0f);
    }
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
        onHover();
}

juce::Rectangle<int> Knob::textArea() const
{
    const int h = getHeight(), d = juce::jmin (h, 26);
    return { 0, h - d, getWidth(), d };
}

void Knob::mouseDoubleClick (const juce::MouseEvent& event)
{
    // On the text: type a value. On the dial: a held step's lock goes, or the value
    // returns to its default.
    const auto e = event.getEventRelativeTo (this);
    // The event is converted into Knob's coordinates first, because textArea is measured in them.
    if (textArea().contains (e.getPosition()))
        openInlineEditor();
    else if (lockedFlag != nullptr && *lockedFlag && onRemoveLock)
        onRemoveLock();
    else if (parameter != nullptr)
    {
        juce::Slider::ScopedDragNotification gesture (slider);
        // The parameter's default is normalised to 0..1, so it is converted to the slider's real
        // value. The enclosing gesture makes the host record the reset as one change.
        slider.setValue (parameter->convertFrom0to1 (parameter->getDefaultValue()), juce::sendNotificationSync);
    }
}

void Knob::openInlineEditor()
{
    // A second open while the field exists does nothing.
    if (inlineEditor != nullptr)
        return;
    inlineEditor = std::make_unique<juce::TextEditor>();
    auto& ed = *inlineEditor;
    ed.setJustification (juce::Justification::centred);
    ed.setFont (type::sans (12.0f, 400));
    ed.setColour (juce::TextEditor::backgroundColourId, col::surfaceHi);
    ed.setColour (juce::TextEditor::outlineColourId, col::accent::sub);
    ed.setColour (juce::TextEditor::focusedOutlineColourId, col::accent::sub);
    ed.setColour (juce::TextEditor::textColourId, col::textOnVoid);
    ed.setTitle (slider.getTitle());
    ed.setText (slider.getTextFromValue (slider.getValue()), false);
    // Return commits and keeps the field open when the text is refused. Losing focus commits but
    // closes even when the text is refused. Escape closes without changing the value.
    ed.onReturnKey = [this] { closeInlineEditor (true, true); };
    ed.onFocusLost = [this] { closeInlineEditor (true); };
    ed.onEscapeKey = [this] { closeInlineEditor (false); };
    addAndMakeVisible (ed);
    ed.setBounds (editorBounds());
    // All the text is selected and the field takes the focus, so typing replaces the shown value
    // at once.
    ed.selectAll();
    ed.grabKeyboardFocus();
}

void Knob::closeInlineEditor (bool commit, bool stayIfRefused)
{
    // Hiding the field can make it lose focus and call back in here. The closing flag stops that
    // second call from parsing or committing again.
    if (inlineEditor == nullptr || closing)
        return;
    closing = true;
    if (commit && parameter != nullptr)
    {
        // typedValue yields a normalised value, or nothing when the text names no value. onRefused
        // hears about a refusal even when the field then closes.
        const auto value = typedValue (*parameter, inlineEditor->getText());
        if (! value.has_value() && onRefused)
            onRefused (acceptedValues (*parameter, label));
        if (! value.has_value() && stayIfRefused)
        {
            closing = false;
            inlineEditor->selectAll();
            return;
        }
        if (value.has_value())
        {
            juce::Slider::ScopedDragNotification gesture (slider);
            slider.setValue (parameter->convertFrom0to1 (*value), juce::sendNotificationSync);
        }
    }
    // The field is only hidden now and is deleted later, on the message loop.
    inlineEditor->setVisible (false);
    // The editor may be the one calling us: it is deleted after this call returns.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<Knob> (this)] {
        if (auto* k = safe.get())
        {
            k->inlineEditor.reset();
            // closing is cleared only after the field is gone, so focus and key callbacks in the
            // meantime are ignored. Until the reset, openInlineEditor also refuses to open a new
            // field.
            k->closing = false;
            k->repaint();
        }
    });
}
} // namespace tavi
