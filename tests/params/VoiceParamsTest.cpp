/*
 * Checks buildVoiceParams, which reads a flat array of raw parameter values, indexed like the
 * parameter table and held in display units, together with a tempo, and fills one VoiceParams with
 * engine-ready settings. Sound holds such an array seeded with the table defaults; each test
 * changes a few entries with chained set calls and then builds. The tests pin the conversions:
 * percent to fraction, dB to linear gain with a muted floor, kHz to Hz, choice positions to counts
 * or table values, truncation and clamping of stepped values, and tempo-synced LFO rates.
 */
#include "params/ParamTable.h"
#include "params/VoiceParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using namespace tavi;

namespace
{

// A full set of raw values, one per table index, for feeding buildVoiceParams.
struct Sound
{
    // Starting from the table defaults means a test that sets one value sees every other field at
    // its default, so a field reading the wrong index shows up as a changed value.
    Sound()
    {
        for (int i = 0; i < kNumParams; ++i)
            values[(size_t) i] = paramDefault (i);
    }

    // Returns itself so several set calls chain before build; index is a table index and raw is in
    // that parameter's own units.
    Sound& set (int index, float raw)
    {
        values[(size_t) index] = raw;
        return *this;
    }

    // Tempo is in beats per minute; the default 120 gives 2 beats per second, the base for synced
    // LFO rates.
    VoiceParams build (double tempo = 120.0) const
    {
        VoiceParams out;
        buildVoiceParams (values.data(), tempo, out);
        return out;
    }

    std::array<float, kNumParams> values {};
};

// Reference conversion 10^(db / 20), computed in double: -6 dB gives about 0.501 and -20 dB gives
// 0.1.
float dbGain (double db) { return (float) std::pow (10.0, db / 20.0); }

} // namespace

TEST (VoiceParams, DefaultSoundConverts)
{
    const auto v = Sound().build();

    EXPECT_TRUE (v.osc[0].on);
    EXPECT_TRUE (v.osc[1].on);
    EXPECT_FALSE (v.osc[2].on);
    EXPECT_FALSE (v.osc[3].on);
    EXPECT_FLOAT_EQ (v.osc[1].detune, 3.0f);
    EXPECT_FLOAT_EQ (v.osc[3].detune, -3.0f);

    for (const auto& o : v.osc)
    {
        // Octave is the choice position minus one: the default item 1 gives 0, item 3 gives 2 and
        // item 0 gives -1.
        EXPECT_EQ (o.wave, 0);
        EXPECT_EQ (o.octave, 0); // "16'"
        EXPECT_FLOAT_EQ (o.shape, 0.5f);
        EXPECT_FLOAT_EQ (o.level, 1.0f);
        EXPECT_FLOAT_EQ (o.ratio, 1.0f);
        EXPECT_FALSE (o.sync);
        EXPECT_EQ (o.keyLow, 0);
        EXPECT_EQ (o.keyHigh, 127);
        EXPECT_EQ (o.fadeIn, 0);
        EXPECT_EQ (o.fadeOut, 0);
    }

    // Sub octave item 0 becomes one octave down and subWave item 0 means square; item 1 of each
    // gives two octaves and a sine, as the rows below show.
    EXPECT_EQ (v.subOctaves, 1);
    EXPECT_TRUE (v.subSquare);
    EXPECT_FLOAT_EQ (v.subLevel, dbGain (-6.0));
    EXPECT_FLOAT_EQ (v.noiseLevel, dbGain (-18.0)); // -24 displayed, +6 inside
    EXPECT_TRUE (v.oscReset);

    EXPECT_EQ (v.filterA.mode, 0);
    EXPECT_FLOAT_EQ (v.filterA.cutoff, 1800.0f);
    // Percentages become fractions (20 % gives 0.2), and drive in dB becomes gain, so the default
    // 0 dB gives 1.0.
    EXPECT_FLOAT_EQ (v.filterA.resonance, 0.2f);
    EXPECT_FLOAT_EQ (v.filterA.envAmount, 0.4f);
    EXPECT_FLOAT_EQ (v.filterA.keyTrack, 0.5f);
    EXPECT_FLOAT_EQ (v.filterA.level, 1.0f);
    EXPECT_FLOAT_EQ (v.filterA.drive, 1.0f);
    EXPECT_EQ (v.filterB.mode, 1);
    EXPECT_FLOAT_EQ (v.filterB.cutoff, 640.0f);

    // Envelope times pass through in seconds unchanged, while sustain is a percentage divided by
    // 100, 60 becoming 0.6.
    EXPECT_FLOAT_EQ (v.ampEnv.attack, 0.012f);
    EXPECT_FLOAT_EQ (v.ampEnv.decay, 0.34f);
    EXPECT_FLOAT_EQ (v.ampEnv.sustain, 0.6f);
    EXPECT_FLOAT_EQ (v.ampEnv.release, 0.8f);
    EXPECT_FLOAT_EQ (v.env3.sustain, 0.0f);

    // With sync off, the LFO rate is taken in Hz as stored.
    EXPECT_FALSE (v.lfo1Sync);
    EXPECT_FLOAT_EQ (v.lfo1Rate, 2.4f);
    EXPECT_EQ (v.lfo1Wave, 1);
    EXPECT_EQ (v.lfo1Dest, 2);
    EXPECT_FLOAT_EQ (v.lfo2Rate, 5.0f);
    EXPECT_FLOAT_EQ (v.bendRange, 2.0f);
    EXPECT_FLOAT_EQ (v.velToAmp, 0.8f);

    for (const auto& slot : v.mod)
    {
        EXPECT_EQ (slot.source, 0);
        EXPECT_EQ (slot.destination, 0);
        EXPECT_EQ (slot.amount, 0.0f);
    }

    EXPECT_TRUE (v.sampleKeyTrack);
    // sampleBandwidth is stored in kHz and delivered in Hz, so 19.2 becomes 19200.
    EXPECT_FLOAT_EQ (v.sampleBandwidth, 19200.0f);
}

// Each row changes one parameter from the default sound and reads the field it must land in,
// so a field that reads its neighbour's index shows up.
TEST (VoiceParams, EachFieldReadsItsOwnParameter)
{
    // One probe: the table index to change, the raw value to write, a reader for the target field
    // and the value that field must hold.
    struct Row
    {
        int index;
        float raw;
        std::function<float (const VoiceParams&)> field;
        float expected;
    };
    // Level rows check dB to gain (h1Level -20 gives 0.1), pan rows check percent to plus or minus
    // 1 (-100 gives -1), and the fBCutoff row that reads filter A checks that a change to one
    // filter leaves the other at its default.
    const Row rows[] = {
        { oscParam (2, oscField::wave), 5, [] (auto& v) { return (float) v.osc[2].wave; }, 5 },
        { oscParam (3, oscField::octave), 3, [] (auto& v) { return (float) v.osc[3].octave; }, 2 },
        { oscParam (0, oscField::octave), 0, [] (auto& v) { return (float) v.osc[0].octave; }, -1 },
        { oscParam (1, oscField::shape), 25, [] (auto& v) { return v.osc[1].shape; }, 0.25f },
        { oscParam (2, oscField::level), -6, [] (auto& v) { return v.osc[2].level; }, dbGain (-6.0) },
        { oscParam (3, oscField::pan), -100, [] (auto& v) { return v.osc[3].pan; }, -1.0f },
        { oscParam (0, oscField::fm), 70, [] (auto& v) { return v.osc[0].fmAmount; }, 0.7f },
        { oscParam (1, oscField::fmSrc), 6, [] (auto& v) { return (float) v.osc[1].fmSource; }, 6 },
        { oscParam (2, oscField::ratio), 12, [] (auto& v) { return v.osc[2].ratio; }, 0.5f },
        { oscParam (3, oscField::ratio), 40, [] (auto& v) { return v.osc[3].ratio; }, 3.5f }, // clamped
        { oscParam (0, oscField::detune), -12.5f, [] (auto& v) { return v.osc[0].detune; }, -12.5f },
        { oscZoneParam (2, zoneField::keyLo), 36, [] (auto& v) { return (float) v.osc[2].keyLow; }, 36 },
        { oscZoneParam (3, zoneField::keyHi), 84, [] (auto& v) { return (float) v.osc[3].keyHigh; }, 84 },
        { oscZoneParam (1, zoneField::fadeIn), 7, [] (auto& v) { return (float) v.osc[1].fadeIn; }, 7 },
        { oscZoneParam (0, zoneField::fadeOut), 12, [] (auto& v) { return (float) v.osc[0].fadeOut; }, 12 },
        { pid::subOn, 1, [] (auto& v) { return (float) v.subOn; }, 1 },
        { pid::subOct, 1, [] (auto& v) { return (float) v.subOctaves; }, 2 },
        { pid::subWave, 1, [] (auto& v) { return (float) v.subSquare; }, 0 }, // "Sine"
        { pid::subPan, 50, [] (auto& v) { return v.subPan; }, 0.5f },
        { pid::h1On, 1, [] (auto& v) { return (float) v.h1On; }, 1 },
        { pid::h1Level, -20, [] (auto& v) { return v.h1Level; }, 0.1f },
        { pid::noiseOn, 1, [] (auto& v) { return (float) v.noiseOn; }, 1 },
        { pid::noisePan, -40, [] (auto& v) { return v.noisePan; }, -0.4f },
        { pid::oscReset, 0, [] (auto& v) { return (float) v.oscReset; }, 0 },
        { pid::analogue, 25, [] (auto& v) { return v.analogue; }, 0.25f },
        { pid::fAMode, 3, [] (auto& v) { return (float) v.filterA.mode; }, 3 },
        { pid::fAKey, 100, [] (auto& v) { return v.filterA.keyTrack; }, 1.0f },
        { pid::fADrive, 24, [] (auto& v) { return v.filterA.drive; }, dbGain (24.0) },
        { pid::fBCutoff, 5000, [] (auto& v) { return v.filterB.cutoff; }, 5000 },
        { pid::fBRes, 90, [] (auto& v) { return v.filterB.resonance; }, 0.9f },
        { pid::fBEnv, -100, [] (auto& v) { return v.filterB.envAmount; }, -1.0f },
        { pid::fBKey, 10, [] (auto& v) { return v.filterB.keyTrack; }, 0.1f },
        { pid::fBLevel, -20, [] (auto& v) { return v.filterB.level; }, 0.1f },
        { pid::fBDrive, 6, [] (auto& v) { return v.filterB.drive; }, dbGain (6.0) },
        { pid::fBCutoff, 5000, [] (auto& v) { return v.filterA.cutoff; }, 1800 }, // filter A untouched
        { pid::blend, 40, [] (auto& v) { return v.blend; }, 0.4f },
        { pid::blendMode, 1, [] (auto& v) { return (float) v.serial; }, 1 },
        { pid::pan, -30, [] (auto& v) { return v.pan; }, -0.3f },
        { pid::spread, 100, [] (auto& v) { return v.spread; }, 1.0f },
        { pid::envFA, 0.1f, [] (auto& v) { return v.filterEnv.attack; }, 0.1f },
        { pid::envFD, 0.2f, [] (auto& v) { return v.filterEnv.decay; }, 0.2f },
        { pid::envFS, 30, [] (auto& v) { return v.filterEnv.sustain; }, 0.3f },
        { pid::envFR, 4, [] (auto& v) { return v.filterEnv.release; }, 4 },
        { pid::envAA, 0.05f, [] (auto& v) { return v.ampEnv.attack; }, 0.05f },
        { pid::envAD, 0.6f, [] (auto& v) { return v.ampEnv.decay; }, 0.6f },
        { pid::envAS, 90, [] (auto& v) { return v.ampEnv.sustain; }, 0.9f },
        { pid::envAR, 2, [] (auto& v) { return v.ampEnv.release; }, 2 },
        { pid::envMA, 0.07f, [] (auto& v) { return v.env3.attack; }, 0.07f },
        { pid::envMD, 3, [] (auto& v) { return v.env3.decay; }, 3 },
        { pid::envMS, 45, [] (auto& v) { return v.env3.sustain; }, 0.45f },
        { pid::envMR, 9, [] (auto& v) { return v.env3.release; }, 9 },
        { pid::velFilter, 50, [] (auto& v) { return v.velToFilter; }, 0.5f },
        { pid::atFilter, 60, [] (auto& v) { return v.atToFilter; }, 0.6f },
        { pid::atVibrato, 70, [] (auto& v) { return v.atToVibrato; }, 0.7f },
        { pid::bendRange, 2, [] (auto& v) { return v.bendRange; }, 48 },
        { pid::bendRange, 7, [] (auto& v) { return v.bendRange; }, 48 }, // clamped
        { pid::lfo1Wave, 3, [] (auto& v) { return (float) v.lfo1Wave; }, 3 },
        { pid::lfo1Rate, 7.5f, [] (auto& v) { return v.lfo1Rate; }, 7.5f },
        { pid::lfo1Depth, 33, [] (auto& v) { return v.lfo1Depth; }, 0.33f },
        { pid::lfo1Delay, 1.5f, [] (auto& v) { return v.lfo1Delay; }, 1.5f },
        { pid::lfo1Dest, 3, [] (auto& v) { return (float) v.lfo1Dest; }, 3 },
        { pid::lfo2Rate, 0.5f, [] (auto& v) { return v.lfo2Rate; }, 0.5f },
        { pid::lfo2Depth, 66, [] (auto& v) { return v.lfo2Depth; }, 0.66f },
        { pid::lfo2Dest, 1, [] (auto& v) { return (float) v.lfo2Dest; }, 1 },
        { pid::sampleOn, 1, [] (auto& v) { return (float) v.sampleOn; }, 1 },
        { pid::sampleLevel, -6, [] (auto& v) { return v.sampleLevel; }, dbGain (-6.0) },
        { pid::samplePan, 50, [] (auto& v) { return v.samplePan; }, 0.5f },
        { pid::sampleKeyTrack, 0, [] (auto& v) { return (float) v.sampleKeyTrack; }, 0 },
        { pid::sampleStart, 10, [] (auto& v) { return v.sampleStart; }, 0.1f },
        { pid::sampleBandwidth, 3, [] (auto& v) { return v.sampleBandwidth; }, 3000 },
    };

    // Each row builds from a fresh default Sound, so rows cannot affect one another; the tolerance
    // is 1e-5 scaled by the expected value when it exceeds 1.
    for (const auto& r : rows)
        EXPECT_NEAR (r.field (Sound().set (r.index, r.raw).build()), r.expected, 1.0e-5f * std::max (1.0f, std::abs (r.expected)))
            << paramId (r.index) << " = " << r.raw;
}

TEST (VoiceParams, MatrixSlotsReadTheirOwnTriples)
{
    Sound sound;

    // Each slot gets its own triple: source s % 11 stays within 11 sources, destination 47 - s
    // within 48 destinations, amount s * 10 - 50 percent. For s = 3 that is source 3, destination
    // 44 and -20 %, which must read back as -0.2.
    for (int s = 0; s < kNumModSlots; ++s)
        sound.set (modSrcParam (s), (float) (s % 11)).set (modDstParam (s), (float) (47 - s)).set (modAmtParam (s), (float) (s * 10 - 50));

    const auto v = sound.build();

    for (int s = 0; s < kNumModSlots; ++s)
    {
        EXPECT_EQ (v.mod[s].source, s % 11) << s;
        EXPECT_EQ (v.mod[s].destination, 47 - s) << s;
        EXPECT_FLOAT_EQ (v.mod[s].amount, (float) (s * 10 - 50) / 100.0f) << s;
    }
}

TEST (VoiceParams, BottomOfLevelRangesIsSilence)
{
    // The muted floor covers -60 and -59.9 dB, which give exactly zero; -59.8 dB and above convert
    // by the plain formula.
    EXPECT_EQ (dbToGainMuted (-60.0f), 0.0f);
    EXPECT_EQ (dbToGainMuted (-59.9f), 0.0f);
    EXPECT_GT (dbToGainMuted (-59.8f), 0.0f);
    EXPECT_FLOAT_EQ (dbToGainMuted (-59.8f), dbGain (-59.8));
    EXPECT_FLOAT_EQ (dbToGainMuted (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (dbToGainMuted (-6.0f), dbGain (-6.0));

    Sound quiet;

    for (int osc = 0; osc < 4; ++osc)
        quiet.set (oscParam (osc, oscField::level), -60.0f);

    // Every other level control is also pushed to the bottom of its range.
    for (int index : { (int) pid::subLevel, (int) pid::h1Level, (int) pid::noiseLevel, (int) pid::fALevel,
                       (int) pid::fBLevel, (int) pid::sampleLevel })
        quiet.set (index, -60.0f);

    const auto v = quiet.build();

    for (const auto& o : v.osc)
        EXPECT_EQ (o.level, 0.0f);

    EXPECT_EQ (v.subLevel, 0.0f);
    EXPECT_EQ (v.h1Level, 0.0f);
    EXPECT_EQ (v.filterA.level, 0.0f);
    EXPECT_EQ (v.filterB.level, 0.0f);
    EXPECT_EQ (v.sampleLevel, 0.0f);
    // Noise runs 6 dB hot and is muted only after the offset, so its bottom still sounds.
    EXPECT_FLOAT_EQ (v.noiseLevel, dbGain (-54.0));

    // One step above the floor still sounds, for both an oscillator and the sub.
    const auto almost = Sound().set (oscParam (1, oscField::level), -59.8f).set (pid::subLevel, -59.8f).build();
    EXPECT_GT (almost.osc[1].level, 0.0f);
    EXPECT_GT (almost.subLevel, 0.0f);
}

TEST (VoiceParams, SyncedLfoRatesFollowTempo)
{
    struct Row
    {
        double tempo;
        float division;
        float hz;
    };
    // Synced rate is beats per second divided by beats per cycle: at 120 bpm (2 beats per second)
    // division 3 is one beat, giving 2 Hz, and division 9 is 64 beats, giving 1/32 Hz; at 90 bpm
    // division 5 is four beats, 1.5 / 4 = 0.375 Hz. Positions outside 0 to 9 are cut to a whole
    // number and clamped before lookup.
    const Row rows[] = {
        { 120.0, 3, 2.0f },            // "1/4": one cycle per beat
        { 120.0, 9, 1.0f / 32.0f },    // "16": sixteen bars
        { 120.0, 0, 16.0f },           // "1/32"
        { 90.0, 5, 0.375f },           // "1": one bar
        { 120.0, 9.9f, 1.0f / 32.0f }, // truncated, not rounded up past the end
        { 120.0, 14, 1.0f / 32.0f },   // clamped
        { 120.0, -2, 16.0f },
    };

    for (const auto& r : rows)
    {
        const auto v = Sound().set (pid::lfo1Sync, 1).set (pid::lfo1Div, r.division).set (pid::lfo2Sync, 1).set (pid::lfo2Div, r.division).build (r.tempo);
        EXPECT_TRUE (v.lfo1Sync);
        EXPECT_TRUE (v.lfo2Sync);
        EXPECT_FLOAT_EQ (v.lfo1Rate, r.hz) << r.tempo << " " << r.division;
        EXPECT_FLOAT_EQ (v.lfo2Rate, r.hz) << r.tempo << " " << r.division;
    }

    // Each LFO follows its own sync switch and division.
    const auto mixed = Sound().set (pid::lfo2Sync, 1).set (pid::lfo2Div, 1).build (120.0);
    EXPECT_FALSE (mixed.lfo1Sync);
    EXPECT_FLOAT_EQ (mixed.lfo1Rate, 2.4f);
    EXPECT_FLOAT_EQ (mixed.lfo2Rate, 8.0f); // "1/16"
}

TEST (VoiceParams, OnlyOscillators2And4HaveHardSync)
{
    // Oscillator 1's block is followed by oscillator 2's "on", which is set by default.
    const auto v = Sound().set (oscParam (1, oscField::sync), 1).set (oscParam (3, oscField::sync), 1).set (oscParam (2, oscField::on), 1).build();
    // Oscillators 1 and 3 have no sync parameter, so their sync stays false whatever neighbouring
    // entries hold.
    EXPECT_FALSE (v.osc[0].sync);
    EXPECT_TRUE (v.osc[1].sync);
    EXPECT_FALSE (v.osc[2].sync);
    EXPECT_TRUE (v.osc[3].sync);
}

TEST (VoiceParams, RawValuesBetweenStepsTruncate)
{
    // Every value here lies between steps, and stepped fields take the whole part: key 59.7 gives
    // 59, 100.99 gives 100, fade 3.5 gives 3, and octave 2.6 gives position 2, octave 1.
    const auto v = Sound().set (oscZoneParam (0, zoneField::keyLo), 59.7f).set (oscZoneParam (0, zoneField::keyHi), 100.99f).set (oscZoneParam (0, zoneField::fadeIn), 3.5f).set (oscParam (0, oscField::wave), 2.9f).set (oscParam (0, oscField::octave), 2.6f).set (oscParam (0, oscField::on), 0.5f).set (modSrcParam (2), 4.6f).build();

    EXPECT_EQ (v.osc[0].keyLow, 59);
    EXPECT_EQ (v.osc[0].keyHigh, 100);
    EXPECT_EQ (v.osc[0].fadeIn, 3);
    EXPECT_EQ (v.osc[0].wave, 2);
    EXPECT_EQ (v.osc[0].octave, 1);
    EXPECT_FALSE (v.osc[0].on); // a switch is on only above one half
    EXPECT_EQ (v.mod[2].source, 4);
}
