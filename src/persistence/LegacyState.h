#pragma once

// Older layouts found in saved projects: a single sequence ("seq", five versions)
// and a kit of any width ("kit"). Read and converted, never written.

#include <juce_core/juce_core.h>

#include "sequencer/Pattern.h"

namespace tavi
{

// `data` is the element's whole binary value (version, payload size, payload).
// seqLength / seqScale are the old parameters' values, used by version 1 only.
// False, with `seq` untouched, when the layout is not one we know.
bool convertLegacySequence (const juce::MemoryBlock& data, int seqLength, int seqScale, SeqData& seq);

// Fills `kit` (zeroed first) from a legacy kit; false when it is malformed.
bool readLegacyKit (const juce::MemoryBlock& data, KitImage& kit);

} // namespace tavi
