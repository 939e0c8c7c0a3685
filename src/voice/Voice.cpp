/*
 * Runs one voice per host sample and renders voices in groups. renderSources steps the envelopes,
 * drift, LFOs and the mod matrix. From them it derives pitch, gain and pan, passes these to the
 * oscillator bank, the sample player and the filters, and writes the voice's oversampled
 * sub-samples into its lane of a shared FilterLanes block. renderGroup drives up to
 * FilterLanes::kWidth voices through the same stretches of at most kMaxSteps host samples and
 * filters all lanes in one kernel call. Then mixLane decimates each lane to the host rate, applies
 * the per-step gains and adds the result to the output. When no control input can move, coast
 * finishes the stretch by stepping only the state that keeps changing on its own.
 */
#include "Voice.h"

#include "dsp/ControlMath.h"
#include "dsp/ForceInline.h"
#include "dsp/VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavi
{

namespace
{

// Stacked "Key" slots on "Pitch all" can ask for hundreds of octaves; beyond this
// range the oscillators only produce DC or alias anyway.
constexpr float kLowestSemitones = -120.0f;
constexpr float kHighestSemitones = 96.0f;

// Glide offsets below this many semitones snap to 0. An exponential decay only approaches zero,
// and canCoast needs glideOffset to be exactly 0.
constexpr float kGlideEnd = 0.0005f;

// One flag at file scope, shared by every voice of every instance; only setCoastingAllowed writes
// it.
bool coastingAllowed = true;

} // namespace

void Voice::prepare (float hostSampleRate, int oversamplingFactor, int index) noexcept
{
    hostRate = hostSampleRate > 0.0f ? hostSampleRate : 48000.0f;
    factor = oversamplingFactor >= 3 ? 4 : (oversamplingFactor == 2 ? 2 : 1);
    // Odd indices get +1 and even ones −1, so spread pushes neighbouring voices to opposite sides.
    spreadSide = (index & 1) != 0 ? 1.0f : -1.0f;

    const float audioRate = hostRate * static_cast<float> (factor);
    bank.prepare (audioRate);
    samplePlayer.prepare (hostRate, factor);
    filters.prepare (audioRate);
    filters.reset();
    for (auto& d : decimators)
        d.prepare (factor);
    rightDecimatorResting = false;
    centredRun = 0;
    sourceModValid = false;
    // No clamped pitch has these bits, so the first host sample always computes baseHz.
    baseHzSemitones = std::numeric_limits<float>::quiet_NaN();
    for (auto& e : envelopes)
        e.prepare (hostRate);
    envelopeInputsValid = false;
    lastParamsValid = false;
    lfo1.prepare (hostRate);
    lfo2.prepare (hostRate);
    matrix.reset();

    // Fixed seeds: voice i sounds the same in every session and every instance.
    uint32_t x = 0x7F4A7C15u + 0x9E3779B9u * static_cast<uint32_t> (index + 1);
    const auto draw = [&x] { return control::bipolar (control::xorshift (x)); };

    float detune[4], shape[4];
    for (auto& d : detune)
        d = draw() * 5.0f;
    for (auto& s : shape)
        s = draw() * 0.03f;
    // tolerances holds detune in 0..3 and shape offsets in 4..7. Entries 8 and 9 go to the
    // filters, and entry 10 scales the envelope times.
    std::copy (detune, detune + 4, tolerances);
    std::copy (shape, shape + 4, tolerances + 4);
    tolerances[8] = draw() * 0.06f;
    tolerances[9] = draw() * 0.06f;
    tolerances[10] = draw() * 0.1f;
    bank.setTolerances (detune, shape);

    // Drift targets and per-note random values continue the same sequence.
    randomState = x;
    const float d = control::bipolar (control::xorshift (randomState));
    // The first target change comes after (0.5d + 1) × 0.5 s. For example d = 0 gives 24000
    // samples at 48 kHz, so each voice changes at its own moment; later changes come every 0.5 s.
    driftCountdown = static_cast<int32_t> ((0.5f * d + 1.0f) * 0.5f * hostRate);
    drift = driftTarget = 0.0f;
    // One-pole coefficient with a 0.4 s time constant, applied once per host sample.
    driftCoeff = 1.0f - std::exp (-1.0f / (0.4f * hostRate));

    age = 0;
    glideOffset = glideFactor = 0.0f;
    noteRandom = 0.0f;
    lastSemitones = lastGain = 0.0f;
}

void Voice::refreshEnvelopes (const VoiceParams& p) noexcept
{
    auto& last = lastEnvelopeInputs;
    // The envelope parameters and analogue are compared by bits. Only a change reaches
    // setParameters, so a held note pays one comparison per sample.
    if (envelopeInputsValid && std::memcmp (&p.filterEnv, &last.env[filterEnvelope], sizeof (EnvParams)) == 0
        && std::memcmp (&p.ampEnv, &last.env[ampEnvelope], sizeof (EnvParams)) == 0
        && std::memcmp (&p.env3, &last.env[envelope3], sizeof (EnvParams)) == 0
        && std::memcmp (&p.analogue, &last.analogue, sizeof (float)) == 0)
        return;

    last.env[filterEnvelope] = p.filterEnv;
    last.env[ampEnvelope] = p.ampEnv;
    last.env[envelope3] = p.env3;
    last.analogue = p.analogue;
    envelopeInputsValid = true;

    // For example tolerances[10] = 0.05 with analogue 1 stretches every envelope time by 1.05.
    const float timeScale = 1.0f + tolerances[10] * p.analogue;
    envelopes[filterEnvelope].setParameters (p.filterEnv, timeScale);
    envelopes[ampEnvelope].setParameters (p.ampEnv, timeScale);
    envelopes[envelope3].setParameters (p.env3, timeScale);
}

void Voice::start (int newNote, float newVelocity, int newSource, const VoiceParams* own) noexcept
{
    hasOwnParams = own != nullptr;
    if (own != nullptr)
        ownParams = *own;
    note = newNote;
    velocity = newVelocity;
    source = newSource;
    track = -1;

    // Forces the next renderSources to compare and copy the parameters, because params() may now
    // point at a different set.
    lastParamsValid = false;
    const auto& p = params();
    bank.startNote (p.oscReset);
    filters.reset();

    // Attack from the current level: a retriggered voice does not click.
    refreshEnvelopes (p);
    for (auto& e : envelopes)
        e.noteOn();

    lfo1.startFadeIn (p.lfo1Delay);
    // A new value per note, read by the matrix as a mod source.
    noteRandom = control::bipolar (control::xorshift (randomState));
    age = 0;
    glideOffset = 0.0f;
    glideFactor = 0.0f;
}

void Voice::release() noexcept
{
    for (auto& e : envelopes)
        e.noteOff();
}

void Voice::slide (int newNote, float newVelocity, const VoiceParams& own, float glideSeconds) noexcept
{
    hasOwnParams = true;
    ownParams = own;
    lastParamsValid = false;
    for (auto& e : envelopes)
        e.slide();

    // The offset accumulates, so a glide still in progress keeps its remainder. Sliding from 60 to
    // 64 adds −4, so the pitch starts at the old note and decays toward the new one.
    glideOffset += static_cast<float> (note - newNote);
    note = newNote;
    velocity = newVelocity;
    age = 0;
    // Per-host-sample multiplier with a time constant of a quarter of the glide time. After
    // glideSeconds, −4 has shrunk to about −0.07. Glides of 0.5 ms or less give 0, which clears
    // the offset on the next sample.
    glideFactor = glideSeconds > 0.0005f ? std::exp (-1.0f / (0.25f * glideSeconds * hostRate)) : 0.0f;
}

void Voice::takeLfoPhases (bool lfo1Synced, float lfo1Phase, float lfo2Phase) noexcept
{
    // LFO 1 follows the shared phase only while synced; LFO 2 always follows it.
    if (lfo1Synced)
        lfo1.takePhase (lfo1Phase);
    lfo2.takePhase (lfo2Phase);
}

void Voice::render (float* left, float* right, int numSamples, const Performance& perf) noexcept
{
    FilterLanes lanes;
    Voice* const group[1] { this };
    renderGroup (group, 1, lanes, left, right, numSamples, perf);
}

void Voice::renderGroup (Voice* const* group, int count, FilterLanes& lanes, float* left, float* right,
                         int numSamples, const Performance& perf) noexcept
{
    count = std::clamp (count, 0, FilterLanes::kWidth);
    if (count == 0)
        return;
    const int factor = group[0]->factor;
    // Up to four voices run four lanes wide; the kernel reads no lane beyond.
    const int width = count <= 4 ? 4 : FilterLanes::kWidth;
    for (int lane = width; lane < FilterLanes::kWidth; ++lane)
        lanes.sections[lane] = nullptr;

    for (int start = 0; start < numSamples; start += FilterLanes::kMaxSteps)
    {
        const int steps = std::min (FilterLanes::kMaxSteps, numSamples - start);
        lanes.stereo = false;

        int counts[FilterLanes::kWidth] {};
        int longest = 0;
        for (int lane = 0; lane < width; ++lane)
        {
            Voice* const v = lane < count ? group[lane] : nullptr;
            if (v != nullptr && v->isActive())
            {
                // Only the first stretch of a call compares parameters by bits; see renderSources.
                counts[lane] = v->renderSources (lanes, lane, steps, start == 0, perf);
                lanes.sections[lane] = &v->filters;
                longest = std::max (longest, counts[lane]);
            }
            else
            {
                lanes.sections[lane] = nullptr; // the kernel clears the lane where it reads it
            }
        }
        // No lane produced a step. Voices cannot restart within a render call, so later stretches
        // would be silent too.
        if (longest == 0)
            return;

        // Runs as long as the longest lane; shorter lanes had their tails cleared by clearLane.
        FilterSection::runLanes (lanes, longest, factor);

        for (int lane = 0; lane < count; ++lane)
            if (counts[lane] > 0)
                group[lane]->mixLane (lanes, lane, counts[lane], left + start, right + start);
    }
}

KOLT_FORCE_INLINE void Voice::storeSubSamples (FilterLanes& lanes, int lane, int first, const float* left,
                                                const float* right, int count) noexcept
{
    bool stereo = false;
    for (int k = 0; k < count; ++k)
    {
        // Halved here, before the filters. The stereo test then lets the kernel and mixLane take
        // their mono paths when the two sides match bit for bit.
        lanes.left[first + k][lane] = left[k] * 0.5f;
        lanes.right[first + k][lane] = right[k] * 0.5f;
        stereo = stereo || lanes.left[first + k][lane] != lanes.right[first + k][lane];
    }
    lanes.stereo = lanes.stereo || stereo;
    stretchStereo = stretchStereo || stereo;
}

KOLT_FORCE_INLINE void Voice::renderSubSamples (FilterLanes& lanes, int lane, int step, bool sampling) noexcept
{
    // Four entries cover the largest oversampling factor. Sub-samples of host step s start at s ×
    // factor.
    float left[4], right[4];
    for (int k = 0; k < factor; ++k)
    {
        left[k] = right[k] = 0.0f;
        bank.process (left[k], right[k]);
        if (sampling)
            samplePlayer.process (left[k], right[k]);
    }
    storeSubSamples (lanes, lane, step * factor, left, right, factor);
}

int Voice::renderSources (FilterLanes& lanes, int lane, int numSteps, bool firstStretch, const Performance& perf) noexcept
{
    stretchStereo = false;
    // Parameters only change between render calls, so later stretches of a call skip the comparison.
    const bool paramsUnchanged = lastParamsValid && (! firstStretch || control::sameBits (params(), lastParams));
    if (! paramsUnchanged)
    {
        std::memcpy (&lastParams, &params(), sizeof (VoiceParams));
        lastParamsValid = true;
    }

    coastedLast = false;
    CoastInputs held;

    for (int i = 0; i < numSteps; ++i)
    {
        if (! isActive())
        {
            // The voice can end during a stretch. The rest of its lane is cleared, and the count
            // returned tells mixLane how many steps to take.
            lanes.clearLane (lane, i, numSteps, factor);
            return i;
        }

        ++age;
        const auto& p = params();

        if (! (paramsUnchanged && envelopeInputsValid))
            refreshEnvelopes (p);

        const float envFilter = envelopes[filterEnvelope].process();
        const float envAmp = envelopes[ampEnvelope].process();
        const float env3 = envelopes[envelope3].process();
        if (! envelopes[ampEnvelope].isActive())
        {
            lastGain = 0.0f;
            lanes.clearLane (lane, i, numSteps, factor);
            return i;
        }

        stepDrift();

        // The LFOs still see the matrix's rate and depth amounts of the previous sample.
        const float s1 = lfo1.process (p.lfo1Rate, matrix.amount (modDst::lfo1Rate), lfoWaveFromIndex (p.lfo1Wave));
        const float s2 = lfo2.process (p.lfo2Rate, matrix.amount (modDst::lfo2Rate), LfoWave::sine);
        const float out1 = lfo1Output (s1, p.lfo1Depth, matrix.amount (modDst::lfo1Depth));
        const float out2 = lfo2Output (s2, p.lfo2Depth, matrix.amount (modDst::lfo2Depth), perf.modWheel,
                                       perf.aftertouch, p.atToVibrato);
        const auto targets = lfoTargets (p.lfo1Dest, out1, p.lfo2Dest, out2);

        const ModSourceValues sources { 0.0f, s1, s2, envFilter, envAmp, velocity, perf.aftertouch,
                                        perf.modWheel, control::keyOctaves (note), noteRandom, env3 };
        matrix.process (p.mod, sources, paramsUnchanged);

        // Semitones from A4, since note 69 maps to 440 Hz: note 81 with nothing else gives 12,
        // which is 880 Hz. Drift reaches the pitch scaled by analogue × 0.01, and Pitch all moves
        // it by 24 semitones per unit.
        const float semitones = static_cast<float> (note - 69) + drift * p.analogue * 0.01f + perf.bend * p.bendRange
                              + 24.0f * matrix.amount (modDst::pitchAll) + targets.pitchSemitones + glideOffset;
        lastSemitones = control::clamp (semitones, kLowestSemitones, kHighestSemitones);
        // exp2 runs only when the clamped pitch changes bit for bit.
        if (! control::sameBits (lastSemitones, baseHzSemitones))
        {
            baseHzSemitones = lastSemitones;
            baseHz = 440.0f * fastExp2 (lastSemitones * (1.0f / 12.0f));
        }

        // This sample uses the offset before it decays.
        glideOffset *= glideFactor;
        if (std::abs (glideOffset) < kGlideEnd)
            glideOffset = 0.0f;

        // Amp modulation at or below −1 gives 0, never a negative gain.
        held.ampScale = control::floorZero (1.0f + matrix.amount (modDst::amp));
        // velToAmp 0 gives gain 1 at any velocity. With velToAmp 0.5 and velocity 0.2 the gain is
        // 0.6.
        held.velocityGain = p.velToAmp * velocity + 1.0f - p.velToAmp;
        held.ampFactor = targets.ampFactor;
        held.cutoffOctaves = targets.cutoffOctaves;
        lastGain = held.ampScale * envAmp * held.velocityGain * held.ampFactor;
        // The gain is kept per step and applied after decimation in mixLane, not before the
        // filters.
        stepGains[i] = lastGain;

        // For example pan 0 and spread 0.4 on an odd voice give 0.4; the sum is clamped to −1..1.
        const float voicePan = control::clamp (p.pan + p.spread * spreadSide + matrix.amount (modDst::pan), -1.0f, 1.0f);
        lastVoicePan = voicePan;
        // Without a contributing slot every amount stays 0, and only LFO 1's shape part can move.
        if (matrix.hasActiveSlots() || ! sourceModValid || ! control::sameBits (targets.shapeOffset, sourceMod.lfoShape))
        {
            // With active slots this runs every sample. Without them the result is marked valid
            // and recomputed only when LFO 1's shape part changes.
            sourceMod = SourceModulation::fromMatrix (matrix, targets.shapeOffset);
            sourceModValid = ! matrix.hasActiveSlots();
        }
        bank.setControl (p, note, baseHz, voicePan, sourceMod, paramsUnchanged);
        const bool sampling = samplePlayer.isPlaying();
        if (sampling)
            samplePlayer.setControl (baseHz, p.sampleKeyTrack, p.sampleLevel, p.samplePan, voicePan, p.sampleBandwidth);
        filters.update (p, matrix,
                        { note, velocity, perf.aftertouch, envFilter, targets.cutoffOctaves, tolerances[8], tolerances[9] },
                        paramsUnchanged);
        filters.writeLane (lanes, lane, i);
        renderSubSamples (lanes, lane, i, sampling);

        // Checked after the full step. Coasting takes over only if steps remain in this stretch.
        coastedLast = canCoast (p, perf);
        if (coastedLast && i + 1 < numSteps)
        {
            held.paramsUnchanged = paramsUnchanged;
            return coast (lanes, lane, i + 1, numSteps, held, perf);
        }
    }
    return numSteps;
}

int Voice::coast (FilterLanes& lanes, int lane, int from, int numSteps, const CoastInputs& held,
                  const Performance& perf) noexcept
{
    // Every control input but the envelopes holds: the units would see the last sample's
    // inputs again and keep their results, so only the state that moves regardless
    // (envelopes, drift, the LFOs' phases) is stepped, and the filters see the filter
    // envelope where it reaches them. An envelope resting in sustain or idle keeps its
    // level until the next note event, and none comes within a render call.
    const auto& p = params();
    const bool stepFilterEnvelope = ! envelopes[filterEnvelope].isResting();
    const bool stepAmpEnvelope = ! envelopes[ampEnvelope].isResting();
    const bool stepEnvelope3 = ! envelopes[envelope3].isResting();
    // Filters are recomputed only when the filter envelope moves and one of the filters uses it.
    // Otherwise the last full step's lane settings are repeated.
    const bool updateFilters = stepFilterEnvelope && (p.filterA.envAmount != 0.0f || p.filterB.envAmount != 0.0f);
    const bool sampling = samplePlayer.isPlaying();

    int end = numSteps;
    for (int i = from; i < numSteps; ++i)
    {
        ++age;
        const float envFilter = stepFilterEnvelope ? envelopes[filterEnvelope].process() : 0.0f;
        // A resting amp envelope keeps its level without stepping.
        const float envAmp = stepAmpEnvelope ? envelopes[ampEnvelope].process() : envelopes[ampEnvelope].getLevel();
        if (stepEnvelope3)
            envelopes[envelope3].process();
        if (! envelopes[ampEnvelope].isActive())
        {
            lastGain = 0.0f;
            end = i;
            break;
        }
        stepDrift();
        lfo1.advance (p.lfo1Rate, matrix.amount (modDst::lfo1Rate));
        lfo2.advance (p.lfo2Rate, matrix.amount (modDst::lfo2Rate));

        lastGain = held.ampScale * envAmp * held.velocityGain * held.ampFactor;
        stepGains[i] = lastGain;

        if (updateFilters)
        {
            filters.update (p, matrix,
                            { note, velocity, perf.aftertouch, envFilter, held.cutoffOctaves, tolerances[8], tolerances[9] },
                            held.paramsUnchanged);
            filters.writeLane (lanes, lane, i);
        }

        // The sample player runs per sub-sample together with the bank, so with a sample playing
        // each step is rendered here. Without one, the bank renders every step in one run after
        // the loop.
        if (sampling)
        {
            // The sample can end within the stretch; from then on it is neither set nor heard.
            const bool stillSampling = samplePlayer.isPlaying();
            if (stillSampling)
                samplePlayer.setControl (baseHz, p.sampleKeyTrack, p.sampleLevel, p.samplePan, lastVoicePan,
                                         p.sampleBandwidth);
            renderSubSamples (lanes, lane, i, stillSampling);
        }
    }

    if (end > from)
    {
        // Copies the filter settings of step from − 1 into steps from..end.
        if (! updateFilters)
            lanes.repeatStep (lane, from - 1, from, end);
        if (! sampling)
        {
            // For example 15 coasted steps at 4x give 60 sub-samples. Running them after the loop
            // matches per-step calls because every bank input holds.
            const int count = (end - from) * factor;
            float left[FilterLanes::kMaxSub], right[FilterLanes::kMaxSub];
            bank.processRun (left, right, count);
            storeSubSamples (lanes, lane, from * factor, left, right, count);
        }
    }
    // Steps after the amp envelope ended are cleared.
    if (end < numSteps)
        lanes.clearLane (lane, end, numSteps, factor);
    return end;
}

bool Voice::canCoast (const VoiceParams& p, const Performance& perf) const noexcept
{
    if (! coastingAllowed)
        return false;

    // The matrix sums the same amounts again while every source it reads holds: the
    // note's values, the performance controls (fixed within a render call) and envelopes
    // resting in sustain or idle. The LFOs' outputs are their values times a depth of 0:
    // +-0, which every sum they reach absorbs. Drift only reaches the pitch times
    // `analogue`, and a finished glide stays at 0. The cheap tests come first: a voice
    // that never coasts pays them every host sample.
    if (! (p.analogue == 0.0f && glideOffset == 0.0f
           && lfo1Output (1.0f, p.lfo1Depth, matrix.amount (modDst::lfo1Depth)) == 0.0f
           && lfo2Output (1.0f, p.lfo2Depth, matrix.amount (modDst::lfo2Depth), perf.modWheel, perf.aftertouch,
                          p.atToVibrato)
                  == 0.0f))
        return false;

    const auto resting = [this] (int index) { return envelopes[index].isResting(); };
    // The LFOs always count as moving; each envelope counts while it is not resting. Coasting
    // needs the matrix to read none of these sources.
    uint32_t moving = (1u << modSrc::lfo1) | (1u << modSrc::lfo2);
    if (! resting (filterEnvelope))
        moving |= 1u << modSrc::envFilter;
    if (! resting (ampEnvelope))
        moving |= 1u << modSrc::envAmp;
    if (! resting (envelope3))
        moving |= 1u << modSrc::env3;
    return (matrix.sourcesRead() & moving) == 0;
}

void Voice::setCoastingAllowed (bool allowed) noexcept
{
    coastingAllowed = allowed;
}

void Voice::stepDrift() noexcept
{
    drift += (driftTarget - drift) * driftCoeff;
    // Every 0.5 s after the first change a new target is drawn, three times the bipolar draw, and
    // the one-pole above glides toward it.
    if (--driftCountdown <= 0)
    {
        driftCountdown = static_cast<int32_t> (0.5f * hostRate);
        driftTarget = control::bipolar (control::xorshift (randomState)) * 3.0f;
    }
}

void Voice::mixLane (const FilterLanes& lanes, int lane, int count, float* left, float* right) noexcept
{
    float subLeft[4] {}, subRight[4] {};
    const auto take = [&] (int i) {
        for (int k = 0; k < factor; ++k)
        {
            subLeft[k] = lanes.left[i * factor + k][lane];
            subRight[k] = lanes.right[i * factor + k][lane];
        }
    };

    // A centred voice's filtered sides are equal bit for bit, and so are its decimators' once settled.
    if (! stretchStereo && centredRun >= kDecimatorsSettle)
    {
        rightDecimatorResting = true;
        for (int i = 0; i < count; ++i)
        {
            for (int k = 0; k < factor; ++k)
                subLeft[k] = lanes.left[i * factor + k][lane];
            const float out = decimators[0].process (subLeft) * stepGains[i];
            left[i] += out;
            right[i] += out;
        }
        return;
    }

    if (stretchStereo)
    {
        // Leaving mono, the right decimator copies the left one's state. That equals its own
        // state, since both sides were identical bit for bit while it rested.
        if (rightDecimatorResting)
            decimators[1] = decimators[0];
        rightDecimatorResting = false;
        centredRun = 0;
    }
    else
    {
        // Counts host samples without stereo. Any stereo stretch resets the count to 0.
        centredRun += count;
    }

    for (int i = 0; i < count; ++i)
    {
        take (i);
        left[i] += decimators[0].process (subLeft) * stepGains[i];
        right[i] += decimators[1].process (subRight) * stepGains[i];
    }
}

} // namespace tavi
