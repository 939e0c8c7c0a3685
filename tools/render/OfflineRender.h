#pragma once

// Headless rendering: play a list of MIDI events through a processor with a
// simulated host clock, at a chosen rate and block size, and return the audio.
// Used by the command-line renderer, the tests and the benchmarks.

#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace tavi::render
{

// A host transport that advances with the rendered samples.
class SimulatedPlayHead : public juce::AudioPlayHead
{
public:
    bool playing = false;
    double bpm = 120.0;
    double startPpq = 0.0;
    double sampleRate = 48000.0;
    juce::int64 samplePosition = 0;
    bool providePosition = true; // false: a host without transport information

    juce::Optional<PositionInfo> getPosition() const override;
};

struct Settings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    double seconds = 4.0;
    double bpm = 120.0;
    bool playing = false; // the host transport runs
    bool offline = true;  // the host renders offline (bounce)
};

struct Result
{
    juce::AudioBuffer<float> audio;
    double renderSeconds = 0.0; // wall-clock time spent in processBlock
    double audioSeconds = 0.0;

    // Render time over audio time: below 1 is faster than real time.
    double realTimeFactor() const noexcept { return audioSeconds > 0.0 ? renderSeconds / audioSeconds : 0.0; }
};

// Events are given with timestamps in seconds. beforeBlock, when set, runs before
// each block with the block's first sample index (automation, state changes).
Result render (juce::AudioProcessor& processor,
               const Settings& settings,
               const juce::MidiMessageSequence& events,
               const std::function<void (juce::int64 firstSample)>& beforeBlock = {});

// "beat note velocity length" entries separated by ';' or new lines, times in beats
// at the given tempo, velocity 1..127. Returns false with a message on a bad entry.
bool parseNoteList (const juce::String& text, double bpm, juce::MidiMessageSequence& out, juce::String& error);

// Reads a standard MIDI file into a sequence timed in seconds, all tracks merged.
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& out, juce::String& error);

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);

} // namespace tavi::render
