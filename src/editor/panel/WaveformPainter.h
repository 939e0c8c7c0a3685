#pragma once

// The sample waveform in the screen's drawing area on the WAVE subpage: the selected
// zone's play region and loop over the file's peaks, the slice cuts of the last slicing,
// or, without audio, a line of text that says why.
//
// A file can be ten minutes long, so the audio is read once, when it arrives, into a
// min/max summary; the peaks of each pixel column are taken from that summary when the
// width changes, and a paint only fills rectangles worked out before. The editor fills
// the snapshot, hands over the audio when the zone's file changes, and installs paint()
// as the screen's waveform painter. Message thread only.

#include <cstdint>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "sampler/SampleEngine.h"

namespace tavi::panel
{
class WaveformPainter
{
public:
    struct Snapshot
    {
        // The selected zone.
        juce::String path;
        int64_t start = 0, end = -1; // play region; end -1: the end of the file
        LoopMode loopMode = LoopMode::off;
        int64_t loopStart = 0, loopEnd = 0;

        int zoneCount = 0;
        juce::String hint;           // the screen's hint line, shown in place of a missing waveform
        juce::File samplesFolder;    // where the plug-in keeps its samples
        std::vector<int64_t> slices; // start frames of the last slicing, when it cut this file

        bool operator== (const Snapshot&) const = default;
    };

    // The user's application-data folder / KOLT Audio Engineering / TAVI 4000 / Samples.
    static juce::File defaultSamplesFolder();

    // The snapshot for zone zoneIndex of the key map (no zone when the list is empty).
    static Snapshot makeSnapshot (const SampleData& data, int zoneIndex, const juce::String& hint, const juce::File& samplesFolder = defaultSamplesFolder());

    // Each returns whether the drawing changed, so the screen repaints only then.
    bool setSnapshot (const Snapshot&);
    // The decoded file `path` (a sample that failed to load counts as no audio).
    bool setAudio (SampleRef sample, const juce::String& path);
    bool setAudio (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& path);
    // Forgets the audio, so the next needsAudio() asks for it again.
    bool dropAudio();

    // True when the selected zone's file is not the one whose audio is held: the editor
    // then loads it for preview and calls setAudio.
    bool needsAudio() const { return snap.zoneCount > 0 && snap.path != heldPath; }
    const juce::String& audioPath() const noexcept { return heldPath; }
    bool hasAudio() const noexcept { return frames > 0; }
    const Snapshot& snapshot() const noexcept { return snap; }

    void paint (juce::Graphics&, juce::Rectangle<int> area);

    // The texts shown without audio: one line, or two for a missing file.
    juce::StringArray messageLines() const;

    // How often the audio was read and the column peaks derived (tests and benchmarks).
    int audioScans() const noexcept { return scans; }
    int columnBuilds() const noexcept { return builds; }

private:
    void summarise (const float* const* channels, int numChannels, int64_t numFrames);
    void buildColumns (int width);
    void layout (juce::Rectangle<int> area);
    bool showsWaveform() const noexcept;
    float frameX (int64_t frame) const noexcept;

    Snapshot snap;

    // The audio: min and max of each block of blockSize frames over all channels.
    juce::String heldPath;
    const void* heldSource = nullptr; // the decode the summary came from, when shared
    int64_t frames = 0;
    int blockSize = 1;
    std::vector<float> blockMin, blockMax;
    int scans = 0;

    // Per pixel column, for columnsWidth columns.
    int columnsWidth = -1;
    std::vector<float> colMin, colMax;
    int builds = 0;

    // What a paint draws, worked out for laidOut.
    bool dirty = true;
    juce::Rectangle<int> laidOut;
    juce::Rectangle<float> playRegion, loopRegion;
    juce::RectangleList<int> wave, sliceLines; // whole pixels: filled without anti-aliasing
    juce::GlyphArrangement textLines[2];
};
} // namespace tavi::panel
