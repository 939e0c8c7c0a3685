#pragma once

// Auditioning factory presets: a preset is loaded through the processor's own preset
// manager, exactly as the browser loads it, and played the way a listener would try
// it: its pattern for eight bars with the host transport running, or, without one,
// a short phrase of notes suited to its category. Message thread only.

#include "OfflineRender.h"
#include "persistence/PresetFormat.h"

class TaviProcessor;

namespace tavi::render
{

// The factory entries in bank order, as the preset manager lists them.
struct FactoryEntry
{
    int index = -1;     // entry index in the preset manager
    int bankIndex = -1; // position in the bank's "presets" array
    juce::String name, category;
};
std::vector<FactoryEntry> factoryEntries (TaviProcessor& processor);

// A factory entry by its number in the bank (1-based, as shown) or its exact name; -1 when none.
int findFactoryEntry (TaviProcessor& processor, const juce::String& numberOrName);

// Loads a factory entry at once (no morph); false when the index is not a factory entry.
bool loadFactoryPreset (TaviProcessor& processor, int entryIndex);

// Whether the loaded preset's track has at least one note trig within its length.
bool trackHasTrigs (TaviProcessor& processor, int track);

// The live pattern plays only this track (-1: all tracks).
void soloTrack (TaviProcessor& processor, int track);

struct Audition
{
    Settings settings;
    juce::MidiMessageSequence notes; // empty when the pattern plays
};

// How a preset of this category is heard: with a pattern, eight bars at the
// category's tempo; otherwise a phrase in the register the category is made for.
Audition auditionFor (const juce::String& category, bool playsPattern);

} // namespace tavi::render
