#pragma once

// The instrument's parameter vocabulary: 208 parameters, each named by a fixed
// index. The index order, the IDs and the ranges are permanent (stored states,
// presets and host automation refer to them), so everything else indexes this
// table and nothing repeats its ranges or texts. Each index has one row in
// ParamTable.cpp (identifier, name, kind, range, default, text form); the named
// indices and block helpers below are checked against those rows at compile time.
//
// Threads: the tables are immutable constants, safe from any thread.
// createParameterLayout() allocates and is called once, on the message thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavi
{

constexpr int kNumParams = 208;

// First and last index of the instrument-wide block (effects, sequencer
// settings, volume, accuracy, morph time); everything else is a track's sound.
constexpr int kFirstInstrumentParam = 137;
constexpr int kLastInstrumentParam = 184;
// Indices 0..kLastLockableParam may be written as step locks.
constexpr int kLastLockableParam = 176;

inline constexpr bool isTrackParam (int index) noexcept
{
    return index >= 0 && index < kNumParams
        && (index < kFirstInstrumentParam || index > kLastInstrumentParam);
}

// Named indices for the single parameters. Oscillator and key-zone blocks are
// reached through oscParam() and oscZoneParam(); the matrix through modSrcParam() etc.
// Families of indices read better several to a line.
// clang-format off
namespace pid
{
enum : int
{
    subOn = 42, subOct, subWave, subLevel, subPan, h1On, h1Level, noiseOn, noiseLevel, noisePan, oscReset,
    fAMode = 53, fACutoff, fARes, fAEnv, fAKey, fALevel, fADrive,
    fBMode = 60, fBCutoff, fBRes, fBEnv, fBKey, fBLevel, fBDrive,
    blend = 67, blendMode,
    envFA = 69, envFD, envFS, envFR, envAA, envAD, envAS, envAR, envMA, envMD, envMS, envMR,
    velAmp = 81, velFilter, atFilter, atVibrato, bendRange,
    lfo1Wave = 86, lfo1Rate, lfo1Sync, lfo1Div, lfo1Depth, lfo1Delay, lfo1Dest,
    lfo2Rate = 93, lfo2Sync, lfo2Div, lfo2Depth, lfo2Dest,
    mod1Src = 98,
    pan = 134, spread, analogue,
    chorusMode = 137, eqOn, eqHpf, eqLowGain, eqLowFreq, eqMidGain, eqMidFreq, eqMidQ, eqHighGain, eqHighFreq, eqDrive,
    spaceOn = 148, spacePreset, spaceDecay, spacePreDelay, spaceSize, spaceCharacter, spaceLevel, spaceEarly,
    spaceModDepth, spaceModRate, spaceDetune, spaceLink, spaceLowCut, spaceRtLow, spaceRtHigh, spaceVintage,
    delayMode = 164, delayTime1, delayTime2, delaySync, delayFeedback1, delayFeedback2, delayPingPong, delayMix,
    fxRouting, fxWet, delayTone, delayDiv1, delayDiv2,
    seqOn = 177, seqSwing, seqGate, seqTrack, seqKeyFollow, volume, accuracy, morphTime,
    sampleOn = 185, sampleLevel, samplePan, sampleKeyTrack, sampleStart, sampleBandwidth,
    osc1KeyLo = 191,
    glideTime = 207
};
} // namespace pid

// Field numbers inside an oscillator block (oscParam) and a key-zone block (oscZoneParam).
namespace oscField
{
enum : int { on = 0, wave, octave, detune, shape, level, pan, fm, fmSrc, ratio, sync };
}
namespace zoneField
{
enum : int { keyLo = 0, keyHi, fadeIn, fadeOut };
}
// clang-format on

constexpr int kNumModSlots = 12;

const char* paramId (int index) noexcept;         // "osc1On" .. "glideTime"; "" out of range
const char* paramName (int index) noexcept;       // "Osc 1 on" .. "Glide time"; "" out of range
int paramIndex (const juce::String& id) noexcept; // linear search; -1 when unknown

// osc 0..3; blocks of 10 (osc 1 and 3) and 11 (osc 2 and 4, whose field 10 is hard sync).
int oscParam (int osc, int field) noexcept;
int oscZoneParam (int osc, int field) noexcept;
inline constexpr int modSrcParam (int slot) noexcept { return pid::mod1Src + 3 * slot; }
inline constexpr int modDstParam (int slot) noexcept { return pid::mod1Src + 3 * slot + 1; }
inline constexpr int modAmtParam (int slot) noexcept { return pid::mod1Src + 3 * slot + 2; }

// Lookup tables that belong to the vocabulary. Indices are clamped to their range.
float ratioValue (int index) noexcept;         // FM ratio choice -> modulator multiplier
double lfoDivisionBeats (int index) noexcept;  // LFO division choice -> quarter-note beats per cycle
float bendRangeSemitones (int index) noexcept; // 2, 12, 48
double retrigRateSteps (int index) noexcept;   // step retrig rate -> hit interval in steps (0 = off)
const char* retrigRateName (int index) noexcept;

// Note names with sharps; note 60 is "C3", so 0 is "C-2" and 127 is "G8".
juce::String noteName (int note);

// The default raw value of every parameter, by index.
float paramDefault (int index) noexcept;

// All 208 parameters, added in the host-facing order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace tavi
