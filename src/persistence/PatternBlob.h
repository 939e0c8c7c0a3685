#pragma once

// The pattern slots inside the host state block: a header and one record per
// stored slot (its index, sequence image and kit image, little-endian, exactly as
// the records lie in memory), compressed with zlib at level 9. Message thread only.

#include <array>
#include <memory>

#include <juce_core/juce_core.h>

#include "sequencer/Pattern.h"

namespace tavi
{

constexpr size_t kPatternBlobHeaderBytes = 20;
constexpr size_t kPatternRecordBytes = 4 + sizeof (SeqData) + sizeof (KitImage); // 326244
// The largest blob a real instrument writes; nothing bigger is ever inflated.
constexpr size_t kMaxPatternBlobBytes = kPatternBlobHeaderBytes + kNumPatterns * kPatternRecordBytes;

// The locks guarding the slots, when given, are taken in that order around each
// record's copy, never around the whole blob: a save of 128 full patterns would
// otherwise keep the audio thread waiting for tens of milliseconds.
juce::MemoryBlock encodePatternBlob (const PatternSlots& slots, juce::SpinLock* firstLock = nullptr,
                                     juce::SpinLock* secondLock = nullptr);

// Fills `slots` (all reset first) from a blob; false when the header or size is
// wrong, in which case no slot is restored.
bool decodePatternBlob (const juce::MemoryBlock& blob, PatternSlots& slots);

juce::MemoryBlock compressPatternBlob (const juce::MemoryBlock& blob);

// Inflates at most `raw` bytes when raw is positive, and never more than the
// largest legitimate blob; a stream that does not fit is refused.
bool inflatePatternBlob (const juce::MemoryBlock& compressed, juce::int64 raw, juce::MemoryBlock& blob);

} // namespace tavi
