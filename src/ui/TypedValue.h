#pragma once

// What a musician types for a value: the parameter's own text forms ("1k", "1.5 kHz",
// "250ms", "-6dB", "C#3", "off", "L 30"), a choice's name in any case, "on" / "off" for
// a switch. Text that names no value is refused instead of being read as 0.

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavi
{
// The normalised value (0..1) the text names, or nothing.
std::optional<float> typedValue (const juce::RangedAudioParameter& param, const juce::String& text);

// The hint for refused text: "CUTOFF takes 20 Hz to 20.0 kHz" or "WAVE takes Saw, Square, ...".
juce::String acceptedValues (const juce::RangedAudioParameter& param, const juce::String& label);
} // namespace tavi
