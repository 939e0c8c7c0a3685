#pragma once

// Files in and out, whatever is in their place. Every file the instrument saves (presets, sounds, favourites, the MIDI map, the
// panel's settings, exported MIDI) is replaced through here. The framework's file
// stream takes a short write on a full disk for success and its XML writer then
// renames the cut-off file over the good one. Here every byte is accounted for and
// synced to the disk before the rename, so a save either replaces the file whole or
// leaves the old one as it was and says why. Any thread; touches only its arguments.

#include <optional>

#include <juce_core/juce_core.h>

namespace tavi
{

// Writes to a hidden file beside `target` (named ".<name>.<random>.saving", which no
// reader of ours lists), checks the count, syncs it, then renames it over `target`.
// On failure the hidden file is removed and `target` is untouched; the message names
// the file and the system's reason.
juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

// The document as the framework's writer lays it out (declaration, CRLF line ends).
juce::Result replaceFileSafely (const juce::File& target, const juce::XmlElement& document);

// The whole file, or nothing when it is not a regular file (a FIFO or a device named
// in its place would block the read or never end) or holds more than maxBytes.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);

} // namespace tavi
