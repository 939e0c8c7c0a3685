#pragma once

// A voice's sound in engine units, converted once from 208 raw parameter values.
// The synth keeps one shared record that live notes read; a sequencer note gets
// its own copy (its track's sound plus the step's locks) and keeps it for the
// life of the note. Plain data, copied by value; building it never allocates,
// so the audio thread calls buildVoiceParams every block.

#include <cstdint>

namespace tavi
{

struct OscParams
{
    bool on = false;
    int32_t wave = 0;      // 0..7: Saw, Square, Tri, Sine, Vox, Bell, Organ, Digi
    int32_t octave = 0;    // -1 (32'), 0 (16'), 1 (8'), 2 (4')
    float detune = 0.0f;   // cents
    float shape = 0.5f;    // 0..1
    float fmAmount = 0.0f; // 0..1
    int32_t fmSource = 0;  // 0 Pair, 1..4 Osc 1..4, 5 Sub, 6 Noise
    float ratio = 1.0f;    // modulator frequency multiplier
    float level = 1.0f;    // linear gain
    float pan = 0.0f;      // -1..1
    bool sync = false;     // hard sync (oscillators 2 and 4 only)
    int32_t keyLow = 0, keyHigh = 127, fadeIn = 0, fadeOut = 0;
};

struct FilterParams
{
    int32_t mode = 0;       // FilterMode: 0 LP 24, 1 BP 12, 2 BP 6, 3 HP 12
    float cutoff = 1000.0f; // Hz
    float resonance = 0.0f; // 0..1
    float envAmount = 0.0f; // -1..1
    float keyTrack = 0.0f;  // 0..1
    float level = 1.0f;     // linear gain
    float drive = 1.0f;     // linear gain, never muted
};

struct EnvParams
{
    float attack = 0.01f, decay = 0.3f; // seconds
    float sustain = 1.0f;               // 0..1
    float release = 0.3f;               // seconds
};

struct ModSlot
{
    int32_t source = 0;      // 0 Off .. 10 Env 3
    int32_t destination = 0; // 0 Off .. 47 EQ drive
    float amount = 0.0f;     // -1..1
};

struct VoiceParams
{
    OscParams osc[4];

    bool subOn = false;
    int32_t subOctaves = 1; // 1 or 2 octaves down
    bool subSquare = true;
    float subLevel = 0.0f;
    float subPan = 0.0f;
    bool h1On = false;
    float h1Level = 0.0f;
    bool noiseOn = false;
    float noiseLevel = 0.0f; // runs 6 dB above the displayed level
    float noisePan = 0.0f;
    bool oscReset = true;
    float analogue = 0.0f;

    FilterParams filterA, filterB;
    float blend = 0.0f;
    bool serial = false;
    float pan = 0.0f;
    float spread = 0.0f;

    EnvParams filterEnv, ampEnv, env3;

    float velToAmp = 0.0f;
    float velToFilter = 0.0f;
    float atToFilter = 0.0f;
    float atToVibrato = 0.0f;

    int32_t lfo1Wave = 0;
    bool lfo1Sync = false;
    float lfo1Rate = 1.0f; // Hz, tempo-derived when synced
    float lfo1Depth = 0.0f;
    float lfo1Delay = 0.0f; // seconds
    int32_t lfo1Dest = 0;   // 0 Pitch, 1 Shape, 2 VCF, 3 VCA
    bool lfo2Sync = false;
    float lfo2Rate = 1.0f;
    float lfo2Depth = 0.0f;
    int32_t lfo2Dest = 0; // 0 Pitch, 1 VCF

    float bendRange = 2.0f; // semitones

    ModSlot mod[12];

    bool sampleOn = false;
    float sampleLevel = 1.0f;
    float samplePan = 0.0f;
    bool sampleKeyTrack = true;
    float sampleStart = 0.0f;
    float sampleBandwidth = 19200.0f; // Hz
};

// values: the 208 raw parameter values by index; tempo in BPM (synced LFO rates only).
void buildVoiceParams (const float* values, double tempo, VoiceParams& out) noexcept;

// gain(dB): 0 at or below -59.9 dB, else 10^(dB / 20).
float dbToGainMuted (float db) noexcept;

} // namespace tavi
