#pragma once

// TaviProcessor: the object the host creates. It owns the whole instrument and runs
// the audio callback.
//
// Threads. The audio thread runs prepareToPlay and processBlock; the message thread
// runs construction, destruction, the timer, state save and restore, the editor and
// the pattern and track commands. They meet through the parameter tree's raw values
// (read once per block into paramSnapshot), the atomic members below and three spin
// locks:
// - seqLock guards liveSeq. Editors hold it for every read-modify-write; the audio
//   thread holds it around each sequencer run and each step it copies.
// - kitLock guards kit. The audio thread only tries it (a busy lock skips that
//   block's refresh of the armed row, or builds a note from the panel's sound) and
//   waits for it only when it switches patterns. With both, seqLock comes first.
// - panelNoteLock guards panelNotes; the audio thread only tries it.
// The synth, the sequencer, the held keys, the effect overrides and the per-voice
// parameter rows belong to the audio thread. The editor polls the atomics; the
// processor never calls the editor.

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/BlockEvents.h"
#include "params/ParamTable.h"
#include "persistence/MidiMap.h"
#include "params/VoiceParams.h"
#include "fx/EffectsChain.h"
#include "persistence/PresetTarget.h"
#include "sampler/SampleEngine.h"
#include "sequencer/HostClock.h"
#include "sequencer/Pattern.h"
#include "sequencer/RecordMode.h"
#include "sequencer/Sequencer.h"
#include "voice/Synth.h"

namespace tavi
{
class PresetManager;
struct ProcessorTestAccess;
} // namespace tavi

class TaviProcessor : public juce::AudioProcessor,
                      private juce::AudioProcessorValueTreeState::Listener,
                      private juce::Timer,
                      private tavi::PresetTarget
{
public:
    TaviProcessor();
    ~TaviProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 10.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Init"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Kit and track sounds (message thread).
    void armTrack (int track);
    void applyKitToParams() override;
    void storePanelSoundInArmedRow() override;
    // A whole row (208 values) into one track, taking seqLock then kitLock; the panel
    // follows when it is the armed track.
    void setKitRow (int track, const float* values);
    // Copies one track's whole row over another's; false when they are the same track.
    bool pasteSound (int sourceTrack, int targetTrack);

    // Patterns, mutes and transport (message thread).
    void stashLivePattern();
    void selectPattern (int index);
    void toggleMute (int track);

    // Lock mode (message thread): the panel shows a step's sound and every knob
    // turned is written as a lock on that step, while the instrument keeps playing.
    void enterLockMode (int step);
    void leaveLockMode() override;
    void removeLock (int step, int paramIndex);

    // Audition notes from the panel (message thread); they play the armed sound.
    void panelNoteOn (int note, float velocity = 0.85f);
    void panelNoteOff (int note);

    // Live and step recording (audio thread for MIDI, message thread for the panel):
    // writes a played note into the armed track, velocity 0..1. Grid mode, and live
    // mode with the sequencer stopped, record nothing. Takes seqLock for the update.
    void recordNote (int note, float velocity) noexcept;

    // Start of each block (audio thread): settings from the snapshot; switching the
    // sequencer on releases the notes being played live.
    void applySeqParams() noexcept;

    // Message thread: makes the edited key map the one notes play from, decoding
    // any file not yet in the cache.
    void refreshSampleZones();
    // Message thread: a file's audio for the panel's waveform, through the same cache.
    tavi::SampleRef loadSampleForPreview (const std::string& path);
    // Decoding away from the message thread: decodeSample may run on any thread and
    // touches no cache; keepDecodedSample (message thread) caches its result.
    tavi::SampleRef decodeSample (const std::string& path, const std::atomic<bool>* cancel) const;
    tavi::SampleRef cachedSample (const std::string& path) const;
    tavi::SampleRef keepDecodedSample (const std::string& path, tavi::SampleRef decoded);

    // Every 20 ms on the message thread: learned controllers reach the parameters and
    // a pattern switch's new sound reaches the panel.
    void timerCallback() override;

    juce::AudioProcessorValueTreeState parameters;

    // Output meter, for the panel.
    std::atomic<float> meterLevel { -60.0f }; // dB, falls at most 0.5 dB per block
    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f };
    std::atomic<float> rmsLeft { 0.0f }, rmsRight { 0.0f };
    std::atomic<int> activeVoices { 0 };

    // Host transport of the last block.
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostBpm { 120.0 };

    // The live kit: one row of raw values per track; only the per-track indices matter.
    tavi::KitImage kit {};
    juce::SpinLock kitLock;
    std::atomic<int> armedTrack { 0 };
    std::atomic<bool> kitPending { false };

    // Lock mode: while the panel shows a step's locks, the instrument keeps playing
    // the sound saved in lockBackup.
    std::atomic<bool> lockMode { false };
    float lockBackup[tavi::kNumParams] {};
    juce::SpinLock lockBackupLock; // the audio thread only tries it

    // The step each track played last, for the panel.
    std::atomic<int> armedPlayStep { -1 };
    std::array<std::atomic<int>, tavi::kNumTracks> playSteps;

    // Last note played in from MIDI or the panel (written by the audio thread); new
    // trigs take it.
    std::atomic<int> lastNote { 60 };

    // Notes from the panel waiting for the audio thread; velocity below 0 is a note-off.
    juce::SpinLock panelNoteLock;
    std::vector<std::pair<int, float>> panelNotes;

    // Transport of the panel: PLAY runs the sequencer on its own clock.
    std::atomic<bool> internalPlay { false };
    std::atomic<tavi::RecordMode> recordMode { tavi::RecordMode::grid };
    std::atomic<int> stepCursor { 0 };

    // The live pattern and the stored ones.
    juce::SpinLock seqLock;
    tavi::SeqData liveSeq;
    tavi::PatternSlots patternSlots;
    std::atomic<int> currentPattern { 0 };
    std::atomic<int> queuedPattern { -1 };
    std::atomic<bool> sequencerRunning { false }; // the sequencer's state after the last block
    // Counts loads that replace every pattern (a state, a preset): the panel's undo ends there.
    std::atomic<int> patternLoads { 0 };

    // Lock writing from the panel.
    std::atomic<int> lockStep { -1 };
    std::atomic<bool> suppressLockWrites { false }; // read by host automation on the audio thread

    // The preset list, loading and morphing (message thread).
    std::unique_ptr<tavi::PresetManager> presetManager;

    // MIDI learn: controllers bound to parameters, in a file of their own.
    tavi::MidiMap midiMap;

    // The sampler's editable key map and slices (message thread); refreshSampleZones()
    // hands them to the engine notes play from.
    juce::AudioFormatManager formatManager;
    tavi::SampleData sampleData;

private:
    friend struct tavi::ProcessorTestAccess;

    // What the preset manager needs of the instrument beyond the parameters.
    juce::AudioProcessorValueTreeState& presetParameters() override { return parameters; }
    int soundTrack() const override { return heldTrack(); }
    void restoreState (const void* data, int size) override { setStateInformation (data, size); }
    void clearSampler() override;
    void editLiveSequence (const std::function<void (tavi::SeqData&)>& edit) override;
    void editKit (const std::function<void (tavi::KitImage&)>& edit) override;
    void startFromOnePattern() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    int heldTrack() const noexcept;

    void readHostClock();
    void snapshotParameters() noexcept;
    void refreshArmedKitRow (int armedAtSnapshot) noexcept;
    void writeOutput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    int oversamplingFactor() const noexcept;
    void alignSyncedLfos() noexcept;
    void gatherMidi (const juce::MidiBuffer& midi, int numSamples, tavi::BlockEventList& events) noexcept;
    void renderVoices (tavi::BlockEventList& events, float* left, float* right, int numSamples) noexcept;
    void pressKey (int note) noexcept;
    void releaseKey (int note) noexcept;
    void gatherPanelNotes (tavi::BlockEventList& events, int n) noexcept;
    // samplesBeforeEnd: how long before the end of the block just run the note came,
    // so a MIDI note is placed by the position at its own sample.
    void recordNoteAt (int note, float velocity, int samplesBeforeEnd) noexcept;

    void pushRowToParams (const float* row);
    bool swapPattern (int index) noexcept;
    // Puts these slots in place of all stored patterns and makes `current` live: its
    // slot's sequence and kit, or, when it has none, what is live now stored there.
    void replacePatternSlots (tavi::PatternSlots& slots, int current);
    void runSequencer (int numSamples, tavi::BlockEventList& events) noexcept;
    tavi::Step takeStep (const tavi::BlockEvent& e) noexcept;
    void startSequencerNote (const tavi::BlockEvent& e) noexcept;
    void applyLockTrig (const tavi::BlockEvent& e) noexcept;
    void takeEffectLocks (const tavi::Step& step, int track) noexcept;
    void resolveEffectParams() noexcept;
    void runEffects (float* left, float* right, int numSamples) noexcept;

    float sanitisedValue (int index, float value) const;
    void sanitiseRestoredValues (tavi::SeqData& seq) const;
    void sanitiseRestoredValues (tavi::PatternSlot& slot) const;

    // What a recorded note needs of the last block: the armed track, key-follow's
    // transpose and the armed track's position in steps at the block's end.
    std::atomic<int> recordTrack { 0 };
    std::atomic<int> recordTranspose { 0 };
    std::atomic<double> recordPosition { 0.0 };

    // Everything below belongs to the audio thread (prepareToPlay and processBlock).

    // The sixteen voices and the shared voice record that live notes read.
    tavi::Synth synth;
    tavi::Sequencer sequencer;
    tavi::SeqSettings seqSettings;
    tavi::SampleEngine sampleEngine; // its zone list has a lock of its own
    tavi::EffectsChain effects;

    // Effect parameters set by locks: held from their step until the same track
    // plays its next note or lock trig, or the sequencer stops.
    float fxOverrideValue[tavi::kNumParams] {};
    bool fxOverrideActive[tavi::kNumParams] {};
    int fxOverrideTrack[tavi::kNumParams] {};

    // Per voice, the values its note was built from (kit row plus step locks).
    float voiceParamArrays[tavi::Synth::kNumVoices][tavi::kNumParams] {};

    // The voices (a bit per index) that sequencer notes took at the current sample, so
    // that each note of a sliding chord glides from a voice of its own (the events come
    // sorted by sample only). Cleared whenever the voices render on.
    uint32_t voicesTakenHere = 0;

    // MIDI keys held, in the order pressed.
    static constexpr int kMaxHeldKeys = 16;
    int heldKeys[kMaxHeldKeys] {};
    int heldKeyCount = 0;

    // Cleared only by the sequencer benchmark, to time the events without the voices' sound.
    bool renderVoiceAudio = true;

    std::array<std::atomic<float>*, tavi::kNumParams> paramValuePtrs {};
    float paramSnapshot[tavi::kNumParams] {};
    float effectParams[tavi::kNumParams] {};
    tavi::HostClock lastClock;
    bool renderingOffline = false;

    double currentSampleRate = 48000.0;
    juce::AudioBuffer<float> scratch { 2, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviProcessor)
};
