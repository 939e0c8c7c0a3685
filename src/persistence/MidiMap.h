#pragma once

// MIDI learn: each parameter can follow one controller and each controller drives
// at most one parameter. The binding lives in one file for every instance and
// project, not in the host state.
//
// Threads. The audio thread calls controllerArrived for every controller message:
// it reads the atomic maps and pushes moves into a single-producer, single-consumer
// ring. The message thread (the processor's 20 ms timer) calls drain, which
// completes a learn and applies the queued moves; the editor starts, stops and
// clears bindings. Only the message thread touches the file.

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParamTable.h"

namespace tavi
{

class MidiMap
{
public:
    static constexpr int kQueueSize = 512;

    // A map file larger than this is refused unread (a full map is about 10 KiB).
    static constexpr juce::int64 kMaxFileBytes = 1024 * 1024;

    // The user's map file, in the instrument's application-data folder.
    static juce::File defaultFile();

    // Starts empty and reads the file; a missing or broken file leaves it empty.
    explicit MidiMap (const juce::File& file = defaultFile());

    // Message thread, before audio runs: forgets every binding and reads another file.
    void useFile (const juce::File& mapFile);

    // Audio thread.
    void controllerArrived (int controller, int value) noexcept;

    // Message thread.
    // A learn or a clear whose file cannot be saved is undone, so the map in use is
    // always the one on disk; the panel learns of it by the count of failed saves.
    void drain (juce::AudioProcessorValueTreeState& parameters);
    juce::Result save() const;
    void startLearning (int param) noexcept { learnTarget.store (param); }
    void stopLearning() noexcept { learnTarget.store (-1); }
    juce::Result clearBinding (int param);
    int failedSaves() const noexcept { return saveFailures; }
    const juce::String& lastSaveError() const noexcept { return saveError; }

    int controllerOf (int param) const noexcept { return param >= 0 && param < kNumParams ? paramToCc[(size_t) param].load() : -1; }
    int parameterOf (int controller) const noexcept { return controller >= 0 && controller < 128 ? ccToParam[(size_t) controller].load() : -1; }
    int learning() const noexcept { return learnTarget.load(); }
    const juce::File& getFile() const noexcept { return file; }

private:
    void load();
    // Saves the map after a change, or puts the bindings back as they were.
    juce::Result saveOrRestore (const std::array<int, kNumParams>& before);
    std::array<int, kNumParams> bindings() const noexcept;

    struct Move
    {
        int param = -1;
        float value = 0.0f;
    };

    std::array<std::atomic<int>, kNumParams> paramToCc;
    std::array<std::atomic<int>, 128> ccToParam;
    std::atomic<int> learnTarget { -1 };
    std::atomic<int> learnedController { -1 };

    juce::AbstractFifo fifo { kQueueSize };
    std::array<Move, kQueueSize> queue {};

    juce::File file;
    juce::String saveError;
    int saveFailures = 0;
};

} // namespace tavi
