#pragma once

// The panel's one way into the processor. Every panel component holds a snapshot
// and callbacks; the editor wires those callbacks to this object, and this object
// alone reaches the processor, so the lock order and the threading rules live in
// one place:
// - the panel moves parameters only through the gesture calls below (begin, set, end,
//   or all three at once), so a DAW records a knob move as one automation pass; the
//   knobs' own attachments do the same through the parameter tree;
// - the live sequence is read and edited only inside a call that holds seqLock while
//   the given function runs, and the function must be short: the audio thread waits
//   for the same lock;
// - kit rows are copied under kitLock, taken after seqLock where both are needed;
// - the sampler's key map is edited only through editSampleData, which always hands
//   the new zones to the audio thread;
// - display values cross as atomics, gathered into one Display per timer tick.
// Message thread only.

#include <array>
#include <atomic>
#include <functional>
#include <utility>

#include "sequencer/Pattern.h"
#include "sampler/SampleEngine.h"
#include "sequencer/RecordMode.h"

class TaviProcessor;

namespace juce
{
class AudioFormatManager;
class AudioProcessorValueTreeState;
class RangedAudioParameter;
} // namespace juce

namespace tavi
{

class PresetManager;
class MidiMap;

class ProcessorLink
{
public:
    explicit ProcessorLink (TaviProcessor& processor) noexcept;

    // Everything the panel shows that the audio thread moves, read once per tick.
    struct Display
    {
        float meterLevel = -60.0f;
        float peakLeft = 0.0f, peakRight = 0.0f, rmsLeft = 0.0f, rmsRight = 0.0f;
        int activeVoices = 0;
        bool hostPlaying = false;
        double hostBpm = 120.0;
        std::array<int, kNumTracks> playSteps {};
        int armedPlayStep = -1;
        int currentPattern = 0, queuedPattern = -1;
        int armedTrack = 0;
        int lockStep = -1;
        bool internalPlay = false, sequencerRunning = false;
        RecordMode recordMode = RecordMode::grid;
        int stepCursor = 0;
        int lastNote = 60;
        int learning = -1; // the parameter waiting for a controller, -1 when none
        int patternLoads = 0; // grows with every load of a state or a preset

        bool operator== (const Display&) const = default;
    };
    Display display() const noexcept;
    // The output peaks of the last block, linear, for the meter's own timer.
    std::pair<float, float> outputPeaks() const noexcept;

    // The tree the knobs attach to; a knob moves its parameter with host gestures.
    juce::AudioProcessorValueTreeState& parameterTree() noexcept;

    // Parameters by index, in raw values (a choice's item, a switch's 0 or 1). The
    // parameter object is for reading its range, steps and texts.
    float paramValue (int index) const noexcept;
    juce::RangedAudioParameter* parameter (int index) const noexcept;
    void beginGesture (int index);
    void setParam (int index, float rawValue);           // between beginGesture and endGesture
    void setNormalised (int index, float value0to1);     // the same, in the host's 0..1
    void endGesture (int index);
    void setParamAsGesture (int index, float rawValue); // all three at once
    void setNormalisedAsGesture (int index, float value0to1);

    // The live sequence, under seqLock while the function runs.
    void readSequence (const std::function<void (const SeqData&)>& read) const;
    void editSequence (const std::function<void (SeqData&)>& edit);
    // As readSequence, but gives up at once when the audio thread holds the lock, for a
    // reader that may skip a tick.
    bool tryReadSequence (const std::function<void (const SeqData&)>& read) const;
    Step step (int track, int index) const; // a copy; index and track clamped

    // Patterns, mutes, tracks and their sounds.
    void selectPattern (int index);
    bool hasPattern (int index) const noexcept;
    // A stored pattern's steps (the live ones for the current pattern), copied under
    // seqLock; false when the slot is empty.
    bool copyPattern (int index, SeqData& out) const;
    // The rate the host plays at, 0 before it has prepared the processor.
    double sampleRate() const noexcept;
    // Running as the Standalone application, with no host around it.
    bool isStandalone() const noexcept;
    void stashLivePattern();
    void toggleMute (int track);
    void armTrack (int track);
    std::array<float, kNumParams> kitRow (int track) const;
    // Puts a row back (the undo of a paste); the panel follows for the armed track.
    void setKitRow (int track, const std::array<float, kNumParams>& values);
    bool pasteSound (int sourceTrack, int targetTrack);

    // Lock mode and the panel's notes.
    void enterLockMode (int step);
    void leaveLockMode();
    void removeLock (int step, int paramIndex);
    void panelNoteOn (int note);
    void panelNoteOff (int note);

    // Transport of the panel.
    void setInternalPlay (bool play) noexcept;
    void setRecordMode (RecordMode mode) noexcept;
    void setStepCursor (int step) noexcept;

    // The sampler's key map and slices. An edit always ends in the zone rebuild that
    // makes the new key map the one notes play from.
    const SampleData& sampleData() const noexcept;
    void editSampleData (const std::function<void (SampleData&)>& edit);
    juce::AudioFormatManager& audioFormats() noexcept;
    // A file's audio for the waveform, through the sampler's cache (decoded on this thread).
    SampleRef loadForPreview (const std::string& path);
    // Decoding off the message thread: decodeSample may run on a worker (it touches no
    // cache and stops between blocks once `cancel` is set); keepDecoded, back on the
    // message thread, caches the result and returns the cached decode.
    SampleRef decodeSample (const std::string& path, const std::atomic<bool>* cancel) const;
    SampleRef cachedSample (const std::string& path) const;
    SampleRef keepDecoded (const std::string& path, SampleRef decoded);

    PresetManager& presets() noexcept;

    // MIDI learn: the next controller moved binds to the parameter.
    void startLearning (int paramIndex) noexcept;
    void stopLearning() noexcept;
    void clearLearned (int paramIndex);
    int controllerOf (int paramIndex) const noexcept;
    // A learn or clear that could not be saved was undone: how many so far, and why.
    int failedMidiMapSaves() const noexcept;
    juce::String midiMapSaveError() const;

private:
    TaviProcessor& processor;
};

} // namespace tavi
