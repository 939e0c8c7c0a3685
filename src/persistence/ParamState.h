#pragma once

// The parameter part of the host state block: the root element "TAVI4000" with one
// "PARAM" element (id, value) per parameter, values in their own units. Runs on the
// message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavi
{

std::unique_ptr<juce::XmlElement> createStateXml (juce::AudioProcessorValueTreeState& parameters);

// Sets every parameter the element names to its stored value (clamped by the
// parameter). Unknown ids and values that are not numbers are skipped; a root with
// another tag changes nothing. Returns false when the root was not ours.
bool applyStateXml (const juce::XmlElement& root, juce::AudioProcessorValueTreeState& parameters);

} // namespace tavi
