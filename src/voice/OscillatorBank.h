#pragma once

// A voice's sound sources apart from the sampler: four main oscillators, the sub
// with its H1 sine, and the noise source, with phase modulation between them, hard
// sync, key zones, levels and equal-power pans.
//
// Threads: prepare() runs in the processor's prepare step (it may build the shared
// wavetable bank on the process's first call). Everything else runs on the audio
// thread inside one voice: setControl() once per host sample, after the matrix;
// process() once per oversampled sub-sample. Nothing here allocates or locks.

#include "Oscillator.h"
#include "params/VoiceParams.h"

#include <cstdint>

namespace tavi
{

class ModMatrix;

// The matrix amounts that reach the sources in one host sample (the raw
// accumulated amounts; the scaling happens in setControl).
struct SourceModulation
{
    float pitch[4] {};     // "Pitch osc 1..4": +2 a octaves
    float shapeAll = 0.0f; // "Shape all": +0.5 a on every shape
    float level[4] {};     // "Osc 1..4 level": +a on the linear gain
    float subLevel = 0.0f, h1Level = 0.0f, noiseLevel = 0.0f;
    float pan[4] {};     // "Pan osc 1..4"
    float subPan = 0.0f; // "Pan sub", also moves H1
    float noisePan = 0.0f;
    float fm[4] {};        // "FM osc 1..4": +a on the FM amount before squaring
    float lfoShape = 0.0f; // LFO 1 on Shape: 0.5 x its output (LfoTargets::shapeOffset), else 0

    // The entries above, from this host sample's matrix.
    static SourceModulation fromMatrix (const ModMatrix& matrix, float lfoShape) noexcept;
};

// An oscillator's gain from its key zone: 0 outside lo..hi (the two keys in either
// order), rising over fadeIn notes above lo and falling over fadeOut notes below hi,
// on an equal-power curve.
float keyZoneGain (int note, int keyLow, int keyHigh, int fadeIn, int fadeOut) noexcept;

class OscillatorBank
{
public:
    // oversampledRate: host rate x oversampling factor. Clears every phase; the noise
    // generator keeps running so that notes never repeat the same noise.
    void prepare (float oversampledRate);
    void reset() noexcept;

    // The voice's fixed tolerances: detune in cents (+-5) and shape offsets (+-0.03)
    // per oscillator, before scaling by `analogue`.
    void setTolerances (const float detuneCents[4], const float shapeOffsets[4]) noexcept;

    // Note on: with resetPhases the four oscillators and the sub restart at phase 0;
    // the oscillators' last outputs (the phase-modulation sources) are always cleared.
    void startNote (bool resetPhases) noexcept;

    // Control side, once per host sample. baseFrequency is the voice pitch in Hz,
    // voicePan the clamped voice pan -1..1, note the MIDI note for the key zones.
    // paramsUnchanged: the caller knows params equal, bit for bit, those of the previous
    // call, so only the modulation, pitch, pan and note are compared.
    void setControl (const VoiceParams& params, int note, float baseFrequency, float voicePan,
                     const SourceModulation& mod, bool paramsUnchanged = false) noexcept;

    // Audio side, once per sub-sample: runs the sources in their fixed order and
    // writes the stereo sum of oscillators, sub, H1 and noise. The voice adds the
    // sampler and then halves both sides before the filters.
    void process (float& left, float& right) noexcept;

    // `count` sub-samples of process() into left and right, for a run whose controls hold:
    // the same values, with each oscillator's work in one loop where none modulates another.
    void processRun (float* left, float* right, int count) noexcept;
    static constexpr int kMaxRun = 64; // sub-samples per oscillator loop; longer runs take several

    // The sources' latest outputs, in the order of the FM source list after "Pair":
    // oscillators 0..3, sub, noise.
    enum Source : int
    {
        sourceOsc1 = 0,
        sourceSub = 4,
        sourceNoise = 5,
        numSources = 6
    };
    float lastOutput (int source) const noexcept { return outputs[source]; }

    const Oscillator& oscillator (int index) const noexcept { return oscs[index]; }

private:
    // Sub, H1 and noise of one sub-sample added to left / right, after the oscillators.
    void addSubAndNoise (float& left, float& right) noexcept;

    // Equal-power gains of the last pan position seen, recomputed only when it moves.
    struct PanCache
    {
        float pan = 2.0f, left = 0.0f, right = 0.0f; // 2: outside -1..1, so the first set computes
        void set (float newPan) noexcept;
    };

    Oscillator oscs[4];
    float outputs[numSources] {};

    float sampleRate = 48000.0f;
    float subPhase = 0.0f;
    uint32_t noiseState = 0x9E3779B9u;

    float detuneTolerance[4] {};
    float shapeTolerance[4] {};

    // Set by setControl for the following sub-samples.
    float oscGainLeft[4] {}, oscGainRight[4] {};
    float fmDepth[4] {};
    int fmSource[4] {};
    bool sync2 = false, sync4 = false;
    bool subNeeded = false, noiseNeeded = false;
    bool subSquare = true;
    float subIncrement = 0.0f, invSubIncrement = 0.0f;
    float subGainLeft = 0.0f, subGainRight = 0.0f;

    // What the oscillators' controls take from the parameters alone, one entry per
    // oscillator so that the per-sample part runs four-wide.
    float pitchBase[4] {}; // octave and detune, in octaves
    float ratioParam[4] {}, shapeParam[4] {}, shapeOffset[4] {}, fmParam[4] {}, levelParam[4] {}, panParam[4] {};

    // Per host sample most inputs repeat; these keep what follows from them.
    int32_t zoneKey[4][6] {};
    float zoneGain[4] { -1.0f, -1.0f, -1.0f, -1.0f };
    PanCache subPanCache, noisePanCache;

    // Oscillators that are computed in full; the others only advance their phase, and
    // a pending one has skipped the sub-sample its stored output should come from.
    bool running[4] { true, true, true, true };
    bool outputPending[4] {};

    // Set by setControl when no oscillator is phase-modulated or synced: then each one
    // only runs or skips, and the sub-sample loop needs no look at the others.
    bool independent = false;

    // Everything setControl reads, as of its last full run: a host sample that repeats
    // them bit for bit (a held note without modulation) would repeat its results, so it skips.
    struct ControlInputs
    {
        SourceModulation mod;
        OscParams osc[4];
        float baseFrequency, voicePan, subLevel, subPan, h1Level, noiseLevel, noisePan, analogue;
        int32_t note, subOctaves;
        bool subOn, h1On, noiseOn, subSquare;
    };
    ControlInputs lastInputs {};
    bool lastInputsValid = false;
    float h1GainLeft = 0.0f, h1GainRight = 0.0f;
    float noiseGainLeft = 0.0f, noiseGainRight = 0.0f;
};

} // namespace tavi
