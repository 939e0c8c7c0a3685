#include "ParamTable.h"
#include "ParamText.h"

#include <array>
#include <iterator>
#include <utility>

namespace tavi
{

const char* paramId (int index) noexcept
{
    static constexpr const char* ids[] = {
        // 0..9 oscillator 1
        "osc1On", "osc1Wave", "osc1Oct", "osc1Detune", "osc1Shape", "osc1Level", "osc1Pan", "osc1Fm",
        "osc1FmSrc", "osc1Ratio",
        // 10..20 oscillator 2
        "osc2On", "osc2Wave", "osc2Oct", "osc2Detune", "osc2Shape", "osc2Level", "osc2Pan", "osc2Fm",
        "osc2FmSrc", "osc2Ratio", "osc2Sync",
        // 21..30 oscillator 3
        "osc3On", "osc3Wave", "osc3Oct", "osc3Detune", "osc3Shape", "osc3Level", "osc3Pan", "osc3Fm",
        "osc3FmSrc", "osc3Ratio",
        // 31..41 oscillator 4
        "osc4On", "osc4Wave", "osc4Oct", "osc4Detune", "osc4Shape", "osc4Level", "osc4Pan", "osc4Fm",
        "osc4FmSrc", "osc4Ratio", "osc4Sync",
        // 42..52 sub, H1, noise, reset
        "subOn", "subOct", "subWave", "subLevel", "subPan", "h1On", "h1Level", "noiseOn", "noiseLevel",
        "noisePan", "oscReset",
        // 53..59 filter A
        "fAMode", "fACutoff", "fARes", "fAEnv", "fAKey", "fALevel", "fADrive",
        // 60..66 filter B
        "fBMode", "fBCutoff", "fBRes", "fBEnv", "fBKey", "fBLevel", "fBDrive",
        // 67..68 blend
        "blend", "blendMode",
        // 69..80 envelopes
        "envFA", "envFD", "envFS", "envFR", "envAA", "envAD", "envAS", "envAR", "envMA", "envMD", "envMS",
        "envMR",
        // 81..85 performance
        "velAmp", "velFilter", "atFilter", "atVibrato", "bendRange",
        // 86..92 LFO 1
        "lfo1Wave", "lfo1Rate", "lfo1Sync", "lfo1Div", "lfo1Depth", "lfo1Delay", "lfo1Dest",
        // 93..97 LFO 2
        "lfo2Rate", "lfo2Sync", "lfo2Div", "lfo2Depth", "lfo2Dest",
        // 98..133 matrix, slot by slot
        "mod1Src", "mod1Dst", "mod1Amt",
        "mod2Src", "mod2Dst", "mod2Amt",
        "mod3Src", "mod3Dst", "mod3Amt",
        "mod4Src", "mod4Dst", "mod4Amt",
        "mod5Src", "mod5Dst", "mod5Amt",
        "mod6Src", "mod6Dst", "mod6Amt",
        "mod7Src", "mod7Dst", "mod7Amt",
        "mod8Src", "mod8Dst", "mod8Amt",
        "mod9Src", "mod9Dst", "mod9Amt",
        "mod10Src", "mod10Dst", "mod10Amt",
        "mod11Src", "mod11Dst", "mod11Amt",
        "mod12Src", "mod12Dst", "mod12Amt",
        // 134..136 voice mix
        "pan", "spread", "analogue",
        // 137..147 chorus, EQ
        "chorusMode", "eqOn", "eqHpf", "eqLowGain", "eqLowFreq", "eqMidGain", "eqMidFreq", "eqMidQ",
        "eqHighGain", "eqHighFreq", "eqDrive",
        // 148..163 space
        "spaceOn", "spacePreset", "spaceDecay", "spacePreDelay", "spaceSize", "spaceCharacter", "spaceLevel",
        "spaceEarly", "spaceModDepth", "spaceModRate", "spaceDetune", "spaceLink", "spaceLowCut", "spaceRtLow",
        "spaceRtHigh", "spaceVintage",
        // 164..176 delay, effects mix
        "delayMode", "delayTime1", "delayTime2", "delaySync", "delayFeedback1", "delayFeedback2",
        "delayPingPong", "delayMix", "fxRouting", "fxWet", "delayTone", "delayDiv1", "delayDiv2",
        // 177..184 sequencer, output, morph
        "seqOn", "seqSwing", "seqGate", "seqTrack", "seqKeyFollow", "volume", "accuracy", "morphTime",
        // 185..190 sampler
        "sampleOn", "sampleLevel", "samplePan", "sampleKeyTrack", "sampleStart", "sampleBandwidth",
        // 191..206 key zones
        "osc1KeyLo", "osc1KeyHi", "osc1FadeIn", "osc1FadeOut",
        "osc2KeyLo", "osc2KeyHi", "osc2FadeIn", "osc2FadeOut",
        "osc3KeyLo", "osc3KeyHi", "osc3FadeIn", "osc3FadeOut",
        "osc4KeyLo", "osc4KeyHi", "osc4FadeIn", "osc4FadeOut",
        // 207 glide
        "glideTime"
    };
    static_assert (std::size (ids) == kNumParams);

    return index >= 0 && index < kNumParams ? ids[index] : "";
}

const char* paramName (int index) noexcept
{
    static constexpr const char* names[] = {
        // 0..9 oscillator 1
        "Osc 1 on", "Osc 1 wave", "Osc 1 octave", "Osc 1 detune", "Osc 1 shape", "Osc 1 level", "Osc 1 pan",
        "Osc 1 FM", "Osc 1 FM source", "Osc 1 ratio",
        // 10..20 oscillator 2
        "Osc 2 on", "Osc 2 wave", "Osc 2 octave", "Osc 2 detune", "Osc 2 shape", "Osc 2 level", "Osc 2 pan",
        "Osc 2 FM", "Osc 2 FM source", "Osc 2 ratio", "Osc 2 sync",
        // 21..30 oscillator 3
        "Osc 3 on", "Osc 3 wave", "Osc 3 octave", "Osc 3 detune", "Osc 3 shape", "Osc 3 level", "Osc 3 pan",
        "Osc 3 FM", "Osc 3 FM source", "Osc 3 ratio",
        // 31..41 oscillator 4
        "Osc 4 on", "Osc 4 wave", "Osc 4 octave", "Osc 4 detune", "Osc 4 shape", "Osc 4 level", "Osc 4 pan",
        "Osc 4 FM", "Osc 4 FM source", "Osc 4 ratio", "Osc 4 sync",
        // 42..52 sub, H1, noise, reset
        "Sub on", "Sub octave", "Sub wave", "Sub level", "Sub pan", "H1 on", "H1 level", "Noise on",
        "Noise level", "Noise pan", "Osc reset on key",
        // 53..59 filter A
        "Filter A mode", "Filter A cutoff", "Filter A resonance", "Filter A env amount", "Filter A key track",
        "Filter A level", "Filter A drive",
        // 60..66 filter B
        "Filter B mode", "Filter B cutoff", "Filter B resonance", "Filter B env amount", "Filter B key track",
        "Filter B level", "Filter B drive",
        // 67..68 blend
        "Blend A-B", "Filter routing",
        // 69..80 envelopes
        "Env filter attack", "Env filter decay", "Env filter sustain", "Env filter release", "Env amp attack",
        "Env amp decay", "Env amp sustain", "Env amp release", "Env 3 attack", "Env 3 decay", "Env 3 sustain",
        "Env 3 release",
        // 81..85 performance
        "Velocity to amp", "Velocity to filter env", "Aftertouch to filter", "Aftertouch to vibrato",
        "Bend range",
        // 86..92 LFO 1
        "LFO 1 wave", "LFO 1 rate", "LFO 1 sync", "LFO 1 division", "LFO 1 depth", "LFO 1 delay",
        "LFO 1 destination",
        // 93..97 LFO 2
        "LFO 2 rate", "LFO 2 sync", "LFO 2 division", "LFO 2 depth", "LFO 2 destination",
        // 98..133 matrix, slot by slot
        "Mod 1 source", "Mod 1 destination", "Mod 1 amount",
        "Mod 2 source", "Mod 2 destination", "Mod 2 amount",
        "Mod 3 source", "Mod 3 destination", "Mod 3 amount",
        "Mod 4 source", "Mod 4 destination", "Mod 4 amount",
        "Mod 5 source", "Mod 5 destination", "Mod 5 amount",
        "Mod 6 source", "Mod 6 destination", "Mod 6 amount",
        "Mod 7 source", "Mod 7 destination", "Mod 7 amount",
        "Mod 8 source", "Mod 8 destination", "Mod 8 amount",
        "Mod 9 source", "Mod 9 destination", "Mod 9 amount",
        "Mod 10 source", "Mod 10 destination", "Mod 10 amount",
        "Mod 11 source", "Mod 11 destination", "Mod 11 amount",
        "Mod 12 source", "Mod 12 destination", "Mod 12 amount",
        // 134..136 voice mix
        "Pan", "Stereo spread", "Analogue",
        // 137..147 chorus, EQ
        "Chorus", "EQ on", "EQ rumble cut", "EQ low gain", "EQ low freq", "EQ mid gain", "EQ mid freq",
        "EQ mid Q", "EQ high gain", "EQ high freq", "EQ drive",
        // 148..163 space
        "Space on", "Space room", "Space decay", "Space pre-delay", "Space size", "Space character",
        "Space level", "Space early reflections", "Space mod depth", "Space mod rate", "Space detune",
        "Space signal link", "Space low cut", "Space RT low", "Space RT high", "Space vintage converter",
        // 164..176 delay, effects mix
        "Delay mode", "Delay time 1", "Delay time 2", "Delay sync", "Delay feedback 1", "Delay feedback 2",
        "Delay ping-pong", "Delay mix", "Effects routing", "Wet balance", "Delay tone", "Delay division 1",
        "Delay division 2",
        // 177..184 sequencer, output, morph
        "Sequencer on", "Sequencer swing", "Sequencer gate", "Sequencer track", "Sequencer follows keys",
        "Volume", "Accuracy", "Preset morph time",
        // 185..190 sampler
        "Sample on", "Sample level", "Sample pan", "Sample key track", "Sample start", "Sample bandwidth",
        // 191..206 key zones
        "Osc 1 key low", "Osc 1 key high", "Osc 1 fade in", "Osc 1 fade out",
        "Osc 2 key low", "Osc 2 key high", "Osc 2 fade in", "Osc 2 fade out",
        "Osc 3 key low", "Osc 3 key high", "Osc 3 fade in", "Osc 3 fade out",
        "Osc 4 key low", "Osc 4 key high", "Osc 4 fade in", "Osc 4 fade out",
        // 207 glide
        "Glide time"
    };
    static_assert (std::size (names) == kNumParams);

    return index >= 0 && index < kNumParams ? names[index] : "";
}

int paramIndex (const juce::String& id) noexcept
{
    for (int i = 0; i < kNumParams; ++i)
        if (id == paramId (i))
            return i;

    return -1;
}

int oscParam (int osc, int field) noexcept
{
    static constexpr int bases[] = { 0, 10, 21, 31 };
    jassert (osc >= 0 && osc < 4);
    return bases[juce::jlimit (0, 3, osc)] + field;
}

int oscZoneParam (int osc, int field) noexcept
{
    jassert (osc >= 0 && osc < 4);
    return pid::osc1KeyLo + 4 * juce::jlimit (0, 3, osc) + field;
}

float ratioValue (int index) noexcept
{
    static constexpr float ratios[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 12.0f, 16.0f,
                                        0.5f, 1.5f, 2.5f, 3.5f };
    return ratios[juce::jlimit (0, (int) std::size (ratios) - 1, index)];
}

double lfoDivisionBeats (int index) noexcept
{
    // "1/32" note .. sixteen bars of 4/4, in quarter notes
    static constexpr double beats[] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };
    return beats[juce::jlimit (0, (int) std::size (beats) - 1, index)];
}

float bendRangeSemitones (int index) noexcept
{
    static constexpr float semitones[] = { 2.0f, 12.0f, 48.0f };
    return semitones[juce::jlimit (0, (int) std::size (semitones) - 1, index)];
}

double retrigRateSteps (int index) noexcept
{
    static constexpr double steps[] = { 0.0, 1.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 6.0, 1.0 / 8.0, 1.0 / 12.0, 1.0 / 16.0 };
    return steps[juce::jlimit (0, (int) std::size (steps) - 1, index)];
}

const char* retrigRateName (int index) noexcept
{
    static constexpr const char* names[] = { "off", "1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16" };
    return names[juce::jlimit (0, (int) std::size (names) - 1, index)];
}

namespace
{

enum class Kind : uint8_t
{
    floating,
    choice,
    toggle
};

struct Range
{
    float start, end, interval, skew;
};

struct ParamRow
{
    Kind kind;
    Range range;      // floats only
    float def;        // raw value
    TextForm text;    // floats only
    const char* const* items = nullptr; // choices only
    int numItems = 0;
};

constexpr ParamRow fl (Range r, float def, TextForm text) noexcept
{
    return { Kind::floating, r, def, text, nullptr, 0 };
}

template <size_t N>
constexpr ParamRow ch (const char* const (&items)[N], int def) noexcept
{
    return { Kind::choice, { 0.0f, float (N - 1), 1.0f, 1.0f }, float (def), TextForm::none, items, int (N) };
}

constexpr ParamRow sw (bool on) noexcept
{
    return { Kind::toggle, { 0.0f, 1.0f, 1.0f, 1.0f }, on ? 1.0f : 0.0f, TextForm::none, nullptr, 0 };
}

// Kind, range, default and text form of every parameter, by index.
const ParamRow& paramRow (int index) noexcept
{
    using T = TextForm;

    // A skewed range puts the centre noted beside it at the middle of the control's travel.
    static constexpr Range unit { 0.0f, 100.0f, 1.0f, 1.0f };
    static constexpr Range bipolar { -100.0f, 100.0f, 1.0f, 1.0f };
    static constexpr Range detune { -100.0f, 100.0f, 0.1f, 1.0f };
    static constexpr Range level { -60.0f, 0.0f, 0.1f, 1.0f };
    static constexpr Range cutoff { 20.0f, 20000.0f, 0.01f, 0.22990455f };  // centre 1000 Hz
    static constexpr Range drive { 0.0f, 24.0f, 0.1f, 1.0f };
    static constexpr Range envTime { 0.001f, 10.0f, 0.001f, 0.19748928f }; // centre 0.3 s
    static constexpr Range lfoRate { 0.01f, 20.0f, 0.001f, 0.23064294f };  // centre 1 Hz
    static constexpr Range lfoDelay { 0.0f, 5.0f, 0.01f, 1.0f };
    static constexpr Range rumble { 0.0f, 300.0f, 1.0f, 1.0f };
    static constexpr Range eqGain { -15.0f, 15.0f, 0.1f, 1.0f };
    static constexpr Range eqLowFreq { 40.0f, 700.0f, 1.0f, 0.48914248f };     // centre 200 Hz
    static constexpr Range eqMidFreq { 500.0f, 7000.0f, 1.0f, 0.4727066f };    // centre 2000 Hz
    static constexpr Range eqQ { 0.3f, 4.0f, 0.01f, 1.0f };
    static constexpr Range eqHighFreq { 3200.0f, 15000.0f, 1.0f, 0.6117273f }; // centre 7000 Hz
    static constexpr Range eqDrive { 0.0f, 12.0f, 0.1f, 1.0f };
    static constexpr Range preDelay { 0.0f, 255.0f, 1.0f, 1.0f };
    static constexpr Range spaceModRate { 0.05f, 0.6f, 0.01f, 1.0f };
    static constexpr Range spaceDetune { -1.5f, 1.5f, 0.1f, 1.0f };
    static constexpr Range spaceLink { 0.0f, 70.0f, 1.0f, 1.0f };
    static constexpr Range spaceLowCut { 30.0f, 200.0f, 1.0f, 1.0f };
    static constexpr Range rtLow { 0.5f, 2.0f, 0.01f, 1.0f };
    static constexpr Range rtHigh { 0.25f, 1.0f, 0.01f, 1.0f };
    static constexpr Range delayTime1 { 0.0f, 999.0f, 1.0f, 1.0f };
    static constexpr Range delayTime2 { 0.0f, 499.0f, 1.0f, 1.0f };
    static constexpr Range feedback { 0.0f, 95.0f, 1.0f, 1.0f };
    static constexpr Range swing { 50.0f, 75.0f, 1.0f, 1.0f };
    static constexpr Range gate { 5.0f, 100.0f, 1.0f, 1.0f };
    static constexpr Range volume { -60.0f, 24.0f, 0.1f, 1.0f };
    static constexpr Range morph { 0.0f, 30.0f, 0.01f, 0.30102998f }; // centre 3 s
    static constexpr Range bandwidth { 3.0f, 19.2f, 0.01f, 1.0f };
    static constexpr Range key { 0.0f, 127.0f, 1.0f, 1.0f };
    static constexpr Range fade { 0.0f, 36.0f, 1.0f, 1.0f };
    static constexpr Range glide { 0.0f, 500.0f, 1.0f, 1.0f };

    static constexpr const char* waves[] = { "Saw", "Square", "Tri", "Sine", "Vox", "Bell", "Organ", "Digi" };
    static constexpr const char* octaves[] = { "32'", "16'", "8'", "4'" };
    static constexpr const char* fmSources[] = { "Pair", "Osc 1", "Osc 2", "Osc 3", "Osc 4", "Sub", "Noise" };
    static constexpr const char* ratios[] = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "16",
                                              "1/2", "3/2", "5/2", "7/2" };
    static constexpr const char* subOctaves[] = { "-1", "-2" };
    static constexpr const char* subWaves[] = { "Square", "Sine" };
    static constexpr const char* filterModes[] = { "LP 24", "BP 12", "BP 6", "HP 12" };
    static constexpr const char* routings[] = { "Parallel", "Serial" };
    static constexpr const char* bendRanges[] = { "+/-2", "+/-12", "+/-48" };
    static constexpr const char* lfoWaves[] = { "Sine", "Triangle", "Square", "S&H" };
    static constexpr const char* lfoDivisions[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };
    static constexpr const char* lfo1Dests[] = { "Pitch", "Shape", "VCF", "VCA" };
    static constexpr const char* lfo2Dests[] = { "Pitch", "VCF" };
    static constexpr const char* modSources[] = { "Off", "LFO 1", "LFO 2", "Env filter", "Env amp", "Velocity",
                                                  "Aftertouch", "Mod wheel", "Key", "Random", "Env 3" };
    static constexpr const char* modDests[] = {
        "Off", "Pitch all", "Pitch osc 1", "Pitch osc 2", "Pitch osc 3", "Pitch osc 4", "Shape all",
        "Osc 1 level", "Osc 2 level", "Osc 3 level", "Osc 4 level", "Sub level", "H1 level", "Noise level",
        "Filter A cutoff", "Filter A res", "Filter B cutoff", "Filter B res", "Blend A-B", "Amp",
        "LFO 1 rate", "LFO 1 depth", "LFO 2 rate", "LFO 2 depth", "Pan", "Pan osc 1", "Pan osc 2", "Pan osc 3",
        "Pan osc 4", "Pan sub", "Pan noise", "Drive A", "Drive B", "FM osc 1", "FM osc 2", "FM osc 3", "FM osc 4",
        "Space decay", "Space level", "Wet balance", "Space size", "Space mod", "Delay time", "Delay feedback",
        "Delay mix", "EQ low", "EQ high", "EQ drive"
    };
    static constexpr const char* chorusModes[] = { "Off", "I", "II", "III" };
    static constexpr const char* rooms[] = { "Chamber", "Broadcast", "Wide", "Luxe" };
    static constexpr const char* delayModes[] = { "Off", "Mono", "Stereo" };
    static constexpr const char* fxRoutings[] = { "Parallel", "Delay to space", "Space to delay" };
    static constexpr const char* delayDivisions[] = { "1/32", "1/16", "1/8", "1/4", "1/2" };
    static constexpr const char* tracks[] = { "1", "2", "3", "4", "5", "6", "7", "8" };
    static constexpr const char* accuracies[] = { "Draft", "Great", "Divine" };

    static_assert (std::size (modDests) == 48 && std::size (modSources) == 11);

    static constexpr ParamRow rows[] = {
        // 0..9 oscillator 1: on, wave, octave, detune, shape, level, pan, FM, FM source, ratio
        sw (true), ch (waves, 0), ch (octaves, 1), fl (detune, 0.0f, T::cents), fl (unit, 50.0f, T::percent),
        fl (level, 0.0f, T::decibels), fl (bipolar, 0.0f, T::pan), fl (unit, 0.0f, T::percent), ch (fmSources, 0),
        ch (ratios, 0),
        // 10..20 oscillator 2, then hard sync
        sw (true), ch (waves, 0), ch (octaves, 1), fl (detune, 3.0f, T::cents), fl (unit, 50.0f, T::percent),
        fl (level, 0.0f, T::decibels), fl (bipolar, 0.0f, T::pan), fl (unit, 0.0f, T::percent), ch (fmSources, 0),
        ch (ratios, 0), sw (false),
        // 21..30 oscillator 3
        sw (false), ch (waves, 0), ch (octaves, 1), fl (detune, 0.0f, T::cents), fl (unit, 50.0f, T::percent),
        fl (level, 0.0f, T::decibels), fl (bipolar, 0.0f, T::pan), fl (unit, 0.0f, T::percent), ch (fmSources, 0),
        ch (ratios, 0),
        // 31..41 oscillator 4, then hard sync
        sw (false), ch (waves, 0), ch (octaves, 1), fl (detune, -3.0f, T::cents), fl (unit, 50.0f, T::percent),
        fl (level, 0.0f, T::decibels), fl (bipolar, 0.0f, T::pan), fl (unit, 0.0f, T::percent), ch (fmSources, 0),
        ch (ratios, 0), sw (false),
        // 42..52 sub, H1, noise, reset
        sw (false), ch (subOctaves, 0), ch (subWaves, 0), fl (level, -6.0f, T::decibels), fl (bipolar, 0.0f, T::pan),
        sw (false), fl (level, -12.0f, T::decibels),
        sw (false), fl (level, -24.0f, T::decibels), fl (bipolar, 0.0f, T::pan),
        sw (true),
        // 53..59 filter A: mode, cutoff, resonance, env amount, key track, level, drive
        ch (filterModes, 0), fl (cutoff, 1800.0f, T::frequency), fl (unit, 20.0f, T::percent),
        fl (bipolar, 40.0f, T::signedPercent), fl (unit, 50.0f, T::percent), fl (level, 0.0f, T::decibels),
        fl (drive, 0.0f, T::decibels),
        // 60..66 filter B
        ch (filterModes, 1), fl (cutoff, 640.0f, T::frequency), fl (unit, 20.0f, T::percent),
        fl (bipolar, 40.0f, T::signedPercent), fl (unit, 50.0f, T::percent), fl (level, 0.0f, T::decibels),
        fl (drive, 0.0f, T::decibels),
        // 67..68 blend, routing
        fl (unit, 0.0f, T::blend), ch (routings, 0),
        // 69..80 filter, amp and third envelopes: attack, decay, sustain, release
        fl (envTime, 0.012f, T::time), fl (envTime, 0.34f, T::time), fl (unit, 60.0f, T::percent), fl (envTime, 0.8f, T::time),
        fl (envTime, 0.012f, T::time), fl (envTime, 0.34f, T::time), fl (unit, 60.0f, T::percent), fl (envTime, 0.8f, T::time),
        fl (envTime, 0.5f, T::time), fl (envTime, 1.0f, T::time), fl (unit, 0.0f, T::percent), fl (envTime, 0.5f, T::time),
        // 81..85 performance
        fl (unit, 80.0f, T::percent), fl (unit, 35.0f, T::percent), fl (unit, 30.0f, T::percent),
        fl (unit, 20.0f, T::percent), ch (bendRanges, 0),
        // 86..92 LFO 1: wave, rate, sync, division, depth, delay, destination
        ch (lfoWaves, 1), fl (lfoRate, 2.4f, T::hertz), sw (false), ch (lfoDivisions, 3), fl (unit, 0.0f, T::percent),
        fl (lfoDelay, 0.0f, T::time), ch (lfo1Dests, 2),
        // 93..97 LFO 2: rate, sync, division, depth, destination
        fl (lfoRate, 5.0f, T::hertz), sw (false), ch (lfoDivisions, 1), fl (unit, 0.0f, T::percent), ch (lfo2Dests, 0),
        // 98..133 matrix slots 1..12: source, destination, amount
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        ch (modSources, 0), ch (modDests, 0), fl (bipolar, 0.0f, T::signedPercent),
        // 134..136 pan, spread, analogue
        fl (bipolar, 0.0f, T::pan), fl (unit, 0.0f, T::percent), fl (unit, 0.0f, T::percent),
        // 137..147 chorus, EQ
        ch (chorusModes, 0), sw (false), fl (rumble, 0.0f, T::rumble),
        fl (eqGain, 0.0f, T::decibels), fl (eqLowFreq, 300.0f, T::frequency),
        fl (eqGain, 0.0f, T::decibels), fl (eqMidFreq, 4000.0f, T::frequency), fl (eqQ, 1.2f, T::q),
        fl (eqGain, 0.0f, T::decibels), fl (eqHighFreq, 10000.0f, T::frequency),
        fl (eqDrive, 0.0f, T::decibels),
        // 148..163 space
        sw (false), ch (rooms, 3), fl (unit, 58.0f, T::percent), fl (preDelay, 18.0f, T::milliseconds),
        fl (unit, 68.0f, T::percent), fl (unit, 40.0f, T::percent), fl (unit, 100.0f, T::percent),
        fl (unit, 45.0f, T::percent), fl (unit, 42.0f, T::percent), fl (spaceModRate, 0.1f, T::hertz),
        fl (spaceDetune, 0.0f, T::cents), fl (spaceLink, 60.0f, T::percent), fl (spaceLowCut, 60.0f, T::frequency),
        fl (rtLow, 1.15f, T::multiplier), fl (rtHigh, 0.5f, T::multiplier), sw (false),
        // 164..176 delay, effects mix
        ch (delayModes, 0), fl (delayTime1, 375.0f, T::milliseconds), fl (delayTime2, 250.0f, T::milliseconds),
        sw (true), fl (feedback, 35.0f, T::percent), fl (feedback, 35.0f, T::percent), sw (false),
        fl (unit, 100.0f, T::percent), ch (fxRoutings, 0), fl (unit, 20.0f, T::percent), fl (unit, 55.0f, T::percent),
        ch (delayDivisions, 3), ch (delayDivisions, 2),
        // 177..184 sequencer, volume, accuracy, morph time
        sw (false), fl (swing, 50.0f, T::percent), fl (gate, 80.0f, T::percent), ch (tracks, 0), sw (true),
        fl (volume, -12.0f, T::decibels), ch (accuracies, 1), fl (morph, 0.0f, T::morphTime),
        // 185..190 sampler
        sw (false), fl (level, 0.0f, T::decibels), fl (bipolar, 0.0f, T::pan), sw (true), fl (unit, 0.0f, T::percent),
        fl (bandwidth, 19.2f, T::kilohertz),
        // 191..206 key zones of oscillators 1..4: key low, key high, fade in, fade out
        fl (key, 0.0f, T::note), fl (key, 127.0f, T::note), fl (fade, 0.0f, T::semitones), fl (fade, 0.0f, T::semitones),
        fl (key, 0.0f, T::note), fl (key, 127.0f, T::note), fl (fade, 0.0f, T::semitones), fl (fade, 0.0f, T::semitones),
        fl (key, 0.0f, T::note), fl (key, 127.0f, T::note), fl (fade, 0.0f, T::semitones), fl (fade, 0.0f, T::semitones),
        fl (key, 0.0f, T::note), fl (key, 127.0f, T::note), fl (fade, 0.0f, T::semitones), fl (fade, 0.0f, T::semitones),
        // 207 glide
        fl (glide, 60.0f, T::milliseconds)
    };
    static_assert (std::size (rows) == kNumParams);

    jassert (index >= 0 && index < kNumParams);
    return rows[juce::jlimit (0, kNumParams - 1, index)];
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (int index)
{
    const auto& row = paramRow (index);
    const juce::ParameterID id { paramId (index), 1 };
    const juce::String name (paramName (index));

    switch (row.kind)
    {
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, name, row.def > 0.5f);

        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, name, juce::StringArray (row.items, row.numItems),
                                                                 static_cast<int> (row.def));

        case Kind::floating:
            break;
    }

    const auto form = row.text;
    const auto start = row.range.start;

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([form] (float value, int maxLength)
                                                        {
                                                            const auto text = formatValue (form, value);
                                                            return maxLength > 0 ? text.substring (0, maxLength) : text;
                                                        })
                          .withValueFromStringFunction ([form, start] (const juce::String& text)
                                                        {
                                                            return parseValue (form, text, start);
                                                        });

    const auto& r = row.range;
    return std::make_unique<juce::AudioParameterFloat> (id, name,
                                                        juce::NormalisableRange<float> (r.start, r.end, r.interval, r.skew),
                                                        row.def, attributes);
}

using IndexRun = std::pair<int, int>; // first and last index, inclusive

template <size_t N>
constexpr bool listsEveryIndexOnce (const IndexRun (&runs)[N])
{
    std::array<int, kNumParams> seen {};

    for (const auto& [first, last] : runs)
        for (int i = first; i <= last; ++i)
            if (i < 0 || i >= kNumParams || seen[(size_t) i]++ != 0)
                return false;

    for (int count : seen)
        if (count != 1)
            return false;

    return true;
}

} // namespace

float paramDefault (int index) noexcept
{
    return index >= 0 && index < kNumParams ? paramRow (index).def : 0.0f;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Hosts list the parameters in the order they are added.
    static constexpr IndexRun hostOrder[] = {
        { 0, 41 }, { 42, 52 }, { 53, 59 }, { 60, 66 }, { 67, 67 }, { 68, 68 }, { 69, 80 }, { 81, 97 }, { 98, 133 },
        { 138, 176 }, { 177, 181 }, { 134, 134 }, { 135, 135 }, { 136, 136 }, { 137, 137 }, { 207, 207 },
        { 182, 182 }, { 183, 183 }, { 184, 184 }, { 185, 190 }, { 191, 206 }
    };
    static_assert (listsEveryIndexOnce (hostOrder));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& [first, last] : hostOrder)
        for (int i = first; i <= last; ++i)
            layout.add (makeParameter (i));

    return layout;
}

} // namespace tavi
