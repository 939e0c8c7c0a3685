// Whole-instrument costs per block. Each case reports "rtf": processing time as a
// fraction of the block's duration (0.01 = 1 % of one core in real time).

#include <benchmark/benchmark.h>

#include <string>

#include <juce_events/juce_events.h>

#include "core/PluginProcessor.h"

namespace
{

// Holds one prepared processor plus a stereo buffer and an empty MIDI buffer that every block
// reuses, so the timing loop allocates nothing.
struct Instrument
{
    // The play configuration (no inputs, two outputs) is set before prepareToPlay so the processor
    // prepares for the bus layout it will render.
    explicit Instrument (double rate, int block) : sampleRate (rate), blockSize (block), buffer (2, block)
    {
        processor.setPlayConfigDetails (0, 2, rate, block);
        processor.setNonRealtime (false);
        processor.prepareToPlay (rate, block);
    }

    void run (benchmark::State& state)
    {
        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        // The two flags make the counter block time over measured time, inverted, so rtf is
        // seconds per block over 256/48000 s (about 5.33 ms); a 53 µs block gives about 0.01.
        state.counters["rtf"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
    }

    double sampleRate;
    int blockSize;
    TaviProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void idleBlock (benchmark::State& state)
{
    Instrument instrument (48000.0, 256);
    instrument.run (state);
}
BENCHMARK (idleBlock)->Name ("block/idle/48k/256");

} // namespace

int runCountBlocks (const std::string& spec, long blocks);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Exactly three arguments after the program name switch to block counting; std::stol throws on
    // a non-numeric count.
    if (argc == 4 && std::string (argv[1]) == "--count-blocks")
        return runCountBlocks (argv[2], std::stol (argv[3]));

    benchmark::Initialize (&argc, argv);
    // Arguments left after benchmark::Initialize are unrecognised and end the run with status 1.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
