#include "FilterSection.h"

#include "ControlMath.h"

#include <cmath>
#include <cstring>

namespace tavi
{

// Cutoff = base x 2^(5 matrix + 5 env amount x env x velocity scale + key tracking x key
//                    + 2 aftertouch x atToFilter + LFO) x (1 + tolerance x analogue).
FilterSettings FilterSection::settingsFor (Cache& cache, const FilterParams& f, float sharedOctaves, float envScale,
                                           float key, float tolerance, float cutoffMod, float resMod,
                                           float driveMod) noexcept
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

void FilterSection::prepare (float sampleRate) noexcept
{
    for (auto& f : filters)
        f.prepare (sampleRate);
    lastInputsValid = false;
    cutoffsChanged = true;
}

void FilterSection::reset() noexcept
{
    for (auto& f : filters)
        f.reset();
}

void FilterSection::update (const VoiceParams& p, const ModMatrix& m, const FilterControl& given) noexcept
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
    if (lastInputsValid && same (c, last.control) && same (mod, last.mod) && same (p.filterA, last.a)
        && same (p.filterB, last.b) && same (p.velToFilter, last.velToFilter) && same (p.atToFilter, last.atToFilter)
        && same (p.analogue, last.analogue) && same (p.blend, last.blend) && p.serial == last.serial)
        return;

    std::memcpy (&last.control, &c, sizeof (c));
    std::memcpy (last.mod, mod, sizeof (mod));
    std::memcpy (&last.a, &p.filterA, sizeof (p.filterA));
    std::memcpy (&last.b, &p.filterB, sizeof (p.filterB));
    last.velToFilter = p.velToFilter;
    last.atToFilter = p.atToFilter;
    last.analogue = p.analogue;
    last.blend = p.blend;
    last.serial = p.serial;
    lastInputsValid = true;
    cutoffsChanged = true;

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

void FilterSection::processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                  int n) noexcept
{
    const auto& a = settingsA;
    const auto& b = settingsB;
    if (cutoffsChanged)
    {
        filters[aLeft].setCutoff (a.cutoff);
        filters[aRight].setCutoff (a.cutoff);
        filters[bLeft].setCutoff (b.cutoff);
        filters[bRight].setCutoff (b.cutoff);
        cutoffsChanged = false;
    }

    if (! serial)
    {
        // A and B side by side: the four ladders share one pass per sub-sample.
        Filter* const quad[4] { &filters[aLeft], &filters[aRight], &filters[bLeft], &filters[bRight] };
        const float resonance[4] { a.resonance, a.resonance, b.resonance, b.resonance };
        const FilterMode modes[4] { a.mode, a.mode, b.mode, b.mode };
        float in[4][4], out[4][4];
        for (int i = 0; i < n; ++i)
        {
            in[i][0] = inLeft[i] * a.drive;
            in[i][1] = inRight[i] * a.drive;
            in[i][2] = inLeft[i] * b.drive;
            in[i][3] = inRight[i] * b.drive;
        }
        Filter::processQuad (quad, resonance, modes, in, out, n);
        for (int i = 0; i < n; ++i)
        {
            const float al = out[i][0] * a.levelFactor, ar = out[i][1] * a.levelFactor;
            const float bl = out[i][2] * b.levelFactor, br = out[i][3] * b.levelFactor;
            outLeft[i] = al * (1.0f - blend) + bl * blend;
            outRight[i] = ar * (1.0f - blend) + br * blend;
        }
        return;
    }

    float aInLeft[4], aInRight[4], aOutLeft[4], aOutRight[4];
    for (int i = 0; i < n; ++i)
    {
        aInLeft[i] = inLeft[i] * a.drive;
        aInRight[i] = inRight[i] * a.drive;
    }
    Filter::processPairBlock (filters[aLeft], filters[aRight], aInLeft, aInRight, a.resonance, a.mode, aOutLeft,
                              aOutRight, n);

    // Serial: A's output is B's input.
    float bInLeft[4], bInRight[4];
    for (int i = 0; i < n; ++i)
    {
        bInLeft[i] = aOutLeft[i] * a.levelFactor * b.drive;
        bInRight[i] = aOutRight[i] * a.levelFactor * b.drive;
    }
    float bOutLeft[4], bOutRight[4];
    Filter::processPairBlock (filters[bLeft], filters[bRight], bInLeft, bInRight, b.resonance, b.mode, bOutLeft,
                              bOutRight, n);

    for (int i = 0; i < n; ++i)
    {
        outLeft[i] = bOutLeft[i] * b.levelFactor;
        outRight[i] = bOutRight[i] * b.levelFactor;
    }
}

} // namespace tavi
