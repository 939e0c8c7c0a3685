#include "FilterSectionControl.h"

#include "dsp/ControlMath.h"

#include <cmath>
#include <cstring>

namespace tavi
{

// Cutoff = base x 2^(5 matrix + 5 env amount x env x velocity scale + key tracking x key
//                    + 2 aftertouch x atToFilter + LFO) x (1 + tolerance x analogue).
FilterSettings FilterSectionControl::settingsFor (Cache& cache, const FilterParams& f, float sharedOctaves,
                                                  float envScale, float key, float tolerance, float cutoffMod,
                                                  float resMod, float driveMod) noexcept
{
    FilterSettings s;
    const float octaves = 5.0f * cutoffMod + 5.0f * f.envAmount * envScale + f.keyTrack * key + sharedOctaves;
    if (octaves != cache.octaves)
    {
        cache.octaves = octaves;
        cache.scale = std::exp2 (octaves);
    }
    s.cutoff = f.cutoff * cache.scale * (1.0f + tolerance);
    s.resonance = control::clamp01 (f.resonance + resMod);
    s.drive = control::floorZero (1.0f + driveMod) * f.drive;
    if (s.drive != cache.drive || f.level != cache.level)
    {
        cache.drive = s.drive;
        cache.level = f.level;
        // The limit of level / sqrt(drive) x filter(input x drive) as drive falls to 0 is silence.
        cache.levelFactor = s.drive > 0.0f ? f.level / std::sqrt (s.drive) : 0.0f;
    }
    s.levelFactor = cache.levelFactor;
    s.mode = filterModeFromIndex (f.mode);
    return s;
}

void FilterSectionControl::prepare() noexcept
{
    lastInputsValid = false;
    changed = true;
}

void FilterSectionControl::update (const VoiceParams& p, const ModMatrix& m, const FilterControl& given,
                                   bool paramsUnchanged) noexcept
{
    // Inputs that a zero amount multiplies away count as 0, so that a moving filter
    // envelope without envelope amount (or aftertouch without its depth) does not
    // force a recompute every host sample; the settings come out the same either way.
    FilterControl c = given;
    if (p.filterA.envAmount == 0.0f && p.filterB.envAmount == 0.0f)
        c.envelope = c.velocity = 0.0f;
    if (p.atToFilter == 0.0f)
        c.aftertouch = 0.0f;

    const float mod[7] { m.amount (modDst::filterACutoff), m.amount (modDst::filterARes), m.amount (modDst::driveA),
                         m.amount (modDst::filterBCutoff), m.amount (modDst::filterBRes), m.amount (modDst::driveB),
                         m.amount (modDst::blend) };
    const auto same = [] (const auto& a, const auto& b) { return control::sameBits (a, b); };
    auto& last = lastInputs;
    if (lastInputsValid && same (c, last.control) && same (mod, last.mod)
        && (paramsUnchanged
            || (same (p.filterA, last.a) && same (p.filterB, last.b) && same (p.velToFilter, last.velToFilter)
                && same (p.atToFilter, last.atToFilter) && same (p.analogue, last.analogue)
                && same (p.blend, last.blend) && p.serial == last.serial)))
        return;

    std::memcpy (&last.control, &c, sizeof (c));
    std::memcpy (last.mod, mod, sizeof (mod));
    if (! (paramsUnchanged && lastInputsValid)) // else the kept parameters are these already
    {
        std::memcpy (&last.a, &p.filterA, sizeof (p.filterA));
        std::memcpy (&last.b, &p.filterB, sizeof (p.filterB));
        last.velToFilter = p.velToFilter;
        last.atToFilter = p.atToFilter;
        last.analogue = p.analogue;
        last.blend = p.blend;
        last.serial = p.serial;
    }
    lastInputsValid = true;
    changed = true;

    const float velocityScale = p.velToFilter * c.velocity + 1.0f - p.velToFilter;
    const float envScale = c.envelope * velocityScale;
    const float key = control::keyOctaves (c.note);
    const float sharedOctaves = 2.0f * c.aftertouch * p.atToFilter + c.lfoOctaves;

    settingsA = settingsFor (cacheA, p.filterA, sharedOctaves, envScale, key, c.toleranceA * p.analogue,
                             mod[0], mod[1], mod[2]);
    settingsB = settingsFor (cacheB, p.filterB, sharedOctaves, envScale, key, c.toleranceB * p.analogue,
                             mod[3], mod[4], mod[5]);
    blend = control::clamp01 (p.blend + mod[6]);
    serial = p.serial;
}

} // namespace tavi
