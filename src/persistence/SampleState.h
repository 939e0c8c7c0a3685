#pragma once

// The sampler's part of the host state block: the "sample" element with the slice
// data and one "zone" element per zone. Message thread only.

#include <juce_core/juce_core.h>

#include "sampler/SampleEngine.h"

namespace tavi
{

void writeSampleElement (juce::XmlElement& sample, const SampleData& data);

// Missing attributes take their defaults; a null element gives an empty key map.
SampleData readSampleElement (const juce::XmlElement* sample);

} // namespace tavi
