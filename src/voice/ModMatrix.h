#pragma once

// The voice's twelve-slot modulation matrix: per host sample it sums
// source x amount into 48 destination amounts that the voice applies (pitch,
// levels, pans, filters, drive, FM, the LFOs' own rate and depth) and that the
// effects read from the newest sounding voice. Each voice owns one; it runs and
// is read only on the audio thread, inside and between the synth's renders.
//
// Order within a host sample: envelopes, then the LFOs (which read this
// matrix's LFO rate and depth amounts while they still hold the previous host
// sample's values), then process(), then everything else reads amount().

#include "params/VoiceParams.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavi
{

constexpr int kNumModSources = 11;
constexpr int kNumModDestinations = 48;
constexpr int kNumEffectModDestinations = 11;

// Source indices: the order of the matrix source choices.
// The tables read better several names to a line.
// clang-format off
namespace modSrc
{
enum : int32_t { off = 0, lfo1, lfo2, envFilter, envAmp, velocity, aftertouch, modWheel, key, random, env3 };
}

// Destination indices: the order of the matrix destination choices. Blocks of
// four (pitchOsc1, oscLevel1, panOsc1, fmOsc1) are reached by adding 0..3.
namespace modDst
{
enum : int32_t
{
    off = 0, pitchAll, pitchOsc1, shapeAll = 6, oscLevel1, subLevel = 11, h1Level, noiseLevel,
    filterACutoff, filterARes, filterBCutoff, filterBRes, blend, amp,
    lfo1Rate, lfo1Depth, lfo2Rate, lfo2Depth,
    pan, panOsc1, panSub = 29, panNoise, driveA, driveB, fmOsc1,
    spaceDecay = 37, spaceLevel, wetBalance, spaceSize, spaceMod,
    delayTime, delayFeedback, delayMix, eqLow, eqHigh, eqDrive
};
static_assert (eqDrive == kNumModDestinations - 1);
static_assert (eqDrive - spaceDecay + 1 == kNumEffectModDestinations);
} // namespace modDst
// clang-format on

// The source values of one host sample, indexed by modSrc (entry 0 unused):
// LFO 1 raw x fade, LFO 2 raw, the three envelope levels, velocity 0..1,
// aftertouch 0..1, mod wheel 0..1, key (note - 60) / 12, the note random -1..1.
using ModSourceValues = std::array<float, kNumModSources>;

class ModMatrix
{
public:
    using Slots = decltype (VoiceParams::mod);

    // All amounts to 0; the next process() rereads the slots.
    void reset() noexcept;

    // Clears the accumulators and adds source x amount for every slot with a
    // source, a destination and |amount| >= 1e-6. Out-of-range indices are skipped.
    // slotsUnchanged: the caller knows the slots equal those of the previous call.
    void process (const Slots& slots, const ModSourceValues& sources, bool slotsUnchanged = false) noexcept;

    // False while no slot contributes: then every amount is 0 and stays so.
    bool hasActiveSlots() const noexcept { return ! slotsValid || numActive > 0; }

    // One bit per source (1 << modSrc) that some contributing slot reads; every bit
    // until the first process() has taken the slots.
    uint32_t sourcesRead() const noexcept { return slotsValid ? readSources : ~0u; }

    // The accumulated amount, usually -1..1 (slots add up); 0 for an invalid index.
    float amount (int32_t destination) const noexcept
    {
        return destination > 0 && destination < kNumModDestinations ? amounts[static_cast<std::size_t> (destination)] : 0.0f;
    }

    // The eleven effect amounts (Space decay .. EQ drive) in destination order.
    const float* effectAmounts() const noexcept { return amounts.data() + modDst::spaceDecay; }

private:
    // Rebuilds the list of contributing slots from a changed slot set.
    void takeSlots (const Slots& slots) noexcept;

    std::array<float, kNumModDestinations> amounts {};

    // The slots as of the last rebuild, and which of them contribute, in slot order so
    // the sums round as a plain pass over all slots would. Most patches leave most slots
    // Off, and the slots change only with the parameters.
    Slots lastSlots {};
    bool slotsValid = false;
    int numActive = 0;
    uint32_t readSources = 0;
    std::array<int8_t, std::extent_v<Slots>> activeSlots {};
};

} // namespace tavi
