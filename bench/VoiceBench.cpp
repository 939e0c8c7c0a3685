// Voice engine costs: one and sixteen voices of three patches at each accuracy,
// 48 kHz, 256-sample blocks. Counters:
//   rtf             processing time as a fraction of the audio's duration (one core)
//   cpuPerVoiceSec  seconds of CPU per second of one voice
//
// `KoltVessaBench --count-blocks CASE N` renders exactly N blocks of a case and exits,
// for instruction counting under callgrind: run it with two values of N and divide
// the difference of the totals by the extra voice-samples. A fourth field `pairs`
// (heavy:1:16:pairs) runs eight voices' filters as two four-wide vectors even where
// the processor has AVX2.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "params/ParamTable.h"
#include "params/VoiceParams.h"
#include "voice/Synth.h"
#include "voice/Wavetables.h"

using namespace tavi;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

enum class Patch
{
    heavy,
    twoSaws,
    sawLadders
};

// All four oscillators, sub, H1, noise, both filters driven, eight matrix slots, both LFOs.
void makeHeavy (float* v)
{
    for (int osc = 0; osc < 4; ++osc)
    {
        v[oscParam (osc, oscField::on)] = 1.0f;
        v[oscParam (osc, oscField::wave)] = (float) (osc * 2 + 1); // Square, Sine, Bell, Digi
        v[oscParam (osc, oscField::fm)] = 20.0f;
        v[oscParam (osc, oscField::fmSrc)] = (float) ((osc + 1) % 4 + 1);
    }
    v[pid::subOn] = v[pid::h1On] = v[pid::noiseOn] = 1.0f;
    v[pid::fADrive] = 12.0f;
    v[pid::fBDrive] = 12.0f;
    v[pid::fARes] = v[pid::fBRes] = 60.0f;
    v[pid::blend] = 50.0f;
    v[pid::lfo1Depth] = 40.0f;
    v[pid::lfo2Depth] = 30.0f;

    const int routes[8][2] = { { 1, 14 }, { 2, 16 }, { 3, 6 }, { 4, 24 }, { 5, 15 }, { 7, 33 }, { 8, 18 }, { 10, 2 } };
    for (int slot = 0; slot < 8; ++slot)
    {
        v[modSrcParam (slot)] = (float) routes[slot][0];
        v[modDstParam (slot)] = (float) routes[slot][1];
        v[modAmtParam (slot)] = 30.0f;
    }
}

// Oscillators 1 and 2 as saws, both filters at 30 % resonance, nothing else.
void makeTwoSaws (float* v)
{
    v[pid::fARes] = v[pid::fBRes] = 30.0f;
    v[pid::blend] = 50.0f;
}

// Two saws into two resonant 24 dB low-passes at 2 kHz, blended half and half, with
// no envelope or key on the cutoffs: the plain polysynth voice.
void makeSawLadders (float* v)
{
    for (const auto& f : { std::pair { pid::fAMode, pid::fACutoff }, std::pair { pid::fBMode, pid::fBCutoff } })
    {
        v[f.first] = 0.0f;
        v[f.second] = 2000.0f;
    }
    v[pid::fARes] = v[pid::fBRes] = 50.0f;
    v[pid::fAEnv] = v[pid::fBEnv] = 0.0f;
    v[pid::fAKey] = v[pid::fBKey] = 0.0f;
    v[pid::blend] = 50.0f;
}

struct VoiceCase
{
    VoiceCase (Patch patch, int accuracy, int voices) : numVoices (voices)
    {
        float values[kNumParams];
        for (int i = 0; i < kNumParams; ++i)
            values[i] = paramDefault (i);
        if (patch == Patch::heavy)
            makeHeavy (values);
        else if (patch == Patch::twoSaws)
            makeTwoSaws (values);
        else
            makeSawLadders (values);
        buildVoiceParams (values, 120.0, params);

        Wavetables::get();
        synth.prepare ((float) kRate, accuracy == 0 ? 1 : (accuracy == 1 ? 2 : 4));
        for (int i = 0; i < voices; ++i)
            synth.noteOn (36 + 3 * i, 0.8f, 0, &params);

        left.resize (kBlock);
        right.resize (kBlock);
    }

    void block() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        synth.render (left.data(), right.data(), kBlock);
    }

    int numVoices;
    VoiceParams params;
    Synth synth;
    std::vector<float> left, right;
};

void voices (benchmark::State& state, Patch patch)
{
    const int accuracy = (int) state.range (0);
    const int numVoices = (int) state.range (1);
    VoiceCase c (patch, accuracy, numVoices);

    for (auto _ : state)
    {
        c.block();
        benchmark::DoNotOptimize (c.left.data());
    }

    const double blockSeconds = kBlock / kRate;
    state.counters["rtf"] = benchmark::Counter (blockSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                  | benchmark::Counter::kInvert);
    state.counters["cpuPerVoiceSec"] = benchmark::Counter (blockSeconds * numVoices,
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
}

void heavy (benchmark::State& state) { voices (state, Patch::heavy); }
void twoSaws (benchmark::State& state) { voices (state, Patch::twoSaws); }
void sawLadders (benchmark::State& state) { voices (state, Patch::sawLadders); }

// Sixteen voices with the filters of eight as two four-wide vectors instead of one eight-wide.
void sawLaddersPairs (benchmark::State& state)
{
    setLaneKernel (LaneKernel::pairs);
    voices (state, Patch::sawLadders);
    setLaneKernel (LaneKernel::automatic);
}

// Arguments: accuracy (0 Draft, 1 Great, 2 Divine), voices.
BENCHMARK (heavy)->Name ("voices/heavy")->ArgNames ({ "accuracy", "voices" })->ArgsProduct ({ { 0, 1, 2 }, { 1, 16 } });
BENCHMARK (twoSaws)->Name ("voices/twoSaws")->ArgNames ({ "accuracy", "voices" })->ArgsProduct ({ { 0, 1, 2 }, { 1, 16 } });
BENCHMARK (sawLadders)->Name ("voices/sawLadders")->ArgNames ({ "accuracy", "voices" })->ArgsProduct ({ { 0, 1, 2 }, { 1, 16 } });
BENCHMARK (sawLaddersPairs)->Name ("voices/sawLadders/pairs")->ArgNames ({ "accuracy", "voices" })->ArgsProduct ({ { 1, 2 }, { 16 } });

} // namespace

// CASE is heavy, twoSaws or sawLadders followed by :accuracy:voices[:pairs], e.g. heavy:1:16.
int runCountBlocks (const std::string& spec, long blocks)
{
    const auto first = spec.find (':');
    const auto second = spec.find (':', first + 1);
    if (first == std::string::npos || second == std::string::npos)
    {
        std::cerr << "--count-blocks wants NAME:ACCURACY:VOICES and a block count\n";
        return 2;
    }
    const auto name = spec.substr (0, first);
    const int accuracy = std::stoi (spec.substr (first + 1, second - first - 1));
    const int numVoices = std::stoi (spec.substr (second + 1));
    const bool pairs = spec.ends_with (":pairs");
    if (pairs)
        setLaneKernel (LaneKernel::pairs);

    const auto patch = name == "heavy" ? Patch::heavy : (name == "twoSaws" ? Patch::twoSaws : Patch::sawLadders);
    VoiceCase c (patch, accuracy, numVoices);
    for (long b = 0; b < blocks; ++b)
        c.block();
    std::cout << name << " accuracy " << accuracy << ", " << numVoices << " voices" << (pairs ? " (pairs)" : "") << ", "
              << blocks << " blocks, peak "
              << *std::max_element (c.left.begin(), c.left.end()) << "\n";
    return 0;
}
