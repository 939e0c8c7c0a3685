/*
 * Holds every plugin parameter as one constant row: index, id, display name, kind, range, raw
 * default, text form and choice items. Everything else is served from these rows by index: ids,
 * names, defaults, lookup by id, the oscillator and key-zone helpers, value tables behind several
 * choice parameters, and the juce parameter layout. makeParameter() turns a row into a bool,
 * choice or float parameter. createParameterLayout() adds them in hostOrder rather than index
 * order. Static checks tie the rows to the pid constants, the block helpers and hostOrder, so a
 * table that disagrees with any of them does not compile.
 */
#include "ParamTable.h"
#include "ParamText.h"

#include <array>
#include <iterator>
#include <string_view>
#include <utility>

namespace tavi
{

namespace
{

// Selects which juce parameter class makeParameter() builds for a row.
enum class Kind : uint8_t
{
    floating,
    choice,
    toggle
};

struct Range
{
    // These go to juce::NormalisableRange in this order: lowest value, highest value, step between
    // legal values, and skew, where 1 is linear.
    float start, end, interval, skew;
};

// Everything known about one parameter. Rows are stored in index order and carry
// their index, so that a row out of place fails to compile.
struct ParamRow
{
    // This must equal the row's position in rows, which rowsSitAtTheirIndex() checks.
    int index;
    // The id is given to the host with version 1. Like name, it must be non-empty and unique
    // across rows.
    const char* id;
    const char* name;
    Kind kind;
    Range range;                        // floats only
    // For floats this is the raw value in range units; for choices it is the item index; for
    // toggles it is 0 or 1.
    float def;                          // raw value
    TextForm text;                      // floats only
    // This points at one of the item arrays below, and numItems is that array's length as deduced
    // by ch().
    const char* const* items = nullptr; // choices only
    int numItems = 0;
};

constexpr ParamRow fl (int index, const char* id, const char* name, Range r, float def, TextForm text) noexcept
{
    return { index, id, name, Kind::floating, r, def, text, nullptr, 0 };
}

template <size_t N>
constexpr ParamRow ch (int index, const char* id, const char* name, const char* const (&items)[N], int def) noexcept
{
    // The choice range is 0..N-1 in steps of 1, so the array's deduced length also sets the range.
    // For example, octaves has 4 items and gives 0..3.
    return { index, id, name, Kind::choice, { 0.0f, float (N - 1), 1.0f, 1.0f }, float (def), TextForm::none, items, int (N) };
}

constexpr ParamRow sw (int index, const char* id, const char* name, bool on) noexcept
{
    // A toggle is a 0..1 range in steps of 1 with a default of 1 or 0.
    return { index, id, name, Kind::toggle, { 0.0f, 1.0f, 1.0f, 1.0f }, on ? 1.0f : 0.0f, TextForm::none, nullptr, 0 };
}

namespace table
{

using T = TextForm;

// A skewed range puts the centre noted beside it at the middle of the control's travel.
constexpr Range unit { 0.0f, 100.0f, 1.0f, 1.0f };
constexpr Range bipolar { -100.0f, 100.0f, 1.0f, 1.0f };
constexpr Range detune { -100.0f, 100.0f, 0.1f, 1.0f };
constexpr Range level { -60.0f, 0.0f, 0.1f, 1.0f };
// With juce's skew, the value at mid-travel is start + (end - start) * 0.5^(1/skew). Here that is
// 20 + 19980 * 0.5^(1/0.2299), about 1000.
constexpr Range cutoff { 20.0f, 20000.0f, 0.01f, 0.22990455f }; // centre 1000 Hz
constexpr Range drive { 0.0f, 24.0f, 0.1f, 1.0f };
constexpr Range envTime { 0.001f, 10.0f, 0.001f, 0.19748928f }; // centre 0.3 s
constexpr Range lfoRate { 0.01f, 20.0f, 0.001f, 0.23064294f };  // centre 1 Hz
constexpr Range lfoDelay { 0.0f, 5.0f, 0.01f, 1.0f };
constexpr Range rumble { 0.0f, 300.0f, 1.0f, 1.0f };
constexpr Range eqGain { -15.0f, 15.0f, 0.1f, 1.0f };
constexpr Range eqLowFreq { 40.0f, 700.0f, 1.0f, 0.48914248f };  // centre 200 Hz
constexpr Range eqMidFreq { 500.0f, 7000.0f, 1.0f, 0.4727066f }; // centre 2000 Hz
constexpr Range eqQ { 0.3f, 4.0f, 0.01f, 1.0f };
constexpr Range eqHighFreq { 3200.0f, 15000.0f, 1.0f, 0.6117273f }; // centre 7000 Hz
constexpr Range eqDrive { 0.0f, 12.0f, 0.1f, 1.0f };
constexpr Range preDelay { 0.0f, 255.0f, 1.0f, 1.0f };
constexpr Range spaceModRate { 0.05f, 0.6f, 0.01f, 1.0f };
constexpr Range spaceDetune { -1.5f, 1.5f, 0.1f, 1.0f };
constexpr Range spaceLink { 0.0f, 70.0f, 1.0f, 1.0f };
constexpr Range spaceLowCut { 30.0f, 200.0f, 1.0f, 1.0f };
constexpr Range rtLow { 0.5f, 2.0f, 0.01f, 1.0f };
constexpr Range rtHigh { 0.25f, 1.0f, 0.01f, 1.0f };
constexpr Range delayTime1 { 0.0f, 999.0f, 1.0f, 1.0f };
constexpr Range delayTime2 { 0.0f, 499.0f, 1.0f, 1.0f };
constexpr Range feedback { 0.0f, 95.0f, 1.0f, 1.0f };
constexpr Range swing { 50.0f, 75.0f, 1.0f, 1.0f };
constexpr Range gate { 5.0f, 100.0f, 1.0f, 1.0f };
constexpr Range volume { -60.0f, 24.0f, 0.1f, 1.0f };
// Mid-travel here is 30 * 0.5^(1/0.30103) = 30 * 0.1 = 3.
constexpr Range morph { 0.0f, 30.0f, 0.01f, 0.30102998f }; // centre 3 s
constexpr Range bandwidth { 3.0f, 19.2f, 0.01f, 1.0f };
constexpr Range key { 0.0f, 127.0f, 1.0f, 1.0f };
constexpr Range fade { 0.0f, 36.0f, 1.0f, 1.0f };
constexpr Range glide { 0.0f, 500.0f, 1.0f, 1.0f };

// Item arrays are passed to ch() by reference, so each one's length is fixed at compile time. The
// strings become the choice texts shown by the host.
constexpr const char* waves[] = { "Saw", "Square", "Tri", "Sine", "Vox", "Bell", "Organ", "Digi" };
constexpr const char* octaves[] = { "32'", "16'", "8'", "4'" };
constexpr const char* fmSources[] = { "Pair", "Osc 1", "Osc 2", "Osc 3", "Osc 4", "Sub", "Noise" };
// Index order must match ratioValue()'s parallel table; for example, index 12, "1/2", gives 0.5.
constexpr const char* ratios[] = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "16",
                                   "1/2", "3/2", "5/2", "7/2" };
constexpr const char* subOctaves[] = { "-1", "-2" };
constexpr const char* subWaves[] = { "Square", "Sine" };
constexpr const char* filterModes[] = { "LP 24", "BP 12", "BP 6", "HP 12" };
constexpr const char* routings[] = { "Parallel", "Serial" };
// These are parallel to bendRangeSemitones(): index 1, "+/-12", gives 12.
constexpr const char* bendRanges[] = { "+/-2", "+/-12", "+/-48" };
constexpr const char* lfoWaves[] = { "Sine", "Triangle", "Square", "S&H" };
// These are parallel to lfoDivisionBeats(): index 3, "1/4", gives 1 beat.
constexpr const char* lfoDivisions[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };
constexpr const char* lfo1Dests[] = { "Pitch", "Shape", "VCF", "VCA" };
constexpr const char* lfo2Dests[] = { "Pitch", "VCF" };
constexpr const char* modSources[] = { "Off", "LFO 1", "LFO 2", "Env filter", "Env amp", "Velocity",
                                       "Aftertouch", "Mod wheel", "Key", "Random", "Env 3" };
constexpr const char* modDests[] = {
    "Off", "Pitch all", "Pitch osc 1", "Pitch osc 2", "Pitch osc 3", "Pitch osc 4", "Shape all",
    "Osc 1 level", "Osc 2 level", "Osc 3 level", "Osc 4 level", "Sub level", "H1 level", "Noise level",
    "Filter A cutoff", "Filter A res", "Filter B cutoff", "Filter B res", "Blend A-B", "Amp",
    "LFO 1 rate", "LFO 1 depth", "LFO 2 rate", "LFO 2 depth", "Pan", "Pan osc 1", "Pan osc 2", "Pan osc 3",
    "Pan osc 4", "Pan sub", "Pan noise", "Drive A", "Drive B", "FM osc 1", "FM osc 2", "FM osc 3", "FM osc 4",
    "Space decay", "Space level", "Wet balance", "Space size", "Space mod", "Delay time", "Delay feedback",
    "Delay mix", "EQ low", "EQ high", "EQ drive"
};
constexpr const char* chorusModes[] = { "Off", "I", "II", "III" };
constexpr const char* rooms[] = { "Chamber", "Broadcast", "Wide", "Luxe" };
constexpr const char* delayModes[] = { "Off", "Mono", "Stereo" };
constexpr const char* fxRoutings[] = { "Parallel", "Delay to space", "Space to delay" };
constexpr const char* delayDivisions[] = { "1/32", "1/16", "1/8", "1/4", "1/2" };
constexpr const char* tracks[] = { "1", "2", "3", "4", "5", "6", "7", "8" };
constexpr const char* accuracies[] = { "Draft", "Great", "Divine" };

// Changing either matrix list's length stops the build until this count is updated.
static_assert (std::size (modDests) == 48 && std::size (modSources) == 11);

// Choice defaults are item indices, so spacePreset's 3 is "Luxe" and accuracy's 1 is "Great".
// Inserting a row anywhere but the end shifts every later index and fails rowsSitAtTheirIndex().
constexpr ParamRow rows[] = {
    // oscillator 1
    sw (0, "osc1On", "Osc 1 on", true),
    ch (1, "osc1Wave", "Osc 1 wave", waves, 0),
    ch (2, "osc1Oct", "Osc 1 octave", octaves, 1),
    fl (3, "osc1Detune", "Osc 1 detune", detune, 0.0f, T::cents),
    fl (4, "osc1Shape", "Osc 1 shape", unit, 50.0f, T::percent),
    fl (5, "osc1Level", "Osc 1 level", level, 0.0f, T::decibels),
    fl (6, "osc1Pan", "Osc 1 pan", bipolar, 0.0f, T::pan),
    fl (7, "osc1Fm", "Osc 1 FM", unit, 0.0f, T::percent),
    ch (8, "osc1FmSrc", "Osc 1 FM source", fmSources, 0),
    ch (9, "osc1Ratio", "Osc 1 ratio", ratios, 0),

    // oscillator 2
    sw (10, "osc2On", "Osc 2 on", true),
    ch (11, "osc2Wave", "Osc 2 wave", waves, 0),
    ch (12, "osc2Oct", "Osc 2 octave", octaves, 1),
    fl (13, "osc2Detune", "Osc 2 detune", detune, 3.0f, T::cents),
    fl (14, "osc2Shape", "Osc 2 shape", unit, 50.0f, T::percent),
    fl (15, "osc2Level", "Osc 2 level", level, 0.0f, T::decibels),
    fl (16, "osc2Pan", "Osc 2 pan", bipolar, 0.0f, T::pan),
    fl (17, "osc2Fm", "Osc 2 FM", unit, 0.0f, T::percent),
    ch (18, "osc2FmSrc", "Osc 2 FM source", fmSources, 0),
    ch (19, "osc2Ratio", "Osc 2 ratio", ratios, 0),
    sw (20, "osc2Sync", "Osc 2 sync", false),

    // oscillator 3
    sw (21, "osc3On", "Osc 3 on", false),
    ch (22, "osc3Wave", "Osc 3 wave", waves, 0),
    ch (23, "osc3Oct", "Osc 3 octave", octaves, 1),
    fl (24, "osc3Detune", "Osc 3 detune", detune, 0.0f, T::cents),
    fl (25, "osc3Shape", "Osc 3 shape", unit, 50.0f, T::percent),
    fl (26, "osc3Level", "Osc 3 level", level, 0.0f, T::decibels),
    fl (27, "osc3Pan", "Osc 3 pan", bipolar, 0.0f, T::pan),
    fl (28, "osc3Fm", "Osc 3 FM", unit, 0.0f, T::percent),
    ch (29, "osc3FmSrc", "Osc 3 FM source", fmSources, 0),
    ch (30, "osc3Ratio", "Osc 3 ratio", ratios, 0),

    // oscillator 4
    sw (31, "osc4On", "Osc 4 on", false),
    ch (32, "osc4Wave", "Osc 4 wave", waves, 0),
    ch (33, "osc4Oct", "Osc 4 octave", octaves, 1),
    fl (34, "osc4Detune", "Osc 4 detune", detune, -3.0f, T::cents),
    fl (35, "osc4Shape", "Osc 4 shape", unit, 50.0f, T::percent),
    fl (36, "osc4Level", "Osc 4 level", level, 0.0f, T::decibels),
    fl (37, "osc4Pan", "Osc 4 pan", bipolar, 0.0f, T::pan),
    fl (38, "osc4Fm", "Osc 4 FM", unit, 0.0f, T::percent),
    ch (39, "osc4FmSrc", "Osc 4 FM source", fmSources, 0),
    ch (40, "osc4Ratio", "Osc 4 ratio", ratios, 0),
    sw (41, "osc4Sync", "Osc 4 sync", false),

    // sub, H1, noise, reset
    sw (42, "subOn", "Sub on", false),
    ch (43, "subOct", "Sub octave", subOctaves, 0),
    ch (44, "subWave", "Sub wave", subWaves, 0),
    fl (45, "subLevel", "Sub level", level, -6.0f, T::decibels),
    fl (46, "subPan", "Sub pan", bipolar, 0.0f, T::pan),
    sw (47, "h1On", "H1 on", false),
    fl (48, "h1Level", "H1 level", level, -12.0f, T::decibels),
    sw (49, "noiseOn", "Noise on", false),
    fl (50, "noiseLevel", "Noise level", level, -24.0f, T::decibels),
    fl (51, "noisePan", "Noise pan", bipolar, 0.0f, T::pan),
    sw (52, "oscReset", "Osc reset on key", true),

    // filter A
    ch (53, "fAMode", "Filter A mode", filterModes, 0),
    fl (54, "fACutoff", "Filter A cutoff", cutoff, 1800.0f, T::frequency),
    fl (55, "fARes", "Filter A resonance", unit, 20.0f, T::percent),
    fl (56, "fAEnv", "Filter A env amount", bipolar, 40.0f, T::signedPercent),
    fl (57, "fAKey", "Filter A key track", unit, 50.0f, T::percent),
    fl (58, "fALevel", "Filter A level", level, 0.0f, T::decibels),
    fl (59, "fADrive", "Filter A drive", drive, 0.0f, T::decibels),

    // filter B
    ch (60, "fBMode", "Filter B mode", filterModes, 1),
    fl (61, "fBCutoff", "Filter B cutoff", cutoff, 640.0f, T::frequency),
    fl (62, "fBRes", "Filter B resonance", unit, 20.0f, T::percent),
    fl (63, "fBEnv", "Filter B env amount", bipolar, 40.0f, T::signedPercent),
    fl (64, "fBKey", "Filter B key track", unit, 50.0f, T::percent),
    fl (65, "fBLevel", "Filter B level", level, 0.0f, T::decibels),
    fl (66, "fBDrive", "Filter B drive", drive, 0.0f, T::decibels),

    // blend, routing
    fl (67, "blend", "Blend A-B", unit, 0.0f, T::blend),
    ch (68, "blendMode", "Filter routing", routings, 0),

    // filter, amp and third envelopes
    fl (69, "envFA", "Env filter attack", envTime, 0.012f, T::time),
    fl (70, "envFD", "Env filter decay", envTime, 0.34f, T::time),
    fl (71, "envFS", "Env filter sustain", unit, 60.0f, T::percent),
    fl (72, "envFR", "Env filter release", envTime, 0.8f, T::time),
    fl (73, "envAA", "Env amp attack", envTime, 0.012f, T::time),
    fl (74, "envAD", "Env amp decay", envTime, 0.34f, T::time),
    fl (75, "envAS", "Env amp sustain", unit, 60.0f, T::percent),
    fl (76, "envAR", "Env amp release", envTime, 0.8f, T::time),
    fl (77, "envMA", "Env 3 attack", envTime, 0.5f, T::time),
    fl (78, "envMD", "Env 3 decay", envTime, 1.0f, T::time),
    fl (79, "envMS", "Env 3 sustain", unit, 0.0f, T::percent),
    fl (80, "envMR", "Env 3 release", envTime, 0.5f, T::time),

    // performance
    fl (81, "velAmp", "Velocity to amp", unit, 80.0f, T::percent),
    fl (82, "velFilter", "Velocity to filter env", unit, 35.0f, T::percent),
    fl (83, "atFilter", "Aftertouch to filter", unit, 30.0f, T::percent),
    fl (84, "atVibrato", "Aftertouch to vibrato", unit, 20.0f, T::percent),
    ch (85, "bendRange", "Bend range", bendRanges, 0),

    // LFO 1
    ch (86, "lfo1Wave", "LFO 1 wave", lfoWaves, 1),
    fl (87, "lfo1Rate", "LFO 1 rate", lfoRate, 2.4f, T::hertz),
    sw (88, "lfo1Sync", "LFO 1 sync", false),
    ch (89, "lfo1Div", "LFO 1 division", lfoDivisions, 3),
    fl (90, "lfo1Depth", "LFO 1 depth", unit, 0.0f, T::percent),
    fl (91, "lfo1Delay", "LFO 1 delay", lfoDelay, 0.0f, T::time),
    ch (92, "lfo1Dest", "LFO 1 destination", lfo1Dests, 2),

    // LFO 2
    fl (93, "lfo2Rate", "LFO 2 rate", lfoRate, 5.0f, T::hertz),
    sw (94, "lfo2Sync", "LFO 2 sync", false),
    ch (95, "lfo2Div", "LFO 2 division", lfoDivisions, 1),
    fl (96, "lfo2Depth", "LFO 2 depth", unit, 0.0f, T::percent),
    ch (97, "lfo2Dest", "LFO 2 destination", lfo2Dests, 0),

    // matrix slots 1..12
    ch (98, "mod1Src", "Mod 1 source", modSources, 0),
    ch (99, "mod1Dst", "Mod 1 destination", modDests, 0),
    fl (100, "mod1Amt", "Mod 1 amount", bipolar, 0.0f, T::signedPercent),
    ch (101, "mod2Src", "Mod 2 source", modSources, 0),
    ch (102, "mod2Dst", "Mod 2 destination", modDests, 0),
    fl (103, "mod2Amt", "Mod 2 amount", bipolar, 0.0f, T::signedPercent),
    ch (104, "mod3Src", "Mod 3 source", modSources, 0),
    ch (105, "mod3Dst", "Mod 3 destination", modDests, 0),
    fl (106, "mod3Amt", "Mod 3 amount", bipolar, 0.0f, T::signedPercent),
    ch (107, "mod4Src", "Mod 4 source", modSources, 0),
    ch (108, "mod4Dst", "Mod 4 destination", modDests, 0),
    fl (109, "mod4Amt", "Mod 4 amount", bipolar, 0.0f, T::signedPercent),
    ch (110, "mod5Src", "Mod 5 source", modSources, 0),
    ch (111, "mod5Dst", "Mod 5 destination", modDests, 0),
    fl (112, "mod5Amt", "Mod 5 amount", bipolar, 0.0f, T::signedPercent),
    ch (113, "mod6Src", "Mod 6 source", modSources, 0),
    ch (114, "mod6Dst", "Mod 6 destination", modDests, 0),
    fl (115, "mod6Amt", "Mod 6 amount", bipolar, 0.0f, T::signedPercent),
    ch (116, "mod7Src", "Mod 7 source", modSources, 0),
    ch (117, "mod7Dst", "Mod 7 destination", modDests, 0),
    fl (118, "mod7Amt", "Mod 7 amount", bipolar, 0.0f, T::signedPercent),
    ch (119, "mod8Src", "Mod 8 source", modSources, 0),
    ch (120, "mod8Dst", "Mod 8 destination", modDests, 0),
    fl (121, "mod8Amt", "Mod 8 amount", bipolar, 0.0f, T::signedPercent),
    ch (122, "mod9Src", "Mod 9 source", modSources, 0),
    ch (123, "mod9Dst", "Mod 9 destination", modDests, 0),
    fl (124, "mod9Amt", "Mod 9 amount", bipolar, 0.0f, T::signedPercent),
    ch (125, "mod10Src", "Mod 10 source", modSources, 0),
    ch (126, "mod10Dst", "Mod 10 destination", modDests, 0),
    fl (127, "mod10Amt", "Mod 10 amount", bipolar, 0.0f, T::signedPercent),
    ch (128, "mod11Src", "Mod 11 source", modSources, 0),
    ch (129, "mod11Dst", "Mod 11 destination", modDests, 0),
    fl (130, "mod11Amt", "Mod 11 amount", bipolar, 0.0f, T::signedPercent),
    ch (131, "mod12Src", "Mod 12 source", modSources, 0),
    ch (132, "mod12Dst", "Mod 12 destination", modDests, 0),
    fl (133, "mod12Amt", "Mod 12 amount", bipolar, 0.0f, T::signedPercent),

    // voice mix
    fl (134, "pan", "Pan", bipolar, 0.0f, T::pan),
    fl (135, "spread", "Stereo spread", unit, 0.0f, T::percent),
    fl (136, "analogue", "Analogue", unit, 0.0f, T::percent),

    // chorus, EQ
    ch (137, "chorusMode", "Chorus", chorusModes, 0),
    sw (138, "eqOn", "EQ on", false),
    fl (139, "eqHpf", "EQ rumble cut", rumble, 0.0f, T::rumble),
    fl (140, "eqLowGain", "EQ low gain", eqGain, 0.0f, T::decibels),
    fl (141, "eqLowFreq", "EQ low freq", eqLowFreq, 300.0f, T::frequency),
    fl (142, "eqMidGain", "EQ mid gain", eqGain, 0.0f, T::decibels),
    fl (143, "eqMidFreq", "EQ mid freq", eqMidFreq, 4000.0f, T::frequency),
    fl (144, "eqMidQ", "EQ mid Q", eqQ, 1.2f, T::q),
    fl (145, "eqHighGain", "EQ high gain", eqGain, 0.0f, T::decibels),
    fl (146, "eqHighFreq", "EQ high freq", eqHighFreq, 10000.0f, T::frequency),
    fl (147, "eqDrive", "EQ drive", eqDrive, 0.0f, T::decibels),

    // space
    sw (148, "spaceOn", "Space on", false),
    ch (149, "spacePreset", "Space room", rooms, 3),
    fl (150, "spaceDecay", "Space decay", unit, 58.0f, T::percent),
    fl (151, "spacePreDelay", "Space pre-delay", preDelay, 18.0f, T::milliseconds),
    fl (152, "spaceSize", "Space size", unit, 68.0f, T::percent),
    fl (153, "spaceCharacter", "Space character", unit, 40.0f, T::percent),
    fl (154, "spaceLevel", "Space level", unit, 100.0f, T::percent),
    fl (155, "spaceEarly", "Space early reflections", unit, 45.0f, T::percent),
    fl (156, "spaceModDepth", "Space mod depth", unit, 42.0f, T::percent),
    fl (157, "spaceModRate", "Space mod rate", spaceModRate, 0.1f, T::hertz),
    fl (158, "spaceDetune", "Space detune", spaceDetune, 0.0f, T::cents),
    fl (159, "spaceLink", "Space signal link", spaceLink, 60.0f, T::percent),
    fl (160, "spaceLowCut", "Space low cut", spaceLowCut, 60.0f, T::frequency),
    fl (161, "spaceRtLow", "Space RT low", rtLow, 1.15f, T::multiplier),
    fl (162, "spaceRtHigh", "Space RT high", rtHigh, 0.5f, T::multiplier),
    sw (163, "spaceVintage", "Space vintage converter", false),

    // delay, effects mix
    ch (164, "delayMode", "Delay mode", delayModes, 0),
    fl (165, "delayTime1", "Delay time 1", delayTime1, 375.0f, T::milliseconds),
    fl (166, "delayTime2", "Delay time 2", delayTime2, 250.0f, T::milliseconds),
    sw (167, "delaySync", "Delay sync", true),
    fl (168, "delayFeedback1", "Delay feedback 1", feedback, 35.0f, T::percent),
    fl (169, "delayFeedback2", "Delay feedback 2", feedback, 35.0f, T::percent),
    sw (170, "delayPingPong", "Delay ping-pong", false),
    fl (171, "delayMix", "Delay mix", unit, 100.0f, T::percent),
    ch (172, "fxRouting", "Effects routing", fxRoutings, 0),
    fl (173, "fxWet", "Wet balance", unit, 20.0f, T::percent),
    fl (174, "delayTone", "Delay tone", unit, 55.0f, T::percent),
    ch (175, "delayDiv1", "Delay division 1", delayDivisions, 3),
    ch (176, "delayDiv2", "Delay division 2", delayDivisions, 2),

    // sequencer, volume, accuracy, morph time
    sw (177, "seqOn", "Sequencer on", false),
    fl (178, "seqSwing", "Sequencer swing", swing, 50.0f, T::percent),
    fl (179, "seqGate", "Sequencer gate", gate, 80.0f, T::percent),
    ch (180, "seqTrack", "Sequencer track", tracks, 0),
    sw (181, "seqKeyFollow", "Sequencer follows keys", true),
    fl (182, "volume", "Volume", volume, -12.0f, T::decibels),
    ch (183, "accuracy", "Accuracy", accuracies, 1),
    fl (184, "morphTime", "Preset morph time", morph, 0.0f, T::morphTime),

    // sampler
    sw (185, "sampleOn", "Sample on", false),
    fl (186, "sampleLevel", "Sample level", level, 0.0f, T::decibels),
    fl (187, "samplePan", "Sample pan", bipolar, 0.0f, T::pan),
    sw (188, "sampleKeyTrack", "Sample key track", true),
    fl (189, "sampleStart", "Sample start", unit, 0.0f, T::percent),
    fl (190, "sampleBandwidth", "Sample bandwidth", bandwidth, 19.2f, T::kilohertz),

    // key zones of oscillators 1..4
    fl (191, "osc1KeyLo", "Osc 1 key low", key, 0.0f, T::note),
    fl (192, "osc1KeyHi", "Osc 1 key high", key, 127.0f, T::note),
    fl (193, "osc1FadeIn", "Osc 1 fade in", fade, 0.0f, T::semitones),
    fl (194, "osc1FadeOut", "Osc 1 fade out", fade, 0.0f, T::semitones),
    fl (195, "osc2KeyLo", "Osc 2 key low", key, 0.0f, T::note),
    fl (196, "osc2KeyHi", "Osc 2 key high", key, 127.0f, T::note),
    fl (197, "osc2FadeIn", "Osc 2 fade in", fade, 0.0f, T::semitones),
    fl (198, "osc2FadeOut", "Osc 2 fade out", fade, 0.0f, T::semitones),
    fl (199, "osc3KeyLo", "Osc 3 key low", key, 0.0f, T::note),
    fl (200, "osc3KeyHi", "Osc 3 key high", key, 127.0f, T::note),
    fl (201, "osc3FadeIn", "Osc 3 fade in", fade, 0.0f, T::semitones),
    fl (202, "osc3FadeOut", "Osc 3 fade out", fade, 0.0f, T::semitones),
    fl (203, "osc4KeyLo", "Osc 4 key low", key, 0.0f, T::note),
    fl (204, "osc4KeyHi", "Osc 4 key high", key, 127.0f, T::note),
    fl (205, "osc4FadeIn", "Osc 4 fade in", fade, 0.0f, T::semitones),
    fl (206, "osc4FadeOut", "Osc 4 fade out", fade, 0.0f, T::semitones),

    // glide
    fl (207, "glideTime", "Glide time", glide, 60.0f, T::milliseconds)
};

} // namespace table

using table::rows;

// Oscillators 2 and 4 each have an extra sync row, so the blocks are 10, 11, 10 and 11 rows long.
constexpr int oscBlockStart[] = { 0, 10, 21, 31 };

// For example, oscIndex (1, 10) = 10 + 10 = 20, which is osc2Sync.
constexpr int oscIndex (int osc, int field) noexcept { return oscBlockStart[osc] + field; }
// Key zones are four-row blocks starting at osc1KeyLo. For example, zoneIndex (2, 1) = osc1KeyLo +
// 9, which is osc3KeyHi.
constexpr int zoneIndex (int osc, int field) noexcept { return pid::osc1KeyLo + 4 * osc + field; }

// Hosts list the parameters in the order they are added. That order is fixed and is
// not the index order.
using IndexRun = std::pair<int, int>; // first and last index, inclusive

// Hosts see indices 0..133, then 138..181, then 134..137, then 207, then 182..206. A new row must
// join one of these runs, or listsEveryIndexOnce() fails.
constexpr IndexRun hostOrder[] = { { 0, 133 }, { 138, 181 }, { 134, 137 }, { 207, 207 }, { 182, 206 } };

//==============================================================================
// Compile-time checks that the table, the named indices, the block helpers and
// the host order agree.

// Stops at the first difference: the uniqueness check compares every pair of rows,
// and clang's constant evaluator counts every step.
constexpr bool sameText (const char* a, const char* b) noexcept
{
    // The loop advances while the characters match, and both ending together means the strings are
    // equal. For example, "abc" against "abd" stops at the third character and returns false.
    for (; *a == *b; ++a, ++b)
        if (*a == '\0')
            return true;
    return false;
}

// True when text is prefix, then number in decimal, then suffix: ("mod12Amt", "mod", 12, "Amt").
constexpr bool spells (const char* text, const char* prefix, int number, const char* suffix) noexcept
{
    // Twelve characters hold every digit of any int.
    char digits[12] {};
    int n = 0;

    // Digits are collected lowest first, and the n == 0 test makes 0 produce "0". For example, 12
    // yields '2' then '1'.
    for (int rest = number; n == 0 || rest > 0; rest /= 10)
        digits[n++] = char ('0' + rest % 10);

    std::string_view t (text);
    const std::string_view p (prefix), s (suffix);

    // The length test rules out extra characters between prefix and suffix. For example,
    // "mod123Amt" fails for 12 even though the prefix and suffix match.
    if (! t.starts_with (p) || ! t.ends_with (s) || t.size() != p.size() + (size_t) n + s.size())
        return false;

    // The collected digits are read backwards, so they compare in reading order.
    for (int i = 0; i < n; ++i)
        if (t[p.size() + (size_t) i] != digits[n - 1 - i])
            return false;

    return true;
}

// A row carrying any index other than its position fails here.
constexpr bool rowsSitAtTheirIndex()
{
    for (int i = 0; i < (int) std::size (rows); ++i)
        if (rows[i].index != i)
            return false;

    return true;
}

constexpr bool idsAndNamesAreUnique()
{
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        // An empty id or name fails the check.
        if (*rows[i].id == 0 || *rows[i].name == 0)
            return false;

        // Each pair is compared once; the table's 208 rows make 21528 comparisons.
        for (size_t j = i + 1; j < std::size (rows); ++j)
            if (sameText (rows[i].id, rows[j].id) || sameText (rows[i].name, rows[j].name))
                return false;
    }

    return true;
}

constexpr bool defaultsLieInTheirRanges()
{
    for (const auto& r : rows)
    {
        if (r.def < r.range.start || r.def > r.range.end)
            return false;

        // Choice and toggle defaults must be whole numbers, because makeParameter() casts them to
        // int or compares them to 0.5.
        if (r.kind != Kind::floating && r.def != float (int (r.def)))
            return false;
    }

    return true;
}

struct NamedIndex
{
    int index;
    const char* id;
};

// Each entry pairs a pid constant with its own spelling, so a constant that points at another
// row's id fails namedIndicesMatchTheirRows().
#define KOLT_NAMED(name) \
  NamedIndex { pid::name, #name }
// mod1Src and osc1KeyLo anchor their blocks here. The other rows of those blocks are reached
// through the helpers and checked by blockHelpersMatchTheirRows().
constexpr NamedIndex namedIndices[] = {
    KOLT_NAMED (subOn), KOLT_NAMED (subOct), KOLT_NAMED (subWave), KOLT_NAMED (subLevel), KOLT_NAMED (subPan),
    KOLT_NAMED (h1On), KOLT_NAMED (h1Level), KOLT_NAMED (noiseOn), KOLT_NAMED (noiseLevel), KOLT_NAMED (noisePan),
    KOLT_NAMED (oscReset),
    KOLT_NAMED (fAMode), KOLT_NAMED (fACutoff), KOLT_NAMED (fARes), KOLT_NAMED (fAEnv), KOLT_NAMED (fAKey),
    KOLT_NAMED (fALevel), KOLT_NAMED (fADrive),
    KOLT_NAMED (fBMode), KOLT_NAMED (fBCutoff), KOLT_NAMED (fBRes), KOLT_NAMED (fBEnv), KOLT_NAMED (fBKey),
    KOLT_NAMED (fBLevel), KOLT_NAMED (fBDrive),
    KOLT_NAMED (blend), KOLT_NAMED (blendMode),
    KOLT_NAMED (envFA), KOLT_NAMED (envFD), KOLT_NAMED (envFS), KOLT_NAMED (envFR), KOLT_NAMED (envAA),
    KOLT_NAMED (envAD), KOLT_NAMED (envAS), KOLT_NAMED (envAR), KOLT_NAMED (envMA), KOLT_NAMED (envMD),
    KOLT_NAMED (envMS), KOLT_NAMED (envMR),
    KOLT_NAMED (velAmp), KOLT_NAMED (velFilter), KOLT_NAMED (atFilter), KOLT_NAMED (atVibrato), KOLT_NAMED (bendRange),
    KOLT_NAMED (lfo1Wave), KOLT_NAMED (lfo1Rate), KOLT_NAMED (lfo1Sync), KOLT_NAMED (lfo1Div), KOLT_NAMED (lfo1Depth),
    KOLT_NAMED (lfo1Delay), KOLT_NAMED (lfo1Dest),
    KOLT_NAMED (lfo2Rate), KOLT_NAMED (lfo2Sync), KOLT_NAMED (lfo2Div), KOLT_NAMED (lfo2Depth), KOLT_NAMED (lfo2Dest),
    KOLT_NAMED (mod1Src),
    KOLT_NAMED (pan), KOLT_NAMED (spread), KOLT_NAMED (analogue),
    KOLT_NAMED (chorusMode), KOLT_NAMED (eqOn), KOLT_NAMED (eqHpf), KOLT_NAMED (eqLowGain), KOLT_NAMED (eqLowFreq),
    KOLT_NAMED (eqMidGain), KOLT_NAMED (eqMidFreq), KOLT_NAMED (eqMidQ), KOLT_NAMED (eqHighGain),
    KOLT_NAMED (eqHighFreq), KOLT_NAMED (eqDrive),
    KOLT_NAMED (spaceOn), KOLT_NAMED (spacePreset), KOLT_NAMED (spaceDecay), KOLT_NAMED (spacePreDelay),
    KOLT_NAMED (spaceSize), KOLT_NAMED (spaceCharacter), KOLT_NAMED (spaceLevel), KOLT_NAMED (spaceEarly),
    KOLT_NAMED (spaceModDepth), KOLT_NAMED (spaceModRate), KOLT_NAMED (spaceDetune), KOLT_NAMED (spaceLink),
    KOLT_NAMED (spaceLowCut), KOLT_NAMED (spaceRtLow), KOLT_NAMED (spaceRtHigh), KOLT_NAMED (spaceVintage),
    KOLT_NAMED (delayMode), KOLT_NAMED (delayTime1), KOLT_NAMED (delayTime2), KOLT_NAMED (delaySync),
    KOLT_NAMED (delayFeedback1), KOLT_NAMED (delayFeedback2), KOLT_NAMED (delayPingPong), KOLT_NAMED (delayMix),
    KOLT_NAMED (fxRouting), KOLT_NAMED (fxWet), KOLT_NAMED (delayTone), KOLT_NAMED (delayDiv1), KOLT_NAMED (delayDiv2),
    KOLT_NAMED (seqOn), KOLT_NAMED (seqSwing), KOLT_NAMED (seqGate), KOLT_NAMED (seqTrack), KOLT_NAMED (seqKeyFollow),
    KOLT_NAMED (volume), KOLT_NAMED (accuracy), KOLT_NAMED (morphTime),
    KOLT_NAMED (sampleOn), KOLT_NAMED (sampleLevel), KOLT_NAMED (samplePan), KOLT_NAMED (sampleKeyTrack),
    KOLT_NAMED (sampleStart), KOLT_NAMED (sampleBandwidth),
    KOLT_NAMED (osc1KeyLo),
    KOLT_NAMED (glideTime)
};
#undef KOLT_NAMED

constexpr bool namedIndicesMatchTheirRows()
{
    // An index outside 0..kNumParams-1 fails before rows is read.
    for (const auto& [index, id] : namedIndices)
        if (index < 0 || index >= kNumParams || ! sameText (rows[index].id, id))
            return false;

    return true;
}

// Checks the index arithmetic of the oscillator, zone and matrix helpers against the ids that the
// rows spell.
constexpr bool blockHelpersMatchTheirRows()
{
    // In oscField and zoneField order.
    constexpr const char* oscFields[] = { "On", "Wave", "Oct", "Detune", "Shape", "Level", "Pan", "Fm", "FmSrc", "Ratio", "Sync" };
    constexpr const char* zoneFields[] = { "KeyLo", "KeyHi", "FadeIn", "FadeOut" };

    for (int osc = 0; osc < 4; ++osc)
    {
        const int numFields = (osc == 1 || osc == 3) ? 11 : 10; // oscillators 2 and 4 have hard sync

        // For example, rows[oscIndex (2, 3)].id must spell "osc3Detune".
        for (int f = 0; f < numFields; ++f)
            if (! spells (rows[oscIndex (osc, f)].id, "osc", osc + 1, oscFields[f]))
                return false;

        for (int f = 0; f < 4; ++f)
            if (! spells (rows[zoneIndex (osc, f)].id, "osc", osc + 1, zoneFields[f]))
                return false;
    }

    // Each slot's three rows are reached through modSrcParam, modDstParam and modAmtParam, so
    // those helpers must land on ids with the slot number plus the matching suffix.
    for (int slot = 0; slot < kNumModSlots; ++slot)
        if (! spells (rows[modSrcParam (slot)].id, "mod", slot + 1, "Src")
            || ! spells (rows[modDstParam (slot)].id, "mod", slot + 1, "Dst")
            || ! spells (rows[modAmtParam (slot)].id, "mod", slot + 1, "Amt"))
            return false;

    return true;
}

template <size_t N>
constexpr bool listsEveryIndexOnce (const IndexRun (&runs)[N])
{
    // This counts visits per index.
    std::array<int, kNumParams> seen {};

    for (const auto& [first, last] : runs)
        for (int i = first; i <= last; ++i)
            if (i < 0 || i >= kNumParams || seen[(size_t) i]++ != 0)
                return false;

    // An index that no run covers stays at zero and fails here.
    for (int count : seen)
        if (count != 1)
            return false;

    return true;
}

// These checks run at compile time; any false result stops the build.
static_assert (std::size (rows) == kNumParams);
static_assert (rowsSitAtTheirIndex());
static_assert (idsAndNamesAreUnique());
static_assert (defaultsLieInTheirRanges());
static_assert (namedIndicesMatchTheirRows());
static_assert (blockHelpersMatchTheirRows());
static_assert (listsEveryIndexOnce (hostOrder));
// Pins these named bounds to the rows they must sit on.
static_assert (kFirstInstrumentParam == pid::chorusMode && kLastInstrumentParam == pid::morphTime
               && kLastLockableParam == pid::delayDiv2);

//==============================================================================
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamRow& r)
{
    const juce::ParameterID id { r.id, 1 };
    const juce::String name (r.name);

    switch (r.kind)
    {
        case Kind::toggle:
            // The default is on when above 0.5; the table holds only 0 or 1 here.
            return std::make_unique<juce::AudioParameterBool> (id, name, r.def > 0.5f);

        case Kind::choice:
            // The default item is the row's whole-number def, taken as an index into the items.
            return std::make_unique<juce::AudioParameterChoice> (id, name, juce::StringArray (r.items, r.numItems),
                                                                 static_cast<int> (r.def));

        case Kind::floating:
            // Floats break out to the attribute set-up below.
            break;
    }

    // These locals are captured by value, so the text lambdas hold their own form and start rather
    // than a reference to the row.
    const auto form = r.text;
    const auto start = r.range.start;

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([form] (float value, int maxLength) {
                              const auto text = formatValue (form, value);
                              // A positive maxLength trims the text; zero or less keeps all of it.
                              return maxLength > 0 ? text.substring (0, maxLength) : text;
                          })
                          .withValueFromStringFunction ([form, start] (const juce::String& text) {
                              // parseValue receives the range start as well as the text form.
                              return parseValue (form, text, start);
                          });

    return std::make_unique<juce::AudioParameterFloat> (id, name,
                                                        juce::NormalisableRange<float> (r.range.start, r.range.end,
                                                                                        r.range.interval, r.range.skew),
                                                        r.def, attributes);
}

} // namespace

const char* paramId (int index) noexcept
{
    // An out-of-range index returns an empty string instead of reading past the table; paramName
    // does the same.
    return index >= 0 && index < kNumParams ? rows[index].id : "";
}

const char* paramName (int index) noexcept
{
    return index >= 0 && index < kNumParams ? rows[index].name : "";
}

int paramIndex (const juce::String& id) noexcept
{
    // This is a linear search in index order; it returns -1 when no row has that id.
    for (const auto& r : rows)
        if (id == r.id)
            return r.index;

    return -1;
}

float paramDefault (int index) noexcept
{
    // Returns the raw default in range units, not a normalised one, and 0 for an index outside the
    // table.
    return index >= 0 && index < kNumParams ? rows[index].def : 0.0f;
}

int oscParam (int osc, int field) noexcept
{
    // Debug builds stop on a bad oscillator; otherwise it is clamped to 0..3. Only osc is limited,
    // and field is added as given.
    jassert (osc >= 0 && osc < 4);
    return oscIndex (juce::jlimit (0, 3, osc), field);
}

int oscZoneParam (int osc, int field) noexcept
{
    jassert (osc >= 0 && osc < 4);
    return zoneIndex (juce::jlimit (0, 3, osc), field);
}

float ratioValue (int index) noexcept
{
    static constexpr float ratios[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 12.0f, 16.0f,
                                        0.5f, 1.5f, 2.5f, 3.5f };
    // The index is clamped to 0..15 and follows the ratios item order; for example, 13 gives 1.5.
    return ratios[juce::jlimit (0, (int) std::size (ratios) - 1, index)];
}

double lfoDivisionBeats (int index) noexcept
{
    // "1/32" note .. sixteen bars of 4/4, in quarter notes
    static constexpr double beats[] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };
    // For example, index 3 ("1/4") gives 1 and index 9 ("16") gives 64. Out-of-range indices clamp
    // to the ends.
    return beats[juce::jlimit (0, (int) std::size (beats) - 1, index)];
}

float bendRangeSemitones (int index) noexcept
{
    static constexpr float semitones[] = { 2.0f, 12.0f, 48.0f };
    // For example, index 1 gives 12 semitones, and indices past 2 give 48.
    return semitones[juce::jlimit (0, (int) std::size (semitones) - 1, index)];
}

double retrigRateSteps (int index) noexcept
{
    // This runs parallel to retrigRateName(): index 0, "off", gives 0 steps and index 3, "1/3",
    // gives 1/3.
    static constexpr double steps[] = { 0.0, 1.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 6.0, 1.0 / 8.0, 1.0 / 12.0, 1.0 / 16.0 };
    return steps[juce::jlimit (0, (int) std::size (steps) - 1, index)];
}

const char* retrigRateName (int index) noexcept
{
    static constexpr const char* names[] = { "off", "1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16" };
    return names[juce::jlimit (0, (int) std::size (names) - 1, index)];
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Rows are added in hostOrder, not in index order, so the layout's order differs from the
    // indices.
    for (const auto& [first, last] : hostOrder)
        for (int i = first; i <= last; ++i)
            layout.add (makeParameter (rows[i]));

    return layout;
}

} // namespace tavi
