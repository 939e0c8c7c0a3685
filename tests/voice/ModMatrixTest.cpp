/*
 * Checks that ModMatrix turns its slots into per-destination amounts: each slot adds source value
 * × amount, the sums are rebuilt on every process call, and off, tiny, NaN or out-of-range slots
 * add nothing. A ControlChain fixture then runs one voice's control path per host sample:
 * envelopes and LFOs first, then the matrix from their values and the performance inputs, then the
 * filter section from the matrix. Because the LFOs read matrix amounts before the matrix updates,
 * rate and depth modulation lag one sample, which one test pins down. Other tests route each
 * source to filter A's cutoff and push every destination to full scale while checking the filters
 * stay finite.
 */
#include "voice/Envelope.h"
#include "voice/FilterSection.h"
#include "voice/Lfo.h"
#include "voice/ModMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavi;

namespace
{

// Distinct source values, so a wrong source index shows.
ModSourceValues distinctSources()
{
    ModSourceValues v {};
    // Source 0 stays at zero; the others alternate sign with growing size, -0.1, 0.15, -0.2 and so
    // on, so a wrong index or sign reads a different value.
    for (int s = 1; s < kNumModSources; ++s)
        v[(size_t) s] = 0.05f * (float) (s + 1) * (s % 2 == 0 ? 1.0f : -1.0f);
    return v;
}

} // namespace

TEST (ModMatrix, EverySourceReachesEveryDestinationScaledByTheAmount)
{
    const auto sources = distinctSources();
    VoiceParams p;
    ModMatrix m;

    for (int32_t src = 1; src < kNumModSources; ++src)
        for (int32_t dst = 1; dst < kNumModDestinations; ++dst)
        {
            // The slot index (src + dst) mod 12 rotates through all twelve slots, and the slot is
            // cleared right after, so only one route is live per check.
            p.mod[(size_t) ((src + dst) % 12)] = { src, dst, -0.7f };
            m.process (p.mod, sources);
            p.mod[(size_t) ((src + dst) % 12)] = {};

            // Every destination is read, including 0, so a route leaking into a neighbour fails
            // too.
            for (int32_t d = 0; d < kNumModDestinations; ++d)
                ASSERT_EQ (m.amount (d), d == dst ? sources[(size_t) src] * -0.7f : 0.0f)
                    << "source " << src << " to " << dst << ", reading " << d;
        }
}

TEST (ModMatrix, SlotsOnOneDestinationAddUpAndAreRebuiltEverySample)
{
    VoiceParams p;
    ModSourceValues sources {};
    sources[modSrc::velocity] = 0.8f;
    sources[modSrc::key] = 1.0f;
    p.mod[0] = { modSrc::velocity, modDst::pitchAll, 0.5f };
    p.mod[5] = { modSrc::key, modDst::pitchAll, -0.25f };
    p.mod[11] = { modSrc::key, modDst::pitchAll, 1.0f };

    ModMatrix m;
    m.process (p.mod, sources);
    // 0.8 × 0.5 + 1 × -0.25 + 1 × 1 = 1.15.
    EXPECT_FLOAT_EQ (m.amount (modDst::pitchAll), 0.4f - 0.25f + 1.0f);

    p.mod[11] = {};
    sources[modSrc::velocity] = 0.0f;
    // Only slot 5 still adds anything; if process added onto the previous amounts instead of
    // rebuilding them, this would not fall to -0.25.
    m.process (p.mod, sources);
    EXPECT_FLOAT_EQ (m.amount (modDst::pitchAll), -0.25f);
}

TEST (ModMatrix, SkipsOffSlotsTinyAmountsAndIndicesOutOfRange)
{
    VoiceParams p;
    p.mod[0] = { modSrc::off, modDst::amp, 1.0f };
    p.mod[1] = { modSrc::velocity, modDst::off, 1.0f };
    p.mod[2] = { modSrc::velocity, modDst::amp, 1.0e-7f };
    // Source 11 and destination 48 lie past their ranges, -1 and -3 below them.
    p.mod[3] = { 11, modDst::amp, 1.0f };
    p.mod[4] = { -1, modDst::amp, 1.0f };
    p.mod[5] = { modSrc::velocity, 48, 1.0f };
    p.mod[6] = { modSrc::velocity, -3, 1.0f };
    p.mod[7] = { modSrc::velocity, modDst::amp, std::nanf ("") };

    ModSourceValues sources;
    sources.fill (1.0f);
    ModMatrix m;
    m.process (p.mod, sources);

    // Reading -1 and kNumModDestinations shows amount returns 0 outside the range.
    for (int32_t d = -1; d <= kNumModDestinations; ++d)
        EXPECT_EQ (m.amount (d), 0.0f) << d;
}

TEST (ModMatrix, EffectAmountsAreTheLastElevenDestinationsInOrder)
{
    VoiceParams p;
    ModSourceValues sources {};
    sources[modSrc::modWheel] = 1.0f;
    // Slot i routes the mod wheel to the i-th effect destination at 0.01 × (i + 1), so both order
    // and offset show in effectAmounts.
    for (int i = 0; i < kNumEffectModDestinations; ++i)
        p.mod[(size_t) i] = { modSrc::modWheel, modDst::spaceDecay + i, 0.01f * (float) (i + 1) };
    p.mod[11] = { modSrc::modWheel, modDst::fmOsc1 + 3, 0.9f }; // the destination just before them

    ModMatrix m;
    m.process (p.mod, sources);
    for (int i = 0; i < kNumEffectModDestinations; ++i)
        EXPECT_FLOAT_EQ (m.effectAmounts()[i], 0.01f * (float) (i + 1)) << i;

    // reset clears the effect amounts too.
    m.reset();
    EXPECT_EQ (m.effectAmounts()[0], 0.0f);
}

namespace
{

// The control side of one voice in the order it runs each host sample:
// envelopes, LFOs (reading the matrix's amounts from the previous sample),
// matrix, then filters.
struct ControlChain
{
    ControlChain()
    {
        for (auto* e : { &envFilter, &envAmp, &env3 })
            e->prepare (kRate);
        lfo1.prepare (kRate);
        lfo2.prepare (kRate);
        filters.prepare (kRate);
    }

    // noteOn loads the envelope settings from params, so a test must set them before calling it;
    // it also starts LFO 1's delay fade-in and clears the filters.
    void noteOn()
    {
        envFilter.setParameters (params.filterEnv, 1.0f);
        envAmp.setParameters (params.ampEnv, 1.0f);
        env3.setParameters (params.env3, 1.0f);
        for (auto* e : { &envFilter, &envAmp, &env3 })
            e->noteOn();
        lfo1.startFadeIn (params.lfo1Delay);
        filters.reset();
    }

    void step()
    {
        // Sources not set below stay 0 for the matrix.
        ModSourceValues s {};
        s[modSrc::envFilter] = envFilter.process();
        s[modSrc::envAmp] = envAmp.process();
        s[modSrc::env3] = env3.process();
        // Rate and depth come from matrix.amount before matrix.process runs below, so the LFOs use
        // the previous sample's values; on the first step every amount is still zero.
        s[modSrc::lfo1] = lfo1.process (params.lfo1Rate, matrix.amount (modDst::lfo1Rate), lfoWaveFromIndex (params.lfo1Wave));
        s[modSrc::lfo2] = lfo2.process (params.lfo2Rate, matrix.amount (modDst::lfo2Rate), LfoWave::sine);
        const float out1 = lfo1Output (s[modSrc::lfo1], params.lfo1Depth, matrix.amount (modDst::lfo1Depth));
        const float out2 = lfo2Output (s[modSrc::lfo2], params.lfo2Depth, matrix.amount (modDst::lfo2Depth), modWheel,
                                       aftertouch, params.atToVibrato);
        targets = lfoTargets (params.lfo1Dest, out1, params.lfo2Dest, out2);
        s[modSrc::velocity] = velocity;
        s[modSrc::aftertouch] = aftertouch;
        s[modSrc::modWheel] = modWheel;
        // Key is in octaves from note 60: note 84 gives 2, note 0 gives -5.
        s[modSrc::key] = (float) (note - 60) / 12.0f;
        s[modSrc::random] = random;
        matrix.process (params.mod, s);

        FilterControl c;
        c.note = note;
        c.velocity = velocity;
        c.aftertouch = aftertouch;
        c.envelope = s[modSrc::envFilter];
        c.lfoOctaves = targets.cutoffOctaves;
        // The filter section reads this sample's matrix amounts and the LFOs' cutoff octaves.
        filters.update (params, matrix, c);
    }

    static constexpr float kRate = 48000.0f;
    VoiceParams params;
    int note = 60;
    float velocity = 1.0f, aftertouch = 0.0f, modWheel = 0.0f, random = 0.0f;
    Envelope envFilter, envAmp, env3;
    Lfo lfo1, lfo2;
    ModMatrix matrix;
    FilterSection filters;
    LfoTargets targets;
};

} // namespace

TEST (ModulationChain, LfoRateAndDepthModulationTakeEffectOneHostSampleLate)
{
    ControlChain c;
    c.params.lfo1Rate = 100.0f;
    c.params.lfo1Depth = 0.0f;
    c.params.lfo1Dest = 2; // VCF
    c.params.lfo1Wave = 2; // square: full output from the first sample
    c.params.mod[0] = { modSrc::velocity, modDst::lfo1Rate, 0.5f };
    c.params.mod[1] = { modSrc::velocity, modDst::lfo1Depth, 1.0f };
    c.noteOn();

    const float increment = 100.0f / ControlChain::kRate;
    // First step: amounts are still zero, so the phase moves one plain increment and depth 0 keeps
    // the cutoff target at 0.
    c.step();
    EXPECT_NEAR (c.lfo1.getPhase(), increment, 1.0e-7f);
    EXPECT_EQ (c.targets.cutoffOctaves, 0.0f);

    // Second step: velocity 1 × 0.5 rate modulation doubles the rate, so the phase reaches 1 + 2
    // increments; depth 0 + 1 lets the square's +1 reach the cutoff at 3 octaves.
    c.step();
    EXPECT_NEAR (c.lfo1.getPhase(), 3.0f * increment, 1.0e-7f);
    EXPECT_EQ (c.targets.cutoffOctaves, 3.0f);
}

TEST (ModulationChain, EachSourceMovesFilterACutoffThroughTheMatrix)
{
    // One slot at +20 % from each source to "Filter A cutoff": the cutoff moves by
    // 2^(5 x 0.2 x source) with the source's live value.
    struct Case
    {
        int32_t source;
        void (*setUp) (ControlChain&);
        int samples;
        float sourceValue;
    };
    // The envelope cases run one second so each envelope settles at the listed value; the rest
    // need one step. LFO 2 taking phase 0.75 sits at the sine's trough, -1.
    const Case cases[] = {
        { modSrc::lfo1, [] (ControlChain& c) { c.params.lfo1Wave = 2; }, 1, 1.0f },
        { modSrc::lfo2, [] (ControlChain& c) { c.lfo2.takePhase (0.75f); }, 1, -1.0f },
        { modSrc::envFilter, [] (ControlChain& c) { c.params.filterEnv = { 0.001f, 0.1f, 0.25f, 0.1f }; }, 48000, 0.25f },
        { modSrc::envAmp, [] (ControlChain& c) { c.params.ampEnv = { 0.001f, 0.1f, 0.5f, 0.1f }; }, 48000, 0.5f },
        { modSrc::velocity, [] (ControlChain& c) { c.velocity = 0.6f; }, 1, 0.6f },
        { modSrc::aftertouch, [] (ControlChain& c) { c.aftertouch = 0.3f; }, 1, 0.3f },
        { modSrc::modWheel, [] (ControlChain& c) { c.modWheel = 0.9f; }, 1, 0.9f },
        { modSrc::key, [] (ControlChain& c) { c.note = 84; }, 1, 2.0f },
        { modSrc::random, [] (ControlChain& c) { c.random = -0.4f; }, 1, -0.4f },
        { modSrc::env3, [] (ControlChain& c) { c.params.env3 = { 0.001f, 0.1f, 0.75f, 0.1f }; }, 48000, 0.75f },
    };

    for (const auto& k : cases)
    {
        ControlChain c;
        c.params.filterA.cutoff = 500.0f;
        c.params.filterA.keyTrack = 0.0f;
        // Slot 3 carries the route; keyTrack 0 keeps the note from moving the cutoff except
        // through the key source.
        c.params.mod[3] = { k.source, modDst::filterACutoff, 0.2f };
        k.setUp (c);
        c.noteOn();
        for (int i = 0; i < k.samples; ++i)
            c.step();

        // With amount 0.2 the scale is 2^(5 × 0.2 × source) = 2^source: velocity 0.6 gives 500 ×
        // 2^0.6, about 757.9 Hz.
        EXPECT_NEAR (c.filters.getSettingsA().cutoff, 500.0f * std::exp2 (k.sourceValue), 0.01f)
            << "source " << k.source;
        // The route reaches filter A only; filter B keeps its own cutoff.
        EXPECT_EQ (c.filters.getSettingsB().cutoff, c.params.filterB.cutoff) << "source " << k.source;
    }
}

TEST (ModulationChain, EveryRouteAtFullScaleKeepsTheFiltersFinite)
{
    // All twelve slots on one destination, driven by the key source at the top
    // and bottom notes, with full resonance and drive.
    for (int note : { 0, 127 })
        for (int32_t dst = 1; dst < kNumModDestinations; ++dst)
            for (float amount : { -1.0f, 1.0f })
            {
                ControlChain c;
                // Note 0 makes the key source -5 and note 127 about 5.58, so twelve slots at ±1
                // sum to roughly ±67 on the chosen destination.
                c.note = note;
                c.params.filterA.resonance = c.params.filterB.resonance = 1.0f;
                c.params.filterA.drive = c.params.filterB.drive = std::pow (10.0f, 24.0f / 20.0f);
                c.params.lfo1Rate = c.params.lfo2Rate = 20.0f;
                for (auto& slot : c.params.mod)
                    slot = { modSrc::key, dst, amount };
                c.noteOn();

                bool finite = true;
                float x = 0.5f;
                for (int i = 0; i < 200; ++i)
                {
                    c.step();
                    // Two filter samples run for each control step.
                    for (int sub = 0; sub < 2; ++sub)
                    {
                        // The input alternates between +0.5 and -0.5 on every call, with the right
                        // input at 0.7 of it.
                        x = -x;
                        float l = 0.0f, r = 0.0f;
                        c.filters.process (x, 0.7f * x, l, r);
                        finite = finite && std::isfinite (l) && std::isfinite (r);
                    }
                }
                // Rate destinations push the LFO phases too, so those must stay finite as well.
                finite = finite && std::isfinite (c.lfo1.getPhase()) && std::isfinite (c.lfo2.getPhase());
                EXPECT_TRUE (finite) << "note " << note << ", destination " << dst << ", amount " << amount;
            }
}

TEST (ModMatrix, ASlotMovedToAnotherDestinationLeavesTheOldOneAtZero)
{
    VoiceParams p;
    ModSourceValues sources {};
    sources[modSrc::modWheel] = 1.0f;
    p.mod[3] = { modSrc::modWheel, modDst::filterACutoff, 0.5f };

    ModMatrix m;
    m.process (p.mod, sources);
    ASSERT_FLOAT_EQ (m.amount (modDst::filterACutoff), 0.5f);

    // Only the destination changes; the old one must fall to 0 because amounts are rebuilt on
    // every call.
    p.mod[3].destination = modDst::pan;
    m.process (p.mod, sources);
    EXPECT_EQ (m.amount (modDst::filterACutoff), 0.0f);
    EXPECT_FLOAT_EQ (m.amount (modDst::pan), 0.5f);

    p.mod[3] = {};
    m.process (p.mod, sources);
    EXPECT_EQ (m.amount (modDst::pan), 0.0f) << "a slot switched off stops contributing";
}
