#pragma once

// A voice's two stereo filters with their drive, level and routing (blend or
// serial). The voice calls update() once per host sample with that sample's
// control values and process() once per oversampled sub-sample. Audio thread
// only; each voice owns one section and its four filters.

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
    void update (const VoiceParams& params, const ModMatrix& matrix, const FilterControl& control) noexcept;

    // Per sub-sample. inLeft / inRight are the sources' sum already halved.
    void process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    // The n sub-samples (at most 4) of one host sample at once. In parallel routing the
    // four ladders run side by side in one vector; in serial routing A runs over all
    // sub-samples, then B.
    void processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;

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
