#pragma once

// The hand controls under the screen: a dial bound to one parameter, its label and
// value text, a green badge while the held step locks the parameter, "MIDI LEARN"
// while a controller is awaited, and a field for typing a value. Message thread only.

#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavi
{
// A slider whose context click opens the parameter's menu instead of moving it, and
// whose arrow keys move the parameter one step (ten with Shift) as one host gesture.
class KnobSlider : public juce::Slider
{
public:
    std::function<void()> onMenu;
    // The knob decides what a double click on the dial means, and hears the pointer arrive.
    std::function<void (const juce::MouseEvent&)> onDoubleClick;
    std::function<void()> onEnter;
    // Alt-click: the knob opens its typing field, as a screen cell does.
    std::function<void()> onAltClick;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // One arrow-key step: the parameter's own interval, or a hundredth of the range.
    double keyStep() const;

private:
    bool contextClick = false;
    // A drag moves the value by its height, a quarter as far with shift held; the
    // position is kept unclamped so a drag past the end comes back where it left.
    double dragPosition = 0.0;
    float lastDragY = 0.0f;
};

class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::String label,
          juce::Colour accent, bool bipolar);

    std::function<void()> onHover;
    const bool* lockedFlag = nullptr;
    std::function<void()> onRemoveLock;
    // Typed text that names no value: the field stays open and this hears what is accepted.
    std::function<void (const juce::String&)> onRefused;
    const bool* learnFlag = nullptr;
    float valueFontSize = 12.0f;

    KnobSlider& getSlider() noexcept { return slider; }
    const juce::String& getParameterId() const noexcept { return parameterId; }
    const juce::String& getLabel() const noexcept { return label; }
    bool hasAttachment() const noexcept { return attachment != nullptr; }
    bool isTyping() const noexcept { return inlineEditor != nullptr; }
    juce::TextEditor* getInlineEditor() noexcept { return inlineEditor.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Opens the typing field, as a double click on the value text does.
    void openInlineEditor();
    // The label and value text under the dial.
    juce::Rectangle<int> textArea() const;

private:
    // Refused text keeps the field open after Return; losing focus closes it unchanged.
    void closeInlineEditor (bool commit, bool stayIfRefused = false);
    juce::Rectangle<int> editorBounds() const;

    juce::String parameterId;
    juce::String label;
    juce::RangedAudioParameter* parameter = nullptr;
    KnobSlider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<juce::TextEditor> inlineEditor;
    bool closing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Knob)
};
} // namespace tavi
