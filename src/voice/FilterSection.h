#pragma once

// A voice's two stereo filters with their drive, level and routing (blend or
// serial). The voice calls update() and writeLane() once per host sample with that
// sample's control values; runLanes() then runs the sub-samples of up to four
// voices' sections together (process() is the same work for one sub-sample of one
// section). Audio thread only; each voice owns one section and its four filters.

#include "Filter.h"
#include "ModMatrix.h"
#include "params/VoiceParams.h"

namespace tavi
{

// What the voice knows about the note in this host sample.
struct FilterControl
{
    int note = 60;
    float velocity = 1.0f;      // 0..1
    float aftertouch = 0.0f;    // 0..1
    float envelope = 0.0f;      // filter envelope level
    float lfoOctaves = 0.0f;    // LfoTargets::cutoffOctaves
    float toleranceA = 0.0f;    // the voice's relative cutoff offsets (+-0.06), scaled by analogue here
    float toleranceB = 0.0f;
};

class FilterSection;

// The filter work of up to four voices over a stretch of host samples, one voice
// per lane. Each voice writes its halved source sum per sub-sample and its
// settings per host sample (FilterSection::writeLane); FilterSection::runLanes
// then takes all sixteen ladders through the stretch together and leaves each
// lane's section outputs in place of its inputs. Ladders of different voices
// have no dependency on each other, so running them side by side fills the
// vector lanes and overlaps their long serial chains.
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

// One filter's values for a host sample.
struct FilterSettings
{
    float cutoff = 1000.0f;     // Hz, before the filter's own clamps
    float resonance = 0.0f;     // 0..1
    float drive = 1.0f;         // input gain
    float levelFactor = 1.0f;   // output gain: level / sqrt(drive)
    FilterMode mode = FilterMode::lp24;
};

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
    void update (const VoiceParams& params, const ModMatrix& matrix, const FilterControl& control,
                 bool paramsUnchanged = false) noexcept;

    // Per sub-sample. inLeft / inRight are the sources' sum already halved.
    void process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    // Per host sample after update(), for the lane path: brings the coefficients up to
    // date and writes this sample's settings into the lane's step.
    void writeLane (FilterLanes& lanes, int lane, int step) noexcept;

    // Runs every used lane's four filters through `steps` host samples of `factor`
    // sub-samples each: the same arithmetic, bit for bit, as process() on each voice
    // alone. The lanes' modes and routing are those of their last update().
    static void runLanes (FilterLanes& lanes, int steps, int factor) noexcept;

    const FilterSettings& getSettingsA() const noexcept { return settingsA; }
    const FilterSettings& getSettingsB() const noexcept { return settingsB; }
    float getBlend() const noexcept { return blend; }
    const Filter& getFilter (int index) const noexcept { return filters[index & 3]; }

private:
    // Keeps the exp2 and the square root of the last host sample when their inputs repeat.
    struct Cache
    {
        float octaves = 0.0f, scale = 1.0f;
        float drive = 1.0f, level = 1.0f, levelFactor = 1.0f;
    };
    static FilterSettings settingsFor (Cache& cache, const FilterParams& f, float sharedOctaves, float envScale,
                                       float key, float tolerance, float cutoffMod, float resMod, float driveMod) noexcept;

    // Everything update() reads, as of its last full run; a host sample that repeats it
    // bit for bit keeps the settings, and the filters' coefficients need no new look.
    struct Inputs
    {
        FilterControl control;
        FilterParams a, b;
        float velToFilter, atToFilter, analogue, blend;
        float mod[7];
        bool serial;
    };

    Filter filters[4];
    FilterSettings settingsA, settingsB;
    Cache cacheA, cacheB;
    Inputs lastInputs {};
    bool lastInputsValid = false;
    bool cutoffsChanged = true;
    float blend = 0.0f;
    bool serial = false;
};

} // namespace tavi
