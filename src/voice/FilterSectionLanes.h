#pragma once

// The filter section's vector kernel: the ladders of up to eight voices run side
// by side, one voice per vector lane. Ladders of different voices have no
// dependency on each other, so running them together fills the vector lanes and
// overlaps their long serial chains. Audio thread only: the synth's render owns the
// lanes' scratch space, the voices' sections own the ladders' state, and
// FilterSection::runLanes hands that state to the kernel and takes it back once
// per stretch.

#include "Filter.h"

namespace tavi
{

class FilterSection;

// The filter work of up to eight voices over a stretch of host samples, one voice
// per lane. Each voice writes its halved source sum per sub-sample and its
// settings per host sample (FilterSection::writeLane); FilterSection::runLanes
// then takes all their ladders through the stretch together and leaves each
// lane's section outputs in place of its inputs.
struct FilterLanes
{
    static constexpr int kWidth = 8;              // voices
    static constexpr int kMaxSteps = 16;          // host samples per stretch
    static constexpr int kMaxSub = 4 * kMaxSteps; // sub-samples at the highest oversampling

    // Per sub-sample: in, the sources' sum already halved; out, the section's output.
    alignas (32) float left[kMaxSub][kWidth];
    alignas (32) float right[kMaxSub][kWidth];

    // Per host sample: both filters' coefficients, feedback, drive and level, and the blend.
    alignas (32) float gA[kMaxSteps][kWidth], gB[kMaxSteps][kWidth];
    alignas (32) float kA[kMaxSteps][kWidth], kB[kMaxSteps][kWidth];
    alignas (32) float driveA[kMaxSteps][kWidth], driveB[kMaxSteps][kWidth];
    alignas (32) float levelA[kMaxSteps][kWidth], levelB[kMaxSteps][kWidth];
    alignas (32) float blend[kMaxSteps][kWidth];

    // The section each lane belongs to (its ladders' state); null for an unused lane.
    FilterSection* sections[kWidth] {};

    // Set when some lane's left and right inputs differ in some sub-sample. While it
    // stays clear every right ladder would only copy its left one, so none of them runs.
    bool stereo = false;

    // Silence and neutral settings for steps first..last-1 of a lane, whose voice is
    // unused or has ended: what the ladders do there is never heard.
    void clearLane (int lane, int first, int last, int factor) noexcept;

    // A lane's settings of step `from` again for steps first..last-1: a voice whose
    // filter controls hold.
    void repeatStep (int lane, int from, int first, int last) noexcept;
};

// The lanes' ladders as the kernel takes and leaves them, with each lane's
// filter modes and routing. An unused lane's values are never heard.
struct LadderLaneState
{
    // Per filter (A left, A right, B left, B right): the four stages and the
    // solver's start value, lane by lane.
    alignas (32) float state[4][5][FilterLanes::kWidth] {};
    FilterMode modeA[FilterLanes::kWidth] {}, modeB[FilterLanes::kWidth] {};
    bool used[FilterLanes::kWidth] {}, serial[FilterLanes::kWidth] {};
};

// Runs every used lane's four filters through `steps` host samples of `factor`
// sub-samples each, with the settings in `lanes`: the same arithmetic, bit for bit,
// as Filter::run on each filter alone.
void runLadderLanes (FilterLanes& lanes, LadderLaneState& ladders, int steps, int factor) noexcept;

// How runLadderLanes runs eight lanes: one eight-wide vector where the processor has
// AVX2 (picked once at start-up), else two four-wide ones in one loop.
enum class LaneKernel
{
    automatic,
    wide,
    pairs
};
// For tests and benchmarks; `wide` where it is not available runs `pairs`. Not while audio runs.
void setLaneKernel (LaneKernel kernel) noexcept;
bool wideLanesAvailable() noexcept; // built in, and the processor has it

namespace wideLanes
{
// The eight-wide kernel, built for AVX2 in its own translation unit. Call run() only
// where built() and the processor has AVX2. uniformMode: the mode all used lanes share
// per filter (A, B), -1 for none.
bool built() noexcept;
void run (FilterLanes& lanes, LadderLaneState& ladders, int steps, int factor, const int (&uniformMode)[2]) noexcept;
} // namespace wideLanes

} // namespace tavi
