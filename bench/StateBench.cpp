// Saving and restoring a project with all 128 patterns full (four notes and 48 locks
// on every step). Besides the time per save or restore, each case reports the
// state's size and "waitMs": the longest the audio thread would have waited for
// seqLock meanwhile, found by a second thread that takes the lock over and over.
// The pattern switch case gives the wait that playing already accepts.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/PluginProcessor.h"

using namespace tavi;

namespace
{

void fillEveryPattern (TaviProcessor& p)
{
    juce::Random random (7);
    for (auto& slot : p.patternSlots)
    {
        slot = std::make_unique<PatternSlot>();
        for (auto& row : slot->kit)
            for (int i = 0; i < kNumParams; ++i)
                row[i] = paramDefault (i);
        for (auto& track : slot->seq.tracks)
        {
            track.length = kNumSteps;
            for (auto& step : track.steps)
            {
                step.trig = 1;
                for (auto& n : step.notes)
                    n = (int8_t) (36 + random.nextInt (48));
                step.velocity = (uint8_t) (1 + random.nextInt (127));
                for (int l = 0; l < kMaxLocks; ++l)
                    step.setLock (l, random.nextFloat());
            }
        }
    }
    const juce::SpinLock::ScopedLockType lock (p.seqLock);
    p.liveSeq = p.patternSlots[0]->seq;
}

class LockProbe
{
public:
    explicit LockProbe (juce::SpinLock& l) : lock (l)
    {
        thread = std::thread ([this] {
            while (running.load (std::memory_order_relaxed))
            {
                // Only a lock found busy counts, which keeps this thread's own
                // scheduling out of the figure as far as possible.
                const auto start = std::chrono::steady_clock::now();
                if (! lock.tryEnter())
                {
                    lock.enter();
                    const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - start;
                    if (waited.count() > longest.load (std::memory_order_relaxed))
                        longest.store (waited.count(), std::memory_order_relaxed);
                }
                lock.exit();
                std::this_thread::yield();
            }
        });
    }

    ~LockProbe()
    {
        running = false;
        thread.join();
    }

    double longestMs() const { return longest.load(); }

private:
    juce::SpinLock& lock;
    std::atomic<bool> running { true };
    std::atomic<double> longest { 0.0 };
    std::thread thread;
};

void saveState (benchmark::State& state)
{
    TaviProcessor p;
    fillEveryPattern (p);
    juce::MemoryBlock block;
    LockProbe probe (p.seqLock);
    for (auto _ : state)
    {
        block.reset();
        p.getStateInformation (block);
    }
    state.counters["bytes"] = (double) block.getSize();
    state.counters["waitMs"] = probe.longestMs();
}
BENCHMARK (saveState)->Name ("state/save/128full")->Unit (benchmark::kMillisecond);

void restoreState (benchmark::State& state)
{
    juce::MemoryBlock block;
    {
        TaviProcessor source;
        fillEveryPattern (source);
        source.getStateInformation (block);
    }
    TaviProcessor p;
    LockProbe probe (p.seqLock);
    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());
    state.counters["bytes"] = (double) block.getSize();
    state.counters["waitMs"] = probe.longestMs();
}
BENCHMARK (restoreState)->Name ("state/restore/128full")->Unit (benchmark::kMillisecond);

// A pattern switch with the sequencer stopped: stash the live pattern, swap, load
// the new kit into the panel. The swap holds both locks for two slot copies.
void switchPattern (benchmark::State& state)
{
    TaviProcessor p;
    fillEveryPattern (p);
    LockProbe probe (p.seqLock);
    int next = 1;
    for (auto _ : state)
    {
        p.selectPattern (next);
        next = (next + 1) % kNumPatterns;
    }
    state.counters["waitMs"] = probe.longestMs();
}
BENCHMARK (switchPattern)->Name ("state/patternSwitch/128full")->Unit (benchmark::kMillisecond);

} // namespace
