#pragma once

// An audio thread that plays a processor block after block while a test works on the
// message thread, as a host's audio thread does. Hooks run on that thread around each
// block (to add MIDI, move a play head, check the output); stop() or the destructor ends it.

#include <atomic>
#include <functional>
#include <thread>

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavi::test
{
class PlayingThread
{
public:
    using Hook = std::function<void (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int block)>;

    PlayingThread (juce::AudioProcessor& processor, int blockSize, Hook before = {}, Hook after = {})
        : thread ([this, &processor, blockSize, before, after] {
              juce::AudioBuffer<float> buffer (2, blockSize);
              juce::MidiBuffer midi;
              for (int n = 0; running.load(); ++n)
              {
                  midi.clear();
                  buffer.clear();
                  if (before)
                      before (buffer, midi, n);
                  processor.processBlock (buffer, midi);
                  if (after)
                      after (buffer, midi, n);
                  count.store (n + 1);
              }
          })
    {
    }

    ~PlayingThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const noexcept { return count.load(); }

    // A player who keeps playing: a note every 40 blocks, all notes off 20 blocks later.
    static void playNotes (juce::AudioBuffer<float>&, juce::MidiBuffer& midi, int block)
    {
        if (block % 40 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block / 40 % 24, 0.8f), 0);
        if (block % 40 == 20)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    }

private:
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 };
    std::thread thread; // last: it starts once the flags above exist
};
} // namespace tavi::test
