#pragma once

// Sounds and whole instruments outside a host project: the factory bank (JSON,
// compiled in), the user preset file (the host state block wrapped in XML) and the
// sound file (one track's sound as parameter values). Message thread only.

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "sequencer/Pattern.h"

namespace tavi
{

inline constexpr const char* kPresetReadError = "That preset could not be read.";

// Preset and sound files larger than this are refused unread.
inline constexpr juce::int64 kMaxPresetFileBytes = 16 * 1024 * 1024;

struct FactoryPreset
{
    juce::String name, category;
    juce::var object; // the whole preset object
};

// The framework's JSON parser recurses once per level of nesting and reads integers
// of any length into 64 bits, overflowing past 18 digits. A bank nests four levels
// deep and holds no such numbers: false for text that does either.
bool isPlainJson (const juce::String& json);

// The presets of a bank in array order; empty when the text is not a bank.
std::vector<FactoryPreset> parseFactoryBank (const juce::String& json);

// A factory "seq" object: the tracks it lists replace the sequence's tracks.
void readFactorySequence (const juce::var& seq, SeqData& out);

// The legal value nearest `value` for a parameter (snapped and clamped).
float snapToParameter (const juce::RangedAudioParameter& param, float value);

// The name as a file name the system accepts and shows: illegal characters dropped,
// no leading dot (the file would be hidden), at most 200 bytes of UTF-8 (names of
// emoji run into the file system's byte limit long before its character limit).
// Empty when nothing usable is left.
juce::String presetFileBase (const juce::String& name);

// presetFileBase followed by ".tavi".
juce::String presetFileName (const juce::String& name);

juce::Result writePresetFile (const juce::File& file, const juce::String& name, const juce::String& category,
                              const juce::MemoryBlock& state);

// The state block inside a user preset file; nothing when the file holds none.
std::optional<juce::MemoryBlock> readPresetState (const juce::File& file);

// One track's sound: the per-track values of `row`, in parameter-index order.
juce::Result writeSoundFile (const juce::File& file, const juce::String& name, const juce::String& category,
                             const float* row);

// A sound read from a factory entry, a sound file or a user preset, over the
// parameters' defaults. False when the entry cannot be read.
bool readSoundFromFactory (const juce::var& preset, float* values);
bool readSoundFromFile (const juce::File& file, float* values);

// What a scan needs of a file: its category and whether it holds one sound.
struct PresetFileInfo
{
    juce::String category;
    bool isSound = false;
};
std::optional<PresetFileInfo> readPresetFileInfo (const juce::File& file);

} // namespace tavi
