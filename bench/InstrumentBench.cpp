// Whole-instrument cases through the processor, 48 kHz, 256-sample blocks.
// Counter rtf: processing time over the audio's duration (one core).
//   effects/off, effects/full: no notes; full is chorus III, EQ with drive, space
//     Luxe, stereo delay, space into delay. The chain's own cost is the difference.
//   sampler/loop16/divine: sixteen voices playing a looped stereo sample at 4x,
//     oscillators off; divide by 16 for the cost per voice.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "core/PluginProcessor.h"

using namespace tavi;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void setParam (TaviProcessor& p, int index, float raw)
{
    auto* param = p.parameters.getParameter (paramId (index));
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

void runBlocks (benchmark::State& state, TaviProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["rtf"] = benchmark::Counter ((double) kBlock / kRate,
                                                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void prepare (TaviProcessor& p)
{
    p.setPlayConfigDetails (0, 2, kRate, kBlock);
    p.setNonRealtime (false);
    p.prepareToPlay (kRate, kBlock);
}

void effects (benchmark::State& state)
{
    TaviProcessor p;
    prepare (p);
    if (state.range (0) != 0)
    {
        setParam (p, pid::chorusMode, 3.0f);
        setParam (p, pid::eqOn, 1.0f);
        setParam (p, pid::eqDrive, 6.0f);
        setParam (p, pid::spaceOn, 1.0f);
        setParam (p, pid::spacePreset, 3.0f);
        setParam (p, pid::delayMode, 2.0f);
        setParam (p, pid::fxRouting, 2.0f);
    }
    runBlocks (state, p);
}

void sampleLoop (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kolt-bench-loop.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 24, {}, 0));
        juce::AudioBuffer<float> b (2, 44100);
        for (int i = 0; i < 44100; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.3f * (float) std::sin (2.0 * std::numbers::pi * (220.0 + 3.0 * ch) * i / 44100.0));
        file.deleteFile();
        writer->writeFromAudioSampleBuffer (b, 0, 44100);
    }

    TaviProcessor p;
    prepare (p);
    for (int osc = 0; osc < 4; ++osc)
        setParam (p, oscParam (osc, oscField::on), 0.0f);
    setParam (p, pid::sampleOn, 1.0f);
    setParam (p, pid::accuracy, 2.0f);
    SampleZone zone;
    zone.path = file.getFullPathName().toStdString();
    zone.loopMode = LoopMode::forward;
    zone.loopStart = 1000;
    zone.loopEnd = 40000;
    zone.crossfade = 500;
    p.sampleData.zones = { zone };
    p.refreshSampleZones();

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (int n = 0; n < 16; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    runBlocks (state, p);
    state.counters["voices"] = p.activeVoices.load();
}

} // namespace

BENCHMARK (effects)->Name ("effects/off")->Arg (0);
BENCHMARK (effects)->Name ("effects/full")->Arg (1);
BENCHMARK (sampleLoop)->Name ("sampler/loop16/divine");
