#pragma once

// The filter section's per-voice control: from the voice's parameters, its matrix
// and the note's values, each host sample's cutoff, resonance, drive and level of
// both filters, the blend and the routing. Runs on the audio thread once per host
// sample of its voice; each FilterSection owns one, and nothing is shared.

#include "Filter.h"
#include "ModMatrix.h"
#include "params/VoiceParams.h"

namespace tavi
{

// What the voice knows about the note in this host sample.
struct FilterControl
{
    int note = 60;
    float velocity = 1.0f;   // 0..1
    float aftertouch = 0.0f; // 0..1
    float envelope = 0.0f;   // filter envelope level
    float lfoOctaves = 0.0f; // LfoTargets::cutoffOctaves
    float toleranceA = 0.0f; // the voice's relative cutoff offsets (+-0.06), scaled by analogue here
    float toleranceB = 0.0f;
};

// One filter's values for a host sample.
struct FilterSettings
{
    float cutoff = 1000.0f;   // Hz, before the filter's own clamps
    float resonance = 0.0f;   // 0..1
    float drive = 1.0f;       // input gain
    float levelFactor = 1.0f; // output gain: level / sqrt(drive)
    FilterMode mode = FilterMode::lp24;
};

class FilterSectionControl
{
public:
    // Forgets the last update's inputs, so that the next update computes afresh.
    void prepare() noexcept;

    // Per host sample. paramsUnchanged: the caller knows params equal, bit for bit,
    // those of the previous call, so only the modulation and the note's values are
    // compared. A host sample that repeats the last one's inputs keeps the settings.
    void update (const VoiceParams& params, const ModMatrix& matrix, const FilterControl& note,
                 bool paramsUnchanged) noexcept;

    // True once after the settings were computed afresh (or after prepare()): the
    // filters' coefficients need a new look.
    bool takeChange() noexcept
    {
        if (! changed)
            return false;
        changed = false;
        return true;
    }

    const FilterSettings& getSettingsA() const noexcept { return settingsA; }
    const FilterSettings& getSettingsB() const noexcept { return settingsB; }
    float getBlend() const noexcept { return blend; }
    bool isSerial() const noexcept { return serial; }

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

    FilterSettings settingsA, settingsB;
    Cache cacheA, cacheB;
    Inputs lastInputs {};
    bool lastInputsValid = false;
    bool changed = true;
    float blend = 0.0f;
    bool serial = false;
};

} // namespace tavi
