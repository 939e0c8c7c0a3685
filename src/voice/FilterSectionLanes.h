#pragma once

// The filter section's four-voice vector kernel: the ladders of up to four voices
// run side by side, one voice per vector lane. Ladders of different voices have no
// dependency on each other, so running them together fills the vector lanes and
// overlaps their long serial chains. Audio thread only: the synth's render owns the
// lanes' scratch space, the voices' sections own the ladders' state, and
// FilterSection::runLanes hands that state to the kernel and takes it back once
// per stretch.

#include "Filter.h"

namespace tavi
{

class FilterSection;

// The filter work of up to four voices over a stretch of host samples, one voice
// per lane. Each voice writes its halved source sum per sub-sample and its
// settings per host sample (FilterSection::writeLane); FilterSection::runLanes
// then takes all sixteen ladders through the stretch together and leaves each
// lane's section outputs in place of its inputs.
struct FilterLanes
{
    static constexpr int kMaxSteps = 16;          // host samples per stretch
    static constexpr int kMaxSub = 4 * kMaxSteps; // sub-samples at the highest oversampling

    // Per sub-sample: in, the sources' sum already halved; out, the section's output.
    alignas (16) float left[kMaxSub][4];
    alignas (16) float right[kMaxSub][4];

    // Per host sample: both filters' coefficients, feedback, drive and level, and the blend.
    alignas (16) float gA[kMaxSteps][4], gB[kMaxSteps][4];
    alignas (16) float kA[kMaxSteps][4], kB[kMaxSteps][4];
    alignas (16) float driveA[kMaxSteps][4], driveB[kMaxSteps][4];
    alignas (16) float levelA[kMaxSteps][4], levelB[kMaxSteps][4];
    alignas (16) float blend[kMaxSteps][4];

    // The section each lane belongs to (its ladders' state); null for an unused lane.
    FilterSection* sections[4] {};

    // Set when some lane's left and right inputs differ in some sub-sample. While it
    // stays clear every right ladder would only copy its left one, so none of them runs.
    bool stereo = false;

    // Silence and neutral settings for steps first..last-1 of a lane, whose voice is
    // unused or has ended: what the ladders do there is never heard.
    void clearLane (int lane, int first, int last, int factor) noexcept;
};

// The four lanes' ladders as the kernel takes and leaves them, with each lane's
// filter modes and routing. An unused lane's values are never heard.
struct LadderLaneState
{
    // Per filter (A left, A right, B left, B right): the four stages and the
    // solver's start value, lane by lane.
    alignas (16) float state[4][5][4] {};
    FilterMode modeA[4] {}, modeB[4] {};
    bool used[4] {}, serial[4] {};
};

// Runs every used lane's four filters through `steps` host samples of `factor`
// sub-samples each, with the settings in `lanes`: the same arithmetic, bit for bit,
// as Filter::run on each filter alone.
void runLadderLanes (FilterLanes& lanes, LadderLaneState& ladders, int steps, int factor) noexcept;

} // namespace tavi
