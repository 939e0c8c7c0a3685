#include "OscillatorBank.h"

#include "ModMatrix.h"
#include "VoiceMath.h"
#include "params/VoiceParams.h"

#include <algorithm>
#include <cmath>

namespace tavi
{

namespace
{

// FM source choice -> index into the bank's outputs.
int sourceIndex (int oscIndex, int32_t choice) noexcept
{
    if (choice <= 0 || choice > 6)
        return oscIndex ^ 1; // "Pair": 1 with 2, 3 with 4
    return choice <= 4 ? choice - 1 : (choice == 5 ? OscillatorBank::sourceSub : OscillatorBank::sourceNoise);
}

} // namespace

SourceModulation SourceModulation::fromMatrix (const ModMatrix& matrix, float lfoShape) noexcept
{
    SourceModulation m;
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

    const float in = (fadeIn > 0 && note < lo + fadeIn) ? (float) (note - lo) / (float) fadeIn : 1.0f;
    const float out = (fadeOut > 0 && note > hi - fadeOut) ? (float) (hi - note) / (float) fadeOut : 1.0f;
    return std::sqrt (control::clamp (in * out, 0.0f, 1.0f));
}

void OscillatorBank::prepare (float oversampledRate)
{
    sampleRate = oversampledRate > 0.0f ? oversampledRate : 48000.0f;
    for (auto& o : oscs)
        o.prepare (sampleRate);
    reset();
}

void OscillatorBank::reset() noexcept
{
    for (auto& o : oscs)
        o.reset();
    std::fill (outputs, outputs + numSources, 0.0f);
    subPhase = 0.0f;
}

void OscillatorBank::setTolerances (const float detuneCents[4], const float shapeOffsets[4]) noexcept
{
    std::copy (detuneCents, detuneCents + 4, detuneTolerance);
    std::copy (shapeOffsets, shapeOffsets + 4, shapeTolerance);
}

void OscillatorBank::startNote (bool resetPhases) noexcept
{
    if (resetPhases)
    {
        for (auto& o : oscs)
            o.reset();
        subPhase = 0.0f;
    }

    std::fill (outputs, outputs + 4, 0.0f);
}

void OscillatorBank::setControl (const VoiceParams& p, int note, float baseFrequency, float voicePan,
                                 const SourceModulation& mod) noexcept
{
    const float analogue = p.analogue;
    const float vPan = control::clamp (voicePan, -1.0f, 1.0f);

    // Gather the oscillator fields into lanes, then compute all four together.
    float octaves[4], detune[4], ratio[4], shapeIn[4], fmIn[4], levelIn[4], panIn[4], gate[4];
    for (int i = 0; i < 4; ++i)
    {
        const auto& o = p.osc[i];
        octaves[i] = (float) o.octave;
        detune[i] = o.detune;
        ratio[i] = o.ratio;
        shapeIn[i] = o.shape;
        fmIn[i] = o.fmAmount;
        levelIn[i] = o.level;
        panIn[i] = o.pan;
        gate[i] = o.on ? keyZoneGain (note, o.keyLow, o.keyHigh, o.fadeIn, o.fadeOut) : 0.0f;
    }

    float frequency[4], shape[4];
    for (int i = 0; i < 4; ++i)
    {
        const float exponent = octaves[i] + (detune[i] + detuneTolerance[i] * analogue) * (1.0f / 1200.0f) + 2.0f * mod.pitch[i];
        frequency[i] = baseFrequency * ratio[i] * fastExp2 (exponent);
        shape[i] = control::clamp (shapeIn[i] + 0.5f * mod.shapeAll + shapeTolerance[i] * analogue + mod.lfoShape, 0.0f, 1.0f);

        const float amount = control::clamp (fmIn[i] + mod.fm[i], 0.0f, 1.0f);
        fmDepth[i] = amount * amount; // at most one cycle of deviation

        const float gain = gate[i] * std::max (0.0f, levelIn[i] + mod.level[i]);
        const float pan = combinePan (control::clamp (panIn[i] + mod.pan[i], -1.0f, 1.0f), vPan);
        oscGainLeft[i] = gain * panGainLeft (pan);
        oscGainRight[i] = gain * panGainRight (pan);
    }

    subNeeded = p.subOn || p.h1On;
    noiseNeeded = p.noiseOn;
    for (int i = 0; i < 4; ++i)
    {
        oscs[i].setControl (toWave (p.osc[i].wave), frequency[i], shape[i]);
        fmSource[i] = sourceIndex (i, p.osc[i].fmSource);
        subNeeded = subNeeded || fmSource[i] == sourceSub;
        noiseNeeded = noiseNeeded || fmSource[i] == sourceNoise;
    }

    sync2 = p.osc[1].sync;
    sync4 = p.osc[3].sync;

    subSquare = p.subSquare;
    subIncrement = control::clamp (baseFrequency / ((p.subOctaves >= 2 ? 4.0f : 2.0f) * sampleRate), 0.0f, 0.5f);
    invSubIncrement = subIncrement > 1.0e-30f ? 1.0f / subIncrement : 0.0f;

    const float subPan = combinePan (control::clamp (p.subPan + mod.subPan, -1.0f, 1.0f), vPan);
    const float subGain = p.subOn ? std::max (0.0f, p.subLevel + mod.subLevel) : 0.0f;
    const float h1Gain = p.h1On ? std::max (0.0f, p.h1Level + mod.h1Level) : 0.0f;
    subGainLeft = subGain * panGainLeft (subPan);
    subGainRight = subGain * panGainRight (subPan);
    h1GainLeft = h1Gain * panGainLeft (subPan);
    h1GainRight = h1Gain * panGainRight (subPan);

    const float noisePan = combinePan (control::clamp (p.noisePan + mod.noisePan, -1.0f, 1.0f), vPan);
    const float noiseGain = p.noiseOn ? std::max (0.0f, p.noiseLevel + mod.noiseLevel) : 0.0f;
    noiseGainLeft = noiseGain * panGainLeft (noisePan);
    noiseGainRight = noiseGain * panGainRight (noisePan);
}

void OscillatorBank::process (float& left, float& right) noexcept
{
    float l = 0.0f, r = 0.0f;

    // Fixed order: a source that already ran this sub-sample is heard now, the
    // others (and sub and noise, which run last) one sub-sample late.
    for (int i = 0; i < 4; ++i)
    {
        if ((i == 1 && sync2 && oscs[0].hasWrapped()) || (i == 3 && sync4 && oscs[2].hasWrapped()))
            oscs[i].resetPhase();

        const float y = oscs[i].process (outputs[fmSource[i]] * fmDepth[i]);
        outputs[i] = y;
        l += y * oscGainLeft[i];
        r += y * oscGainRight[i];
    }

    if (subNeeded)
    {
        const float sine = sinTwoPi (subPhase); // the sine sub and H1 share it
        float sub = sine;
        if (subSquare)
            sub = (subPhase < 0.5f ? 1.0f : -1.0f) + polyBlep (subPhase, subIncrement, invSubIncrement)
                - polyBlep (wrapPhase (subPhase + 0.5f), subIncrement, invSubIncrement);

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

    left = l;
    right = r;
}

} // namespace tavi
