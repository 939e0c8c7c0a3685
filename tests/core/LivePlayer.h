#pragma once

// Plays live MIDI into a processor block by block with a simulated host clock
// and keeps everything it rendered, so a test can act between blocks (move a
// parameter, look at the voices) and then measure the audio.

#include <initializer_list>
#include <utility>
#include <vector>

#include "OfflineRender.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"

namespace tavi::test
{

struct LivePlayer
{
    using Timed = std::pair<int, juce::MidiMessage>; // sample offset inside the block, message

    explicit LivePlayer (double rate = 48000.0, int block = 256, bool offline = false)
        : sampleRate (rate), blockSize (block)
    {
        head.sampleRate = rate;
        processor.setPlayConfigDetails (0, 2, rate, block);
        processor.setNonRealtime (offline);
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, block);
    }

    ~LivePlayer() { processor.setPlayHead (nullptr); }

    void set (int index, float raw)
    {
        auto* param = processor.parameters.getParameter (paramId (index));
        param->setValueNotifyingHost (param->convertTo0to1 (raw));
    }

    // One block with the given messages; n defaults to the prepared block size.
    void block (std::initializer_list<Timed> messages = {}, int n = 0)
    {
        n = n > 0 ? n : blockSize;
        juce::MidiBuffer midi;
        for (const auto& [offset, message] : messages)
            midi.addEvent (message, offset);

        juce::AudioBuffer<float> buffer (2, n);
        processor.processBlock (buffer, midi);
        head.samplePosition += n;
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }

    void run (double seconds)
    {
        for (auto remaining = (long) (seconds * sampleRate); remaining > 0; remaining -= blockSize)
            block ({}, (int) std::min<long> (remaining, blockSize));
    }

    // Samples rendered so far, from `fromSeconds` on.
    std::vector<float> tail (double fromSeconds, bool rightChannel = false) const
    {
        const auto& x = rightChannel ? right : left;
        const auto from = std::min (x.size(), (size_t) (fromSeconds * sampleRate));
        return { x.begin() + (long) from, x.end() };
    }

    Synth& synth() { return ProcessorTestAccess::synth (processor); }
    const Voice& voice (int i) { return synth().voice (i); }

    static juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    static juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

    double sampleRate;
    int blockSize;
    TaviProcessor processor;
    render::SimulatedPlayHead head;
    std::vector<float> left, right;
};

} // namespace tavi::test
