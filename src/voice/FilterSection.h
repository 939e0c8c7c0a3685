#pragma once

// A voice's two stereo filters with their drive, level and routing (blend or
// serial). The voice calls update() and writeLane() once per host sample with that
// sample's control values; runLanes() then runs the sub-samples of up to four
// voices' sections together (process() is the same work for one sub-sample of one
// section). Audio thread only; each voice owns one section and its four filters.
//
// The settings come from the section's control (FilterSectionControl.h); the lanes
// of four voices run in the vector kernel (FilterSectionLanes.h). The section owns
// the ladders' state and hands it to the kernel once per stretch.

#include "Filter.h"
#include "FilterSectionControl.h"
#include "FilterSectionLanes.h"
#include "ModMatrix.h"
#include "params/VoiceParams.h"

namespace tavi
{

class FilterSection
{
public:
    enum FilterIndex
    {
        aLeft = 0,
        aRight,
        bLeft,
        bRight
    };

    // The oversampled rate.
    void prepare (float sampleRate) noexcept;

    // Note on: clears all four filters' states.
    void reset() noexcept;

    // Per host sample: cutoff, resonance, drive and level of both filters, and the blend.
    // paramsUnchanged: the caller knows params equal, bit for bit, those of the previous
    // call, so only the modulation and the note's values are compared.
    void update (const VoiceParams& params, const ModMatrix& matrix, const FilterControl& note,
                 bool paramsUnchanged = false) noexcept
    {
        sectionControl.update (params, matrix, note, paramsUnchanged);
    }

    // Per sub-sample. inLeft / inRight are the sources' sum already halved.
    void process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    // Per host sample after update(), for the lane path: brings the coefficients up to
    // date and writes this sample's settings into the lane's step.
    void writeLane (FilterLanes& lanes, int lane, int step) noexcept;

    // Runs every used lane's four filters through `steps` host samples of `factor`
    // sub-samples each: the same arithmetic, bit for bit, as process() on each voice
    // alone. The lanes' modes and routing are those of their last update().
    static void runLanes (FilterLanes& lanes, int steps, int factor) noexcept;

    const FilterSettings& getSettingsA() const noexcept { return sectionControl.getSettingsA(); }
    const FilterSettings& getSettingsB() const noexcept { return sectionControl.getSettingsB(); }
    float getBlend() const noexcept { return sectionControl.getBlend(); }
    const Filter& getFilter (int index) const noexcept { return filters[index & 3]; }

private:
    Filter filters[4];
    FilterSectionControl sectionControl;
};

} // namespace tavi
