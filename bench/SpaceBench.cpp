// The space reverb alone: room Luxe at its parameter defaults, switched on, fed
// stereo noise at 48 kHz in 256-sample blocks with the controls set per block and,
// as in the processor's audio callback, subnormals flushed for the block.
// Counter:
//   rtf   processing time as a fraction of the audio's duration (one core)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "fx/SpaceReverb.h"
#include "params/ParamTable.h"

using namespace tavi;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

vorel::SpaceControls defaultControls()
{
    vorel::SpaceControls c;
    c.on = 1.0f;
    c.preset = paramDefault (pid::spacePreset); // Luxe
    c.decay = paramDefault (pid::spaceDecay);
    c.preDelay = paramDefault (pid::spacePreDelay);
    c.size = paramDefault (pid::spaceSize);
    c.character = paramDefault (pid::spaceCharacter);
    c.level = paramDefault (pid::spaceLevel);
    c.early = paramDefault (pid::spaceEarly);
    c.modDepth = paramDefault (pid::spaceModDepth);
    c.modRate = paramDefault (pid::spaceModRate);
    c.detune = paramDefault (pid::spaceDetune);
    c.link = paramDefault (pid::spaceLink);
    c.lowCut = paramDefault (pid::spaceLowCut);
    c.rtLow = paramDefault (pid::spaceRtLow);
    c.rtHigh = paramDefault (pid::spaceRtHigh);
    return c;
}

void spaceLuxe (benchmark::State& state)
{
    vorel::Engine engine;
    engine.prepare (kRate);
    const auto controls = defaultControls();

    // Two seconds of noise, looped: enough that the input is not a cache-resident pattern.
    std::vector<float> left ((size_t) kRate * 2), right (left.size());
    uint32_t seed = 1u;
    for (size_t i = 0; i < left.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[i] = 0.25f * ((float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
        seed = seed * 1664525u + 1013904223u;
        right[i] = 0.25f * ((float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }

    float outL[kBlock], outR[kBlock];
    size_t pos = 0;
    for (auto _ : state)
    {
        const juce::ScopedNoDenormals noDenormals;
        engine.setControls (controls);
        engine.setInput (left.data() + pos, right.data() + pos, kBlock);
        for (int i = 0; i < kBlock; ++i)
        {
            const auto f = engine.process (0.0f);
            outL[i] = f.earlyL + f.lateL;
            outR[i] = f.earlyR + f.lateR;
        }
        pos += kBlock; // the noise is a whole number of blocks long
        if (pos == left.size())
            pos = 0;
        benchmark::DoNotOptimize (outL);
        benchmark::DoNotOptimize (outR);
    }

    const double blockSeconds = kBlock / kRate;
    state.counters["rtf"] = benchmark::Counter (blockSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                  | benchmark::Counter::kInvert);
}

BENCHMARK (spaceLuxe)->Name ("space/luxe/48k/256");

} // namespace
