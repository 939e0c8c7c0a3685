/*
 * Runs one sample through the stereo network in a fixed order: low-end narrowing, output
 * diffusion, damping blend, detune, cross taps, mid/side rotation, side synthesis, first width
 * limiter, spread taps, then second width limiter. Each stage reads block values computed by
 * setControls() and state cleared by reset(). Every delay line is read before it is written, so a
 * tap of n samples sees the value written n calls earlier. follow() is the peak follower shared by
 * both limiters.
 */
#pragma once

// StereoNetwork::process, for the translation units that run the network: it runs
// once per sample and must inline into the caller's loop.

#include "SpaceStereo.h"
#include "SpaceVector.h"

#include <cmath>

namespace tavi::vorel
{

// This is a peak follower. It moves the fraction rise towards |x| when above, and otherwise decays
// by the fraction fall. With a10 and a120, that means about 10 ms to rise and 120 ms to fall.
inline void follow (float& env, float x, float rise, float fall) noexcept
{
    const float a = std::abs (x);
    if (a > env)
        env += (a - env) * rise;
    else
        env *= 1.0f - fall;
}

forcedinline StereoSample StereoNetwork::process (float outA, float outB, float u, float transient) noexcept
{
    // Low-end narrowing.
    const float lA = narrowA.process (outA);
    const float lB = narrowB.process (outB);
    const float avg = 0.5f * (lA + lB);
    // Each channel's band below 200 Hz is pulled 85% of the way to the two channels' common low
    // band. For example, lA = 1 and lB = -1 give avg 0, so l = outA - 0.85.
    float l = outA + 0.85f * (avg - lA);
    float r = outB + 0.85f * (avg - lB);

    // Output diffusion.
    l = l * pOutDry + outputL.process (l) * pOut;
    r = r * pOutDry + outputR.process (r) * pOut;

    // Damping blend.
    l = l * dampDry + dampMix * dampL.process (l);
    r = r * dampDry + dampMix * dampR.process (r);

    // Detune.
    if (detuneActive)
    {
        const float detuneAmount = (((1.0f - link) * 0.5f + transient * link) * 0.45f + 0.28f) * u * detuneCents;
        // The detune amount in cents is split between the channels. Left reads at 2^(-a/2400),
        // which is a/2 cents down, and right at the inverse, a/2 cents up. For example, a = 1.2
        // gives a step of about 0.99965.
        const double step = std::exp2 ((double) -detuneAmount / 2400.0);
        l = processDetune (detuneL, l, step);
        r = processDetune (detuneR, r, 1.0 / step);
    }

    // Cross taps.
    const float dR = crossToneR.process (crossR[(size_t) wrapBelow (crossWrite - crossTapR, crossLength)]);
    const float dL = crossToneL.process (crossL[(size_t) wrapBelow (crossWrite - crossTapL, crossLength)]);
    crossL[(size_t) crossWrite] = l;
    crossR[(size_t) crossWrite] = r;
    if (++crossWrite == crossLength)
        crossWrite = 0;
    const float crossMid = 0.5f * (dR + dL);
    const float crossSide = 0.5f * (dR - dL);

    // Mid/side rotation.
    const float mid = 0.5f * (l + r);
    const float side = 0.5f * (l - r);
    const float hs = 0.5f * (airL.process (l) - airR.process (r));
    const float theta = (0.035f * u + 0.16f) * colour;
    // Three phases go in: theta + kHalfPi, read as the cosine; theta; and a third whose sine
    // scales the synthesised side. theta stays in 0..0.195 and the third phase in 0.102..0.138,
    // inside the 0..2 pi that Sines accepts.
    const Sines turn (theta + kHalfPi, theta, 0.12f + 0.018f * u);
    const float cosT = turn.value[0], sinT = turn.value[1];
    const float midRot = (mid * cosT - side * sinT) * midRotGain + crossMidGain * crossMid;
    const float sideRot = (mid * sinT + side * cosT) * sideRotGain + crossSideGain * crossSide + airSideGain * hs;

    // Side synthesis.
    const float z = midRot + 0.08f * sideRot;
    const float qSide = 0.5f * (side1.process (z) - side2.process (z));
    const float shaped = sideTone.process (0.36f * sideLow.process (qSide) + 0.42f * sideHigh.process (qSide));
    const float sideSynth = sideRot + 0.45f * turn.value[2] * shaped;

    // Width limiter 1.
    follow (limiter1.midEnv, midRot, a10, a120);
    follow (limiter1.sideEnv, sideSynth, a10, a120);
    {
        const float limit = 1.25f * limiter1.midEnv + 0.018f;
        // For example, midEnv 0.2 and sideEnv 0.5 give limit 0.268 and a target of 0.536, which
        // the gain approaches through a20.
        const float target = limiter1.sideEnv > limit ? limit / limiter1.sideEnv : 1.0f;
        limiter1.gain += (target - limiter1.gain) * a20;
    }
    const float l1 = (midRot + sideSynth * limiter1.gain) * norm1;
    const float r1 = (midRot - sideSynth * limiter1.gain) * norm1;

    // Spread taps. A size change moves the long one smoothly, read between two samples.
    const int shortIndex = wrapBelow (spreadWrite - spreadShort, spreadLength);
    const float ls = spreadL[(size_t) shortIndex], rsShort = spreadR[(size_t) shortIndex];
    float ll, rl;
    if (spreadGliding)
    {
        // Each sample the tap moves a fraction a20 of the remaining distance. Once within 0.001
        // samples it snaps to spreadLong and the glide ends.
        spreadTap += ((float) spreadLong - spreadTap) * a20;
        if (std::abs ((float) spreadLong - spreadTap) < 1.0e-3f)
        {
            spreadTap = (float) spreadLong;
            spreadGliding = false;
        }
        const int whole = (int) spreadTap;
        const float frac = spreadTap - (float) whole;
        // newer lies whole + spreadShort samples back and older one sample further, so frac
        // weights the older one. For example, spreadTap 1440.25 reads 75% of newer and 25% of
        // older.
        const int newer = wrapBelow (spreadWrite - whole - spreadShort, spreadLength);
        const int older = wrapBelow (newer - 1, spreadLength);
        ll = spreadL[(size_t) newer] + frac * (spreadL[(size_t) older] - spreadL[(size_t) newer]);
        rl = spreadR[(size_t) newer] + frac * (spreadR[(size_t) older] - spreadR[(size_t) newer]);
    }
    else
    {
        const int longIndex = wrapBelow (spreadWrite - spreadLong - spreadShort, spreadLength);
        ll = spreadL[(size_t) longIndex];
        rl = spreadR[(size_t) longIndex];
    }
    spreadL[(size_t) spreadWrite] = l1;
    spreadR[(size_t) spreadWrite] = r1;
    if (++spreadWrite == spreadLength)
        spreadWrite = 0;

    const float mid2 = 0.5f * (l1 + r1) + spreadMidGain * (spreadLowL.process (ll) + spreadLowR.process (rl));
    const float sideOut = 0.5f * (l1 - r1) * spreadSideGain
                        + spreadHighGain * (spreadHighL.process (ll) - spreadHighR.process (rl))
                        + spreadShortGain * (ls - rsShort)
                        + spreadAirGain * (spreadAirL.process (l1) - spreadAirR.process (r1));

    // Width limiter 2.
    follow (limiter2.midEnv, mid2, a10, a120);
    follow (limiter2.sideEnv, sideOut, a10, a120);
    {
        const float limit = limit2Gain * limiter2.midEnv + 0.018f;
        const float target = limiter2.sideEnv > limit ? limit / limiter2.sideEnv : 1.0f;
        limiter2.gain += (target - limiter2.gain) * a20;
    }
    return { (mid2 + sideOut * limiter2.gain) * norm2, (mid2 - sideOut * limiter2.gain) * norm2 };
}

} // namespace tavi::vorel
