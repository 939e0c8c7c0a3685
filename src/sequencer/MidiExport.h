#pragma once

// A pattern written out as a standard MIDI file for a DAW's piano roll. The notes
// come from a private copy of the sequencer played offline over one cycle of the
// longest track, so swing, micro timing, retrig hits, conditions and note lengths are
// exactly what the instrument plays; only chance is taken as always. Runs on any
// thread: it touches nothing but its arguments.

#include <juce_audio_basics/juce_audio_basics.h>

#include "Pattern.h"

namespace tavi
{

constexpr int kMidiTicksPerQuarter = 960;

struct MidiExportSettings
{
    double bpm = 120.0;
    float swing = 0.5f;          // 0.5..0.75, as the sequencer takes it
    float gate = 0.8f;           // 0.05..1
    double sampleRate = 48000.0; // notes start on this rate's samples, as they do in the instrument
};

// True when some unmuted track has a note trig within its played length.
bool hasExportableNotes (const SeqData& seq) noexcept;

// Type 1 at 960 ticks per quarter: a tempo track, then one track per unmuted track
// with trigs, named "Track N" (N from 1), on MIDI channel N. Notes start on the
// first round of every condition. A step that slides holds the note before it over
// its own start, so a DAW's mono synth glides as the instrument does.
juce::MidiFile patternToMidi (const SeqData& seq, const MidiExportSettings& settings);

// Replaces the target whole through replaceFileSafely: a failure (a full disk
// included) leaves the target as it was and no part file behind.
juce::Result writeMidiFile (const juce::MidiFile& midi, const juce::File& target);

} // namespace tavi
