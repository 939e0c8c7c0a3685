// Sequencer and event dispatch per block, without the voices' own rendering: the
// pattern plays through the processor (step copies, kit rows, locks, voice
// parameter records, voice choice) with the voices' audio switched off.
// Counters: rtf (time over the audio's duration, one core) and worstBlockRtf (the
// slowest single block's CPU time over its own duration; the thread's CPU clock, so
// that the machine's other work does not count).
//   busy:    eight tracks at 1/16, 130 BPM, every step a four-note trig with eight locks
//   extreme: eight tracks of 128 steps at 1/32, 300 BPM, every step a four-note trig
//            with 48 locks and a 1/16 retrig of 16 hits

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#include "OfflineRender.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"

using namespace tavi;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

void writePattern (TaviProcessor& p, bool extreme)
{
    const juce::SpinLock::ScopedLockType lock (p.seqLock);
    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& track = p.liveSeq.tracks[t];
        track.length = extreme ? 128 : 16;
        track.scale = extreme ? 2 : 1;
        for (int i = 0; i < track.length; ++i)
        {
            auto& step = track.steps[i];
            step.trig = 1;
            for (int n = 0; n < 4; ++n)
                step.notes[n] = (int8_t) (36 + t * 5 + n * 3);
            if (extreme)
            {
                step.retrigRate = 8;
                step.retrigHits = 16;
            }
            const int locks = extreme ? kMaxLocks : 8;
            for (int l = 0; l < locks; ++l)
                step.setLock (l * 3 + 1, 0.5f); // sound parameters, and effect ones from 137 on
        }
    }
}

void sequencerCase (benchmark::State& state, bool extreme)
{
    TaviProcessor processor;
    render::SimulatedPlayHead head;
    head.playing = true;
    head.bpm = extreme ? 300.0 : 130.0;
    head.sampleRate = kRate;
    processor.setPlayHead (&head);
    processor.setPlayConfigDetails (0, 2, kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);
    ProcessorTestAccess::setRenderVoiceAudio (processor, false);
    auto* seqOn = processor.parameters.getParameter (paramId (pid::seqOn));
    seqOn->setValueNotifyingHost (1.0f);
    writePattern (processor, extreme);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    const auto threadSeconds = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };

    double worst = 0.0;
    for (auto _ : state)
    {
        const double start = threadSeconds();
        processor.processBlock (buffer, midi);
        worst = std::max (worst, threadSeconds() - start);
        head.samplePosition += kBlock;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    processor.setPlayHead (nullptr);

    const double blockSeconds = kBlock / kRate;
    state.counters["rtf"] = benchmark::Counter (blockSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["worstBlockRtf"] = worst / blockSeconds;
}

void busy (benchmark::State& state) { sequencerCase (state, false); }
void extreme (benchmark::State& state) { sequencerCase (state, true); }

} // namespace

BENCHMARK (busy)->Name ("sequencer/busy/48k/64");
BENCHMARK (extreme)->Name ("sequencer/extreme/48k/64");
