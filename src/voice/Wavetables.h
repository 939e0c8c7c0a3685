#pragma once

// The shared bank of band-limited wavetables for the four table waves (Vox, Bell,
// Organ, Digi): 8 frames each, 10 band-limit levels per frame, 2048 samples per table.
//
// Threads: one immutable instance per process, built by the first call to get().
// That first call allocates about 2.6 MB and runs 320 inverse FFTs, so it belongs
// on the message thread or in prepare (Oscillator::prepare makes it). Every later
// call is a lock-free check of an initialised static; after construction the bank
// is only read, by any number of voices and instances at once.

#include <vector>

namespace tavi
{

class Wavetables
{
public:
    static constexpr int kFirstWave = 4; // Vox; the table waves are 4..7
    static constexpr int kNumWaves = 4;
    static constexpr int kNumFrames = 8;
    static constexpr int kNumLevels = 10; // level L holds harmonics 1 .. 1024 >> L
    static constexpr int kTableSize = 2048;
    static constexpr int kMaxHarmonic = kTableSize / 2;

    // Builds the whole bank. Prefer get(); a private instance is for tests.
    Wavetables();

    // The process-wide bank, built on the first call (see above).
    static const Wavetables& get();

    // Table for wave 4..7, frame 0..7, level 0..9 (each clamped into range).
    const float* table (int wave, int frame, int level) const noexcept;

    // Harmonic amplitudes of one frame: amps[k] for k = 1..1024, amps[0] = 0.
    static void spectrum (int wave, int frame, std::vector<float>& amps);

    // One 2048-sample table holding harmonics 1 .. 1024 >> level of amps, unnormalised.
    static void synthesise (const std::vector<float>& amps, int level, float* out);

private:
    std::vector<float> data;
};

} // namespace tavi
