#pragma once

// The preset field above the screen: the current preset's name (with "  *" once the
// sound differs from it), the arrows that step through the browser's filter, and SAVE,
// shown only while there is something to save. It listens to the preset manager for a
// new current preset and to the parameters for edits; a parameter may move on any
// thread, so that only marks the field, and refresh() on the message thread shows it.
// The window places and lays out the four buttons. Message thread only.

#include <atomic>
#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "persistence/PresetManager.h"

namespace tavi
{
class PresetField : private juce::ChangeListener,
                    private juce::AudioProcessorParameter::Listener
{
public:
    PresetField (PresetManager& manager, juce::AudioProcessor& processor);
    ~PresetField() override;

    juce::TextButton previous { "<" }, name, next { ">" }, save { "SAVE" };

    // Lays the field out from its left edge over `width` pixels (the arrows at both ends).
    void setBounds (int x, int width);
    // Shows a new name or a new edited state, when anything moved since the last call.
    void refresh();
    const juce::String& shownText() const noexcept { return shown; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parameterValueChanged (int, float) override { moved.store (true); }
    void parameterGestureChanged (int, bool) override {}
    void update();

    PresetManager& manager;
    juce::AudioProcessor& processor;
    std::atomic<bool> moved { true };
    juce::String shown;
};
} // namespace tavi
