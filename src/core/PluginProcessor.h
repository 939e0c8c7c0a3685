#pragma once

// TaviProcessor: the object the host creates. It owns the whole instrument and runs
// the audio callback.
//
// Threads. The audio thread runs prepareToPlay and processBlock; the message thread
// runs construction, destruction, state save and restore and the editor. They meet
// only through the parameter tree's raw values (read once per block into
// paramSnapshot), the atomic members below, and the spin lock kitLock, which the
// audio thread only ever tries (a busy lock skips that block's kit refresh).
// The synth, the held keys and lastNote belong to the audio thread.
// The editor polls the atomics; the processor never calls the editor.

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/BlockEvents.h"
#include "params/ParamTable.h"
#include "params/VoiceParams.h"
#include "sequencer/HostClock.h"
#include "voice/Synth.h"

namespace tavi
{
constexpr int kNumTracks = 8;
}

class TaviProcessor : public juce::AudioProcessor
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

    // The shared voice record that live notes read, rebuilt every block.
    const tavi::VoiceParams& getSharedVoiceParams() const noexcept { return synth.sharedParams(); }
    const tavi::HostClock& getLastHostClock() const noexcept { return lastClock; }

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
    float kit[tavi::kNumTracks][tavi::kNumParams] {};
    juce::SpinLock kitLock;
    std::atomic<int> armedTrack { 0 };
    std::atomic<bool> kitPending { false };

    // Lock mode: while the panel shows a step's locks, the instrument keeps playing
    // the sound saved in lockBackup.
    std::atomic<bool> lockMode { false };
    float lockBackup[tavi::kNumParams] {};

    // Last note played in from MIDI; new trigs take it.
    int lastNote = 60;

    // MIDI keys held, in the order pressed.
    static constexpr int kMaxHeldKeys = 16;
    int heldKeys[kMaxHeldKeys] {};
    int heldKeyCount = 0;

    // The sixteen voices and the shared voice record that live notes read.
    tavi::Synth synth;

private:
    void readHostClock();
    void snapshotParameters() noexcept;
    void refreshArmedKitRow() noexcept;
    void writeOutput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    int oversamplingFactor() const noexcept;
    void alignSyncedLfos() noexcept;
    void gatherMidi (const juce::MidiBuffer& midi, int numSamples, tavi::BlockEventList& events) noexcept;
    void renderVoices (tavi::BlockEventList& events, float* left, float* right, int numSamples) noexcept;
    void pressKey (int note) noexcept;
    void releaseKey (int note) noexcept;

    std::array<std::atomic<float>*, tavi::kNumParams> paramValuePtrs {};
    float paramSnapshot[tavi::kNumParams] {};
    tavi::HostClock lastClock;
    bool renderingOffline = false;

    double currentSampleRate = 48000.0;
    juce::AudioBuffer<float> scratch { 2, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviProcessor)
};
