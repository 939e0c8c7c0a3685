#pragma once

// The records the sequencer plays: a step, a track of 128 steps, the eight tracks
// of a sequence, and the pattern slot that stores a sequence with its eight track
// sounds. They are plain fixed-size structures without pointers: a step is copied
// whole for every note played, a sequence and a kit for every pattern switch, and
// the saved state stores their byte images, so their layout never changes
// (little-endian, fields at fixed offsets, no hidden padding; checked below).
//
// Threads: the processor's live sequence is read by the audio thread and edited on
// the message thread under the processor's seqLock; these types themselves know
// nothing of threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>

#include "params/ParamTable.h"

namespace tavi
{

constexpr int kNumTracks = 8;
constexpr int kNumSteps = 128;
constexpr int kNumPatterns = 128;
constexpr int kPatternsPerBank = 16;
constexpr int kMaxNotesPerStep = 4;
constexpr int kMaxLocks = 48;

struct Step
{
    uint8_t trig = 0;                                  // 1: the step starts its notes
    uint8_t lockTrig = 0;                              // 1: locks without notes; only looked at while trig is 0
    int8_t notes[kMaxNotesPerStep] { 60, -1, -1, -1 }; // -1: empty slot
    uint8_t velocity = 100;                            // 1..127
    uint8_t accent = 0;                                // nonzero: full velocity
    uint8_t slide = 0;                                 // nonzero: glide from the last sequencer voice
    uint8_t chance = 100;                              // percent; 100 or more always plays
    uint8_t condition = 0;                             // A (high nibble) of every B (low nibble) rounds; B 0: none
    int8_t micro = 0;                                  // 24ths of a step, negative is early
    uint8_t retrigRate = 0;                            // 0 off, 1..8 index the retrig rates
    uint8_t retrigHits = 0;                            // hits including the first; 0 acts as 1
    int8_t retrigDecay = 0;                            // dB per hit
    uint8_t padding = 0;
    float length = 1.0f;   // in steps
    int32_t lockCount = 0; // 0..kMaxLocks
    int16_t lockParam[kMaxLocks] {};
    float lockValue[kMaxLocks] {}; // raw parameter values

    bool isEmpty() const noexcept { return trig == 0 && lockTrig == 0; }

    // Index of the lock on this parameter, or -1.
    int findLock (int param) const noexcept;

    // Replaces the value of an existing lock or appends a new one; false when the
    // step already holds kMaxLocks other parameters (the write is dropped).
    bool setLock (int param, float value) noexcept;

    // Removes the first lock of this parameter, keeping the order of the rest.
    bool removeLock (int param) noexcept;
};

struct Track
{
    Step steps[kNumSteps];
    int32_t length = 16; // played as clamp (length, 1, 128)
    int32_t scale = 1;   // 0: 1/8, 1: 1/16, 2: 1/32
    uint8_t on = 1;      // anything but 1 mutes the track
    uint8_t padding[3] {};

    int playedLength() const noexcept { return juce::jlimit (1, kNumSteps, (int) length); }
};

struct SeqData
{
    SeqData() = default; // eight new tracks of new steps

    Track tracks[kNumTracks];
};

using KitImage = float[kNumTracks][kNumParams];

struct PatternSlot
{
    SeqData seq;
    KitImage kit {}; // a slot is created with an all-zero kit
};

// The 128 stored patterns; an empty slot holds nothing.
using PatternSlots = std::array<std::unique_ptr<PatternSlot>, kNumPatterns>;

static_assert (std::is_trivially_copyable_v<Step> && std::is_standard_layout_v<Step>);
static_assert (sizeof (Step) == 312);
static_assert (offsetof (Step, notes) == 2 && offsetof (Step, velocity) == 6 && offsetof (Step, micro) == 11);
static_assert (offsetof (Step, retrigDecay) == 14 && offsetof (Step, length) == 16 && offsetof (Step, lockCount) == 20);
static_assert (offsetof (Step, lockParam) == 24 && offsetof (Step, lockValue) == 120);
static_assert (std::is_trivially_copyable_v<Track> && sizeof (Track) == 39948);
static_assert (offsetof (Track, length) == 39936 && offsetof (Track, scale) == 39940 && offsetof (Track, on) == 39944);
static_assert (std::is_trivially_copyable_v<SeqData> && sizeof (SeqData) == 319584);
static_assert (std::is_trivially_copyable_v<PatternSlot> && sizeof (PatternSlot) == 326240);
static_assert (offsetof (PatternSlot, kit) == sizeof (SeqData));

// "A01" .. "H16"; the index is clamped to 0..127.
juce::String patternName (int index);

// A track's step length as the panel writes it: "1/8", "1/16", "1/32" (clamped 0..2).
juce::String scaleName (int scale);
// The next scale up (direction above 0) or down, kept within 0..2.
inline int32_t nextScale (int32_t scale, int direction) noexcept
{
    return juce::jlimit (0, 2, juce::jlimit (0, 2, (int) scale) + (direction > 0 ? 1 : -1));
}

} // namespace tavi
