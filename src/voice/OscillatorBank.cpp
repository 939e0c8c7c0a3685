/*
 * Mixes a voice's four oscillators, a sub oscillator with its H1 sine, and noise into one stereo
 * sub-sample. setControl() runs once per host sample. It returns at once when its inputs match the
 * last call bitwise; otherwise it recomputes key-zone gains and, four lanes wide, the modulated
 * frequencies, shapes, FM depths and gains, and decides which oscillators must run. process() and
 * processRun() render sub-samples from those values. The outputs array holds each source's newest
 * sample and is both the FM input and where a skipped oscillator's value is restored.
 */
#include "OscillatorBank.h"

#include "ModMatrix.h"
#include "dsp/ForceInline.h"
#include "dsp/VoiceMath.h"
#include "params/VoiceParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavi
{

namespace
{

// FM source choice -> index into the bank's outputs.
int sourceIndex (int oscIndex, int32_t choice) noexcept
{
    // Choices 1..4 name oscillators 1..4, 5 the sub and 6 the noise; 0 and anything outside 1..6
    // fall back to the pair partner, e.g. index 2 (oscillator 3) gets 2 ^ 1 = 3.
    if (choice <= 0 || choice > 6)
        return oscIndex ^ 1; // "Pair": 1 with 2, 3 with 4
    return choice <= 4 ? choice - 1 : (choice == 5 ? OscillatorBank::sourceSub : OscillatorBank::sourceNoise);
}

} // namespace

SourceModulation SourceModulation::fromMatrix (const ModMatrix& matrix, float lfoShape) noexcept
{
    SourceModulation m;
    // The per-oscillator destinations are blocks of four, so oscillator i reads each block's first
    // index plus i.
    for (int i = 0; i < 4; ++i)
    {
        m.pitch[i] = matrix.amount (modDst::pitchOsc1 + i);
        m.level[i] = matrix.amount (modDst::oscLevel1 + i);
        m.pan[i] = matrix.amount (modDst::panOsc1 + i);
        m.fm[i] = matrix.amount (modDst::fmOsc1 + i);
    }
    m.shapeAll = matrix.amount (modDst::shapeAll);
    m.subLevel = matrix.amount (modDst::subLevel);
    m.h1Level = matrix.amount (modDst::h1Level);
    m.noiseLevel = matrix.amount (modDst::noiseLevel);
    m.subPan = matrix.amount (modDst::panSub);
    m.noisePan = matrix.amount (modDst::panNoise);
    m.lfoShape = lfoShape;
    return m;
}

float keyZoneGain (int note, int keyLow, int keyHigh, int fadeIn, int fadeOut) noexcept
{
    const int lo = std::min (keyLow, keyHigh);
    const int hi = std::max (keyLow, keyHigh);
    if (note < lo || note > hi)
        return 0.0f;

    // Each fade is a linear ramp from 0 at the zone's edge: with lo 36 and fadeIn 4, note 38 gives
    // 0.5 and note 36 gives 0.
    const float in = (fadeIn > 0 && note < lo + fadeIn) ? (float) (note - lo) / (float) fadeIn : 1.0f;
    const float out = (fadeOut > 0 && note > hi - fadeOut) ? (float) (hi - note) / (float) fadeOut : 1.0f;
    // The square root makes the product of the ramps an equal-power crossfade: 0.5 becomes about
    // 0.707.
    return std::sqrt (control::clamp (in * out, 0.0f, 1.0f));
}

void OscillatorBank::PanCache::set (float newPan) noexcept
{
    if (newPan == pan)
        return;
    pan = newPan;
    left = panGainLeft (newPan);
    right = panGainRight (newPan);
}

void OscillatorBank::prepare (float oversampledRate)
{
    // A non-positive rate falls back to 48 kHz, and clearing lastInputsValid makes the next
    // setControl() recompute everything against the new rate.
    sampleRate = oversampledRate > 0.0f ? oversampledRate : 48000.0f;
    lastInputsValid = false;
    for (auto& o : oscs)
        o.prepare (sampleRate);
    reset();
}

void OscillatorBank::reset() noexcept
{
    for (auto& o : oscs)
        o.reset();
    std::fill (outputs, outputs + numSources, 0.0f);
    std::fill (outputPending, outputPending + 4, false);
    std::fill (running, running + 4, true);
    subPhase = 0.0f;
}

void OscillatorBank::setTolerances (const float detuneCents[4], const float shapeOffsets[4]) noexcept
{
    std::copy (detuneCents, detuneCents + 4, detuneTolerance);
    std::copy (shapeOffsets, shapeOffsets + 4, shapeTolerance);
    // The tolerances enter pitchBase and shapeOffset, which are rebuilt only on a full recompute,
    // so the cache is invalidated.
    lastInputsValid = false;
}

void OscillatorBank::startNote (bool resetPhases) noexcept
{
    if (resetPhases)
    {
        for (auto& o : oscs)
            o.reset();
        subPhase = 0.0f;
    }

    // Only the four oscillators' outputs are cleared, so the first sub-sample's FM reads nothing
    // from the previous note; the sub and noise outputs keep their last values.
    std::fill (outputs, outputs + 4, 0.0f);
    std::fill (outputPending, outputPending + 4, false);
}

void OscillatorBank::setControl (const VoiceParams& p, int note, float baseFrequency, float voicePan,
                                 const SourceModulation& mod, bool paramsUnchanged) noexcept
{
    // Bitwise, so -0 and NaN compare as what they are; the usual change (modulation)
    // is tested first.
    const auto same = [] (auto a, auto b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    auto& last = lastInputs;
    // The early return needs every input bitwise equal to the last call; with paramsUnchanged the
    // parameter comparison is skipped entirely.
    if (lastInputsValid && control::sameBits (mod, last.mod) && same (baseFrequency, last.baseFrequency)
        && same (voicePan, last.voicePan) && note == last.note
        && (paramsUnchanged
            || (std::memcmp (p.osc, last.osc, sizeof (p.osc)) == 0 && same (p.subLevel, last.subLevel)
                && same (p.subPan, last.subPan) && same (p.h1Level, last.h1Level)
                && same (p.noiseLevel, last.noiseLevel) && same (p.noisePan, last.noisePan)
                && same (p.analogue, last.analogue) && p.subOctaves == last.subOctaves && p.subOn == last.subOn
                && p.h1On == last.h1On && p.noiseOn == last.noiseOn && p.subSquare == last.subSquare)))
        return;

    // paramsKept also needs a valid cache: after prepare() or setTolerances() the parameters are
    // copied and the per-oscillator terms rebuilt even if the caller says nothing changed.
    const bool paramsKept = paramsUnchanged && lastInputsValid;
    const bool noteKept = lastInputsValid && note == last.note;
    last.mod = mod;
    last.baseFrequency = baseFrequency;
    last.voicePan = voicePan;
    last.note = note;
    if (! paramsKept) // else the kept parameters are these already
    {
        std::memcpy (last.osc, p.osc, sizeof (p.osc));
        last.subLevel = p.subLevel;
        last.subPan = p.subPan;
        last.h1Level = p.h1Level;
        last.noiseLevel = p.noiseLevel;
        last.noisePan = p.noisePan;
        last.analogue = p.analogue;
        last.subOctaves = p.subOctaves;
        last.subOn = p.subOn;
        last.h1On = p.h1On;
        last.noiseOn = p.noiseOn;
        last.subSquare = p.subSquare;

        // What each oscillator's controls take from the parameters alone, side by side.
        const float analogue = p.analogue;
        for (int i = 0; i < 4; ++i)
        {
            const auto& o = p.osc[i];
            // pitchBase is in octaves: octave 1 with 12 cents of detune and 3 cents of tolerance
            // at analogue 1 gives 1 + 15/1200 = 1.0125.
            pitchBase[i] = (float) o.octave + (o.detune + detuneTolerance[i] * analogue) * (1.0f / 1200.0f);
            ratioParam[i] = o.ratio;
            shapeParam[i] = o.shape;
            shapeOffset[i] = shapeTolerance[i] * analogue;
            fmParam[i] = o.fmAmount;
            levelParam[i] = o.level;
            panParam[i] = o.pan;
        }
    }
    lastInputsValid = true;

    // Key zones follow only the parameters and the note.
    if (! (paramsKept && noteKept))
    {
        for (int i = 0; i < 4; ++i)
        {
            const auto& o = p.osc[i];
            const int32_t key[6] { o.on ? 1 : 0, note, o.keyLow, o.keyHigh, o.fadeIn, o.fadeOut };
            // Each zone gain is cached against its six inputs; a negative gain forces the lookup.
            if (zoneGain[i] < 0.0f || ! std::equal (key, key + 6, zoneKey[i]))
            {
                std::copy (key, key + 6, zoneKey[i]);
                zoneGain[i] = o.on ? keyZoneGain (note, o.keyLow, o.keyHigh, o.fadeIn, o.fadeOut) : 0.0f;
            }
        }
    }

    // The four oscillators' modulated controls, four-wide.
    using namespace lanes;
    const float vPan = control::clamp (voicePan, -1.0f, 1.0f);
    const F4 zero = splat (0.0f), one = splat (1.0f), half = splat (0.5f);

    // A pitch amount of 1 adds two octaves; with base 220 Hz, ratio 1, pitchBase 1 and no
    // modulation the frequency is 220 x 2 = 440 Hz.
    const F4 exponent = load (pitchBase) + splat (2.0f) * load (mod.pitch);
    float frequencies[4], shapes[4];
    store (frequencies, splat (baseFrequency) * load (ratioParam) * fastExp2 (exponent));
    store (shapes, clamp (load (shapeParam) + splat (0.5f * mod.shapeAll) + load (shapeOffset) + splat (mod.lfoShape),
                          zero, one));

    const F4 amount = clamp (load (fmParam) + load (mod.fm), zero, one);
    // Squaring makes the depth grow slowly at first: an amount of 0.5 allows a quarter of a cycle.
    store (fmDepth, amount * amount); // at most one cycle of deviation

    const F4 levels = load (levelParam) + load (mod.level);
    const F4 gain = load (zoneGain) * select (zero < levels, levels, zero);
    const F4 source = clamp (load (panParam) + load (mod.pan), splat (-1.0f), one);
    const F4 v = splat (vPan);
    // The voice pan pulls the oscillator's pan toward the side it points to: source 0.5 with voice
    // pan 0.5 gives 0.5 + 0.5 x 0.5 = 0.75.
    const F4 pan = vPan > 0.0f ? source + (one - source) * v : source + (one + source) * v; // combinePan
    // Equal-power gains: pan 0 gives sqrt(0.5), about 0.707, on each side; pan 1 gives 0 left and
    // 1 right.
    store (oscGainLeft, gain * sqrt (clamp ((one - pan) * half, zero, one)));
    store (oscGainRight, gain * sqrt (clamp ((one + pan) * half, zero, one)));

    subNeeded = p.subOn || p.h1On;
    noiseNeeded = p.noiseOn;
    bool heard[4] {};
    for (int i = 0; i < 4; ++i)
    {
        fmSource[i] = sourceIndex (i, p.osc[i].fmSource);
        subNeeded = subNeeded || fmSource[i] == sourceSub;
        noiseNeeded = noiseNeeded || fmSource[i] == sourceNoise;
        // Only an oscillator used as a modulator with non-zero depth counts as heard here; demand
        // for the sub and noise goes through subNeeded and noiseNeeded instead.
        if (fmSource[i] < 4 && fmDepth[i] != 0.0f)
            heard[fmSource[i]] = true;
    }

    // An oscillator nobody hears (silent in the mix, not a modulator) only needs its
    // phase to move on; the triangle's integrator must keep running too. One that
    // becomes heard first gets the output it would have had on the last sub-sample,
    // computed with the controls of that sub-sample, before they change below.
    for (int i = 0; i < 4; ++i)
    {
        const Wave wave = toWave (p.osc[i].wave);
        // The triangle always runs, since skip() would leave its integrator stalled.
        const bool run = heard[i] || oscGainLeft[i] != 0.0f || oscGainRight[i] != 0.0f || wave == Wave::tri;
        // skippedOutput() reads the controls still set from the skipped sub-sample, so this has to
        // precede setControl() below.
        if (run && outputPending[i])
            outputs[i] = oscs[i].skippedOutput();
        outputPending[i] = false;
        running[i] = run;
        oscs[i].setControl (wave, frequencies[i], shapes[i]);
    }

    sync2 = p.osc[1].sync;
    sync4 = p.osc[3].sync;
    // A zero depth times a source's finite output is a zero offset, which reads the phase as it is.
    independent = ! sync2 && ! sync4 && fmDepth[0] == 0.0f && fmDepth[1] == 0.0f && fmDepth[2] == 0.0f
               && fmDepth[3] == 0.0f;

    subSquare = p.subSquare;
    // The sub runs one octave below the base for subOctaves under 2 and two octaves below
    // otherwise: 440 Hz at a 96 kHz oversampled rate and one octave gives 440 / 192000, about
    // 0.00229 per sub-sample.
    subIncrement = control::clamp (baseFrequency / ((p.subOctaves >= 2 ? 4.0f : 2.0f) * sampleRate), 0.0f, 0.5f);
    invSubIncrement = subIncrement > 1.0e-30f ? 1.0f / subIncrement : 0.0f;

    subPanCache.set (combinePan (control::clamp (p.subPan + mod.subPan, -1.0f, 1.0f), vPan));
    const float subGain = p.subOn ? std::max (0.0f, p.subLevel + mod.subLevel) : 0.0f;
    const float h1Gain = p.h1On ? std::max (0.0f, p.h1Level + mod.h1Level) : 0.0f;
    subGainLeft = subGain * subPanCache.left;
    subGainRight = subGain * subPanCache.right;
    h1GainLeft = h1Gain * subPanCache.left;
    h1GainRight = h1Gain * subPanCache.right;

    noisePanCache.set (combinePan (control::clamp (p.noisePan + mod.noisePan, -1.0f, 1.0f), vPan));
    const float noiseGain = p.noiseOn ? std::max (0.0f, p.noiseLevel + mod.noiseLevel) : 0.0f;
    noiseGainLeft = noiseGain * noisePanCache.left;
    noiseGainRight = noiseGain * noisePanCache.right;
}

KOLT_FORCE_INLINE void OscillatorBank::addSubAndNoise (float& l, float& r) noexcept
{
    if (subNeeded)
    {
        const float sine = sinTwoPi (subPhase); // the sine sub and H1 share it
        float sub = sine;
        if (subSquare)
            sub = (subPhase < 0.5f ? 1.0f : -1.0f) + polyBlep (subPhase, subIncrement, invSubIncrement)
                - polyBlep (wrapPhase (subPhase + 0.5f), subIncrement, invSubIncrement);

        // The sub's sample is stored for FM even when its own level is 0, since subNeeded may come
        // only from an oscillator using it as a source.
        outputs[sourceSub] = sub;
        l += sub * subGainLeft + sine * h1GainLeft;
        r += sub * subGainRight + sine * h1GainRight;

        subPhase += subIncrement;
        if (subPhase >= 1.0f)
            subPhase -= 1.0f;
    }

    if (noiseNeeded)
    {
        const float n = control::bipolar (control::xorshift (noiseState));
        outputs[sourceNoise] = n;
        l += n * noiseGainLeft;
        r += n * noiseGainRight;
    }
}

void OscillatorBank::process (float& left, float& right) noexcept
{
    float l = 0.0f, r = 0.0f;

    if (independent)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (! running[i])
            {
                // A skipped oscillator leaves outputs[i] as it was and flags it, so setControl()
                // can restore the value if it becomes heard.
                oscs[i].skip (0.0f);
                outputPending[i] = true;
                continue;
            }
            const float y = oscs[i].process (0.0f);
            outputs[i] = y;
            l += y * oscGainLeft[i];
            r += y * oscGainRight[i];
        }
    }
    else
    {
        // Fixed order: a source that already ran this sub-sample is heard now, the
        // others (and sub and noise, which run last) one sub-sample late.
        for (int i = 0; i < 4; ++i)
        {
            // Oscillator 2 restarts when oscillator 1 wrapped in this very sub-sample, since 1 has
            // already run; skip() sets the wrap flag too, so a silent master still syncs.
            if ((i == 1 && sync2 && oscs[0].hasWrapped()) || (i == 3 && sync4 && oscs[2].hasWrapped()))
                oscs[i].resetPhase();

            // With the pair choice, oscillator 1 reads oscillator 2's output from the previous
            // sub-sample, while oscillator 2 reads oscillator 1's from this one.
            const float phaseMod = outputs[fmSource[i]] * fmDepth[i];
            if (! running[i])
            {
                oscs[i].skip (phaseMod);
                outputPending[i] = true;
                continue;
            }

            const float y = oscs[i].process (phaseMod);
            outputs[i] = y;
            l += y * oscGainLeft[i];
            r += y * oscGainRight[i];
        }
    }

    addSubAndNoise (l, r);
    left = l;
    right = r;
}

void OscillatorBank::processRun (float* left, float* right, int count) noexcept
{
    if (! independent)
    {
        for (int k = 0; k < count; ++k)
            process (left[k], right[k]);
        return;
    }

    // Each sub-sample's sum in the order process() adds it: oscillators 1..4, then sub and noise.
    std::fill (left, left + count, 0.0f);
    std::fill (right, right + count, 0.0f);
    float y[kMaxRun];
    // Runs are cut into chunks of at most kMaxRun to fit the buffer y; each oscillator renders a
    // whole chunk before the next one does.
    for (int start = 0; start < count; start += kMaxRun)
    {
        const int n = std::min (kMaxRun, count - start);
        for (int i = 0; i < 4; ++i)
        {
            if (! running[i])
            {
                for (int k = 0; k < n; ++k)
                    oscs[i].skip (0.0f);
                outputPending[i] = true;
                continue;
            }
            oscs[i].processRun (y, n);
            // outputs[i] keeps the chunk's last sample, the value process() would have left
            // behind.
            outputs[i] = y[n - 1];
            const float gainLeft = oscGainLeft[i], gainRight = oscGainRight[i];
            for (int k = 0; k < n; ++k)
            {
                left[start + k] += y[k] * gainLeft;
                right[start + k] += y[k] * gainRight;
            }
        }
    }
    if (subNeeded || noiseNeeded)
        for (int k = 0; k < count; ++k)
            addSubAndNoise (left[k], right[k]);
}

} // namespace tavi
