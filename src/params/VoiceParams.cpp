/*
 * Turns the raw parameter array into the engine-unit VoiceParams record. buildVoiceParams walks
 * the array by the index helpers from the parameter table and hands repeated blocks to buildFilter
 * and buildEnvelope, which take the index of a block's first parameter and read the fixed run that
 * follows it. The local helpers set the conversions: percent to a fraction, a value above 0.5 to
 * on, and truncation toward zero for choices. Tempo is used only when an LFO is synced.
 */
#include "VoiceParams.h"
#include "ParamTable.h"

#include <cmath>

namespace tavi
{

// For example, -6 dB gives about 0.501, 0 dB gives 1, and -60 dB gives 0.
float dbToGainMuted (float db) noexcept
{
    // The bottom of every level range is silence, not -60 dB.
    return db <= -59.9f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

namespace
{

float fraction (float x) noexcept { return x / 100.0f; }
bool flag (float x) noexcept { return x > 0.5f; }
// Truncates, so 2.9 reads as 2 and -0.5 as 0; choice values arrive as whole numbers.
int32_t toInt (float x) noexcept { return static_cast<int32_t> (x); } // toward zero

// The result is in Hz, as beats per second over beats per cycle: if lfoDivisionBeats returns 2 for
// the chosen division, 120 BPM gives 2 / 2 = 1 Hz.
float lfoRate (bool synced, float rate, float division, double tempo) noexcept
{
    if (! synced)
        return rate;

    // The division is clamped to 0..9 before the lookup, so an out-of-range value cannot index
    // past the table.
    return static_cast<float> ((tempo / 60.0) / lfoDivisionBeats (juce::jlimit (0, 9, toInt (division))));
}

// mode is the index of the filter's mode parameter; the six parameters listed below sit right
// after it in that order.
void buildFilter (const float* v, int mode, FilterParams& f) noexcept
{
    // mode, cutoff, resonance, env amount, key track, level, drive
    f.mode = toInt (v[mode]);
    f.cutoff = v[mode + 1];
    f.resonance = fraction (v[mode + 2]);
    f.envAmount = fraction (v[mode + 3]);
    f.keyTrack = fraction (v[mode + 4]);
    f.level = dbToGainMuted (v[mode + 5]);
    // Drive uses the plain dB conversion, so its lowest setting stays a small gain and never
    // becomes silence.
    f.drive = std::pow (10.0f, v[mode + 6] / 20.0f);
}

// attack is the index of the attack parameter; decay, sustain and release follow it.
void buildEnvelope (const float* v, int attack, EnvParams& e) noexcept
{
    e.attack = v[attack];
    e.decay = v[attack + 1];
    e.sustain = fraction (v[attack + 2]);
    e.release = v[attack + 3];
}

} // namespace

void buildVoiceParams (const float* v, double tempo, VoiceParams& out) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        auto& o = out.osc[i];
        const auto at = [&] (int field) { return v[oscParam (i, field)]; };
        // The zone values are whole key numbers, so the lambda truncates them as it reads.
        const auto zone = [&] (int field) { return toInt (v[oscZoneParam (i, field)]); };

        o.on = flag (at (oscField::on));
        o.wave = toInt (at (oscField::wave));
        // The stored choice 0..3 becomes -1..2, so the first choice is one octave below the 16'
        // reference.
        o.octave = toInt (at (oscField::octave)) - 1;
        o.detune = at (oscField::detune);
        o.shape = fraction (at (oscField::shape));
        o.fmAmount = fraction (at (oscField::fm));
        o.fmSource = toInt (at (oscField::fmSrc));
        o.ratio = ratioValue (toInt (at (oscField::ratio)));
        o.level = dbToGainMuted (at (oscField::level));
        o.pan = fraction (at (oscField::pan));
        // The index test runs first, so the short-circuit means oscillators 1 and 3 never read a
        // sync slot.
        o.sync = (i == 1 || i == 3) && flag (at (oscField::sync)); // only the 11-field blocks have one
        o.keyLow = zone (zoneField::keyLo);
        o.keyHigh = zone (zoneField::keyHi);
        o.fadeIn = zone (zoneField::fadeIn);
        o.fadeOut = zone (zoneField::fadeOut);
    }

    out.subOn = flag (v[pid::subOn]);
    // Choice 0 means one octave down and choice 1 means two.
    out.subOctaves = toInt (v[pid::subOct]) + 1;
    // Choice 0 is the square wave and any higher choice is not.
    out.subSquare = v[pid::subWave] < 0.5f;
    out.subLevel = dbToGainMuted (v[pid::subLevel]);
    out.subPan = fraction (v[pid::subPan]);
    out.h1On = flag (v[pid::h1On]);
    out.h1Level = dbToGainMuted (v[pid::h1Level]);
    out.noiseOn = flag (v[pid::noiseOn]);
    // A displayed -12 dB runs at -6 dB, a gain of about 0.501. The displayed -60 dB becomes -54
    // dB, which gives about 0.002 rather than 0.
    out.noiseLevel = dbToGainMuted (v[pid::noiseLevel] + 6.0f); // the mute applies after the offset
    out.noisePan = fraction (v[pid::noisePan]);
    out.oscReset = flag (v[pid::oscReset]);
    out.analogue = fraction (v[pid::analogue]);

    buildFilter (v, pid::fAMode, out.filterA);
    buildFilter (v, pid::fBMode, out.filterB);
    out.blend = fraction (v[pid::blend]);
    out.serial = flag (v[pid::blendMode]);
    out.pan = fraction (v[pid::pan]);
    out.spread = fraction (v[pid::spread]);

    buildEnvelope (v, pid::envFA, out.filterEnv);
    buildEnvelope (v, pid::envAA, out.ampEnv);
    buildEnvelope (v, pid::envMA, out.env3);

    out.velToAmp = fraction (v[pid::velAmp]);
    out.velToFilter = fraction (v[pid::velFilter]);
    out.atToFilter = fraction (v[pid::atFilter]);
    out.atToVibrato = fraction (v[pid::atVibrato]);

    out.lfo1Wave = toInt (v[pid::lfo1Wave]);
    out.lfo1Sync = flag (v[pid::lfo1Sync]);
    // lfoRate needs the sync flag, so the flag is set first and then passed in.
    out.lfo1Rate = lfoRate (out.lfo1Sync, v[pid::lfo1Rate], v[pid::lfo1Div], tempo);
    out.lfo1Depth = fraction (v[pid::lfo1Depth]);
    out.lfo1Delay = v[pid::lfo1Delay];
    out.lfo1Dest = toInt (v[pid::lfo1Dest]);
    out.lfo2Sync = flag (v[pid::lfo2Sync]);
    out.lfo2Rate = lfoRate (out.lfo2Sync, v[pid::lfo2Rate], v[pid::lfo2Div], tempo);
    out.lfo2Depth = fraction (v[pid::lfo2Depth]);
    out.lfo2Dest = toInt (v[pid::lfo2Dest]);

    // bendRangeSemitones maps the choice index to a semitone count.
    out.bendRange = bendRangeSemitones (toInt (v[pid::bendRange]));

    for (int s = 0; s < kNumModSlots; ++s)
    {
        out.mod[s].source = toInt (v[modSrcParam (s)]);
        out.mod[s].destination = toInt (v[modDstParam (s)]);
        out.mod[s].amount = fraction (v[modAmtParam (s)]);
    }

    out.sampleOn = flag (v[pid::sampleOn]);
    out.sampleLevel = dbToGainMuted (v[pid::sampleLevel]);
    out.samplePan = fraction (v[pid::samplePan]);
    out.sampleKeyTrack = flag (v[pid::sampleKeyTrack]);
    out.sampleStart = fraction (v[pid::sampleStart]);
    // The stored value is in kHz, so 19.2 becomes 19200 Hz.
    out.sampleBandwidth = v[pid::sampleBandwidth] * 1000.0f;
}

} // namespace tavi
