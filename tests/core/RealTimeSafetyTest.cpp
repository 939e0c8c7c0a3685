// The audio callback must not allocate, and the message thread's commands must be
// safe while it runs. The allocation count comes from the sanitizer runtime's
// malloc hook, which sees every allocation (new and malloc alike); the thread test
// is meant for the ThreadSanitizer build, where any race fails the run.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "OfflineRender.h"
#include "PlayingThread.h"
#include "core/PluginProcessor.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // KOLT_COUNTS_ALLOCATIONS is defined only in AddressSanitizer or ThreadSanitizer builds, and the
  // hook installer is declared only then, so the allocation test below skips in any other build.
  #define KOLT_COUNTS_ALLOCATIONS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));
#endif

using namespace tavi;

namespace
{

// Thread-local, so the hook counts only allocations made by the thread that raised the flag;
// allocations by other threads pass uncounted.
thread_local bool watchingThisThread = false;
// Atomic because the hook runs on whichever thread allocates; the test resets it before each
// watched block and reads it after.
std::atomic<int> allocationsSeen { 0 };

// Malloc hook: it sees every allocation but counts one only while this thread's flag is raised.
[[maybe_unused]] void countAllocation (const volatile void*, size_t)
{
    if (watchingThisThread)
        allocationsSeen.fetch_add (1, std::memory_order_relaxed);
}

// Frees are left uncounted; the test asserts only that nothing is allocated.
[[maybe_unused]] void ignoreFree (const volatile void*) {}

// Eight tracks of sixteen steps, each a four-note chord with eight locks.
void writeBusyPattern (TaviProcessor& p)
{
    // The pattern is written under seqLock, the same lock the race test takes for its step edits.
    const juce::SpinLock::ScopedLockType lock (p.seqLock);
    for (int t = 0; t < kNumTracks; ++t)
    {
        for (int i = 0; i < 16; ++i)
        {
            auto& step = p.liveSeq.tracks[t].steps[i];
            step.trig = 1;
            step.notes[0] = (int8_t) (36 + t * 4);
            step.notes[1] = (int8_t) (40 + t * 4);
            step.notes[2] = (int8_t) (43 + t * 4);
            step.notes[3] = (int8_t) (47 + t * 4);
            // Slides land on steps 4, 9 and 14; a retrig rate of 4 lands on steps 0, 3, 6, 9, 12
            // and 15.
            step.slide = (uint8_t) (i % 5 == 4);
            step.retrigRate = (uint8_t) (i % 3 == 0 ? 4 : 0);
            step.retrigHits = 3;
            // Lock indices 1, 10, 19 … 64 (l * 9 + 1 for l = 0..7).
            for (int l = 0; l < 8; ++l)
                step.setLock (l * 9 + 1, 0.5f);
            step.setLock (pid::eqDrive, 3.0f); // an effect lock
        }
    }
}

// The raw value is converted with the parameter's own range, so callers pass values in the
// parameter's units, e.g. a cutoff in its raw units rather than 0..1.
void setParam (TaviProcessor& p, int index, float raw)
{
    auto* param = p.parameters.getParameter (paramId (index));
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

} // namespace

// 3000 blocks of 64 samples at 48 kHz is 4 s; at 130 BPM a sixteenth is 48000 * 60 / 520 ≈ 5538
// samples, so about 34 steps are played.
TEST (RealTimeSafety, TheAudioCallbackAllocatesNothingWhilePatternsPlaySwitchAndMidiArrives)
{
#ifndef KOLT_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "allocations are counted through the sanitizer runtime";
#else
    TaviProcessor p;
    render::SimulatedPlayHead head;
    head.playing = true;
    head.bpm = 130.0;
    p.setPlayHead (&head);
    p.setPlayConfigDetails (0, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    setParam (p, pid::seqOn, 1.0f);
    // These effects are switched on so that their processing runs inside the watched blocks.
    for (const auto& [index, value] : { std::pair { pid::chorusMode, 3.0f }, { pid::eqOn, 1.0f }, { pid::eqDrive, 6.0f }, { pid::spaceOn, 1.0f }, { pid::delayMode, 2.0f }, { pid::fxRouting, 2.0f } })
        setParam (p, index, value);
    writeBusyPattern (p);
    p.selectPattern (1); // creates the slot; the switch waits for the turn
    p.panelNoteOn (60);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreFree);
    {
        // The hook must see this one, or the count below proves nothing.
        watchingThisThread = true;
        auto probe = std::make_unique<std::vector<int>> (100);
        watchingThisThread = false;
        // make_unique allocates the vector object and then its storage for 100 ints, so at least
        // two allocations must be counted.
        ASSERT_GE (allocationsSeen.exchange (0), 2);
    }
    int allocations = 0;
    for (int b = 0; b < 3000; ++b)
    {
        midi.clear();
        // Every 50 blocks a note-on arrives with a mod wheel, pitch bend and pressure; the
        // matching note-off follows 25 blocks later.
        if (b % 50 == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 3);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 10);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 20);
            midi.addEvent (juce::MidiMessage::channelPressureChange (1, 30), 30);
        }
        if (b % 50 == 25)
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 40);
        if (b == 1500)
            p.selectPattern (0); // and back again at a later turn

        // The flag is raised only around processBlock, so building the MIDI buffer and advancing
        // the play head are not counted.
        allocationsSeen.store (0);
        watchingThisThread = true;
        p.processBlock (buffer, midi);
        watchingThisThread = false;
        allocations += allocationsSeen.load();
        head.samplePosition += 64;
    }
    // The hooks are removed before teardown, so later allocations are no longer routed through
    // countAllocation.
    __sanitizer_install_malloc_and_free_hooks (nullptr, nullptr);
    p.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);
    // Live voices show that the blocks really played notes, so a count of zero is not the result
    // of a silent processor.
    EXPECT_GT (p.activeVoices.load(), 0);
    EXPECT_EQ (p.currentPattern.load(), 0);
#endif
}

// A PlayingThread renders blocks while this thread fires commands at the processor; under
// ThreadSanitizer any unsynchronised access fails the run.
TEST (RealTimeSafety, MessageThreadCommandsRaceSafelyWithTheAudioThread)
{
    TaviProcessor p;
    render::SimulatedPlayHead head;
    head.playing = false; // the own clock, started and stopped by PLAY
    head.bpm = 300.0;
    p.internalPlay = true;
    p.setPlayHead (&head);
    p.setPlayConfigDetails (0, 2, 48000.0, 128);
    p.prepareToPlay (48000.0, 128);
    setParam (p, pid::seqOn, 1.0f);
    writeBusyPattern (p);

    std::atomic<bool> finite { true };
    // After each block the callback advances the play head and checks every sample; finite is
    // atomic because it is written here and read after stop.
    test::PlayingThread audio (p, 128, {}, [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int) {
        head.samplePosition += 128;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    finite = false;
    });

    // A fixed seed makes the command sequence the same on every run.
    std::mt19937 random (7);
    const auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };
    // At least 400 rounds, and more until the audio thread has rendered 200 blocks, so the two
    // threads are sure to overlap.
    for (int round = 0; round < 400 || audio.blocks() < 200; ++round)
    {
        switch (round % 8)
        {
            case 0:
            {
                const juce::SpinLock::ScopedLockType lock (p.seqLock);
                // pick (137) gives lock indices 0..136.
                auto& step = p.liveSeq.tracks[pick (8)].steps[pick (16)];
                step.trig ^= 1;
                step.setLock (pick (137), 0.25f);
                break;
            }
            case 1: p.armTrack (pick (8)); break;
            case 2: p.selectPattern (pick (4)); break;
            case 3: p.toggleMute (pick (8)); break;
            case 4: setParam (p, pid::fACutoff, 200.0f + (float) pick (5000)); break;
            case 5:
                p.panelNoteOn (48 + pick (24));
                p.panelNoteOff (48 + pick (24));
                break;
            case 6:
            {
                p.timerCallback();
                p.stashLivePattern();
                if (round % 32 == 6) // a host saving its project while the patterns swap
                {
                    juce::MemoryBlock saved;
                    p.getStateInformation (saved);
                }
                break;
            }
            case 7: p.internalPlay = ! p.internalPlay.load(); break;
            default: break;
        }
        std::this_thread::yield();
    }

    // The audio thread is stopped before the play head is detached and destroyed, because its
    // callback writes head.samplePosition.
    audio.stop();
    p.setPlayHead (nullptr);
    EXPECT_TRUE (finite.load());
}
