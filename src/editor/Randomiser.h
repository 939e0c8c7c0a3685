#pragma once

// The RAND key's pattern generator. Not uniform noise: track 1 is the pulse, tracks
// 2 to 4 are medium parts whose lengths run against it, tracks 5 to 8 sparse and
// higher; all in one scale on one root. Pure functions of the random source and the
// current parameter values, so a throw can be replayed from a seed without a window.
// Message thread only (it allocates nothing itself, but the lookups may).

#include <functional>

#include <juce_core/juce_core.h>

#include "sequencer/Pattern.h"

namespace tavi
{

// The root and scale a throw is written in.
struct RandomKey
{
    int root = 33;
    const int* scale = nullptr;
    int scaleCount = 0;
};

// Draws the scale, then the root.
RandomKey pickRandomKey (juce::Random& random);

// What a random lock needs of a parameter: its value as the panel shows it (raw) and
// its range, to move it by a fraction of the range and land on a legal value.
struct LockSource
{
    std::function<float (int index)> value;
    std::function<juce::NormalisableRange<float> (int index)> range;
};

// The parameters a random lock may touch: sound-shaping continuous ones and the FM
// ratios, never modes, switches or routings.
constexpr int kNumRandomLockParams = 32;
const int* lockableForRandom() noexcept;
// Half-width of a random lock's move, in normalised units.
float randomLockSpread (int paramIndex) noexcept;

// Fills one track from scratch for its place (index 0..7) in the pattern.
void randomiseTrack (Track& track, int index, const RandomKey& key, juce::Random& random, const LockSource& params);

} // namespace tavi
