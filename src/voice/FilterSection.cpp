#include "FilterSection.h"

#include "ControlMath.h"

#include <cmath>

namespace tavi
{

namespace
{

// Cutoff = base x 2^(5 matrix + 5 env amount x env x velocity scale + key tracking x key
//                    + 2 aftertouch x atToFilter + LFO) x (1 + tolerance x analogue).
FilterSettings settingsFor (const FilterParams& f, float sharedOctaves, float envScale, float key, float tolerance,
                            float cutoffMod, float resMod, float driveMod) noexcept
{
    FilterSettings s;
    const float octaves = 5.0f * cutoffMod + 5.0f * f.envAmount * envScale + f.keyTrack * key + sharedOctaves;
    s.cutoff = f.cutoff * std::exp2 (octaves) * (1.0f + tolerance);
    s.resonance = control::clamp01 (f.resonance + resMod);
    s.drive = control::floorZero (1.0f + driveMod) * f.drive;
    // The limit of level / sqrt(drive) x filter(input x drive) as drive falls to 0 is silence.
    s.levelFactor = s.drive > 0.0f ? f.level / std::sqrt (s.drive) : 0.0f;
    s.mode = filterModeFromIndex (f.mode);
    return s;
}

} // namespace

void FilterSection::prepare (float sampleRate) noexcept
{
    for (auto& f : filters)
        f.prepare (sampleRate);
}

void FilterSection::reset() noexcept
{
    for (auto& f : filters)
        f.reset();
}

void FilterSection::update (const VoiceParams& p, const ModMatrix& m, const FilterControl& c) noexcept
{
    const float velocityScale = p.velToFilter * c.velocity + 1.0f - p.velToFilter;
    const float envScale = c.envelope * velocityScale;
    const float key = control::keyOctaves (c.note);
    const float sharedOctaves = 2.0f * c.aftertouch * p.atToFilter + c.lfoOctaves;

    settingsA = settingsFor (p.filterA, sharedOctaves, envScale, key, c.toleranceA * p.analogue,
                             m.amount (modDst::filterACutoff), m.amount (modDst::filterARes), m.amount (modDst::driveA));
    settingsB = settingsFor (p.filterB, sharedOctaves, envScale, key, c.toleranceB * p.analogue,
                             m.amount (modDst::filterBCutoff), m.amount (modDst::filterBRes), m.amount (modDst::driveB));
    blend = control::clamp01 (p.blend + m.amount (modDst::blend));
    serial = p.serial;
}

void FilterSection::process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    const auto& a = settingsA;
    const auto& b = settingsB;

    float aLeftOut, aRightOut;
    Filter::processPair (filters[aLeft], filters[aRight], inLeft * a.drive, inRight * a.drive, a.cutoff, a.resonance,
                         a.mode, aLeftOut, aRightOut);
    aLeftOut *= a.levelFactor;
    aRightOut *= a.levelFactor;

    const float bInLeft = (serial ? aLeftOut : inLeft) * b.drive;
    const float bInRight = (serial ? aRightOut : inRight) * b.drive;
    float bLeftOut, bRightOut;
    Filter::processPair (filters[bLeft], filters[bRight], bInLeft, bInRight, b.cutoff, b.resonance, b.mode,
                         bLeftOut, bRightOut);
    bLeftOut *= b.levelFactor;
    bRightOut *= b.levelFactor;

    if (serial)
    {
        outLeft = bLeftOut;
        outRight = bRightOut;
    }
    else
    {
        outLeft = aLeftOut * (1.0f - blend) + bLeftOut * blend;
        outRight = aRightOut * (1.0f - blend) + bRightOut * blend;
    }
}

} // namespace tavi
