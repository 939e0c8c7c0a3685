#pragma once

// One of the synth's sixteen voices: a complete mono-to-stereo path (sources,
// filters, envelopes, LFOs, matrix) with its own decimators.
//
// Threads: constructed with the synth on the message thread (the decimators'
// half-band coefficients are computed then). Everything else runs on the audio
// thread: prepare() from the processor's prepare step or when the oversampling
// factor changes, start() and render() from the synth, and the processor's
// direct writes (track, note off, slides) between two render calls. Nothing
// here allocates or locks.
//
// Per host sample the control side runs once (envelopes, LFOs, matrix, pitch,
// pans, cutoffs); the audio side runs `factor` times and is decimated back. While
// every control input but the envelopes holds, the voice coasts: it steps only
// what moves and renders its sources in runs.

#include "Decimator.h"
#include "Envelope.h"
#include "FilterSection.h"
#include "Lfo.h"
#include "ModMatrix.h"
#include "OscillatorBank.h"
#include "params/VoiceParams.h"
#include "sampler/SamplePlayer.h"

#include <cstdint>
#include <limits>

namespace tavi
{

// The synth-wide performance controls, written by the processor from MIDI.
struct Performance
{
    float bend = 0.0f;       // -1..1, times the bend range
    float modWheel = 0.0f;   // 0..1
    float aftertouch = 0.0f; // 0..1
};

class Voice
{
public:
    static constexpr int kNumTolerances = 11;
    enum Source : int32_t
    {
        live = 0,
        sequencer = 1
    };
    enum EnvelopeIndex : int
    {
        filterEnvelope = 0,
        ampEnvelope,
        envelope3,
        numEnvelopes
    };

    // The shared set is read whenever the voice has no parameters of its own.
    void setSharedParams (const VoiceParams* shared) noexcept { sharedParams = shared; }

    // index: the voice's place in the synth (fixes its tolerances and spread side).
    // Sets every rate, clears all state and silences the voice.
    void prepare (float hostSampleRate, int oversamplingFactor, int index) noexcept;

    // The note-on sequence; own is copied when not null, else the shared set is read live.
    void start (int note, float velocity, int source, const VoiceParams* own) noexcept;

    // The sample source of this note: a zone to play, or none.
    void startSample (const PlaybackZone& zone) noexcept { samplePlayer.start (zone, params().sampleStart); }
    void stopSample() noexcept { samplePlayer.stop(); }
    const SamplePlayer& getSamplePlayer() const noexcept { return samplePlayer; }

    // Note off: every envelope that is not idle goes to release.
    void release() noexcept;

    // Legato onto this voice: takes the new parameter set, brings idle or releasing
    // envelopes back to decay without an attack and glides from the old note.
    void slide (int newNote, float newVelocity, const VoiceParams& own, float glideSeconds) noexcept;

    // Start of a render call: LFO 1 follows the global phase only when synced.
    void takeLfoPhases (bool lfo1Synced, float lfo1Phase, float lfo2Phase) noexcept;

    // Adds numSamples host samples into left / right. Stops early when the amp
    // envelope finishes its release.
    void render (float* left, float* right, int numSamples, const Performance& perf) noexcept;

    // render() for up to eight voices at once (all at one oversampling factor), their
    // filters side by side. Each voice sounds exactly as it would alone; the sums
    // reach the buffers in the order given.
    static void renderGroup (Voice* const* group, int count, FilterLanes& lanes, float* left, float* right,
                             int numSamples, const Performance& perf) noexcept;

    // A voice whose control inputs all hold skips the control side until the stretch ends
    // (same output, bit for bit). For tests and benchmarks that compare; not while audio runs.
    static void setCoastingAllowed (bool allowed) noexcept;
    bool coastedAtLastStretchEnd() const noexcept { return coastedLast; }

    bool isActive() const noexcept { return envelopes[ampEnvelope].isActive(); }
    int32_t ampStage() const noexcept { return envelopes[ampEnvelope].getStage(); }
    bool isHeld() const noexcept
    {
        const auto s = ampStage();
        return s == Envelope::attack || s == Envelope::decay || s == Envelope::sustain;
    }

    const VoiceParams& params() const noexcept { return hasOwnParams || sharedParams == nullptr ? ownParams : *sharedParams; }

    Envelope& envelope (int index) noexcept { return envelopes[index]; }
    const Envelope& envelope (int index) const noexcept { return envelopes[index]; }
    const ModMatrix& getMatrix() const noexcept { return matrix; }
    const OscillatorBank& getOscillators() const noexcept { return bank; }
    const FilterSection& getFilters() const noexcept { return filters; }

    // 0..3 detune (cents), 4..7 shape, 8..9 cutoff A/B (relative), 10 envelope time
    // (relative); all before scaling by analogue.
    const float* getTolerances() const noexcept { return tolerances; }
    float getSpreadSide() const noexcept { return spreadSide; }
    float getNoteRandom() const noexcept { return noteRandom; }
    float getDrift() const noexcept { return drift; }
    float getLastPitch() const noexcept { return lastSemitones; } // semitones from A 440
    float getLastGain() const noexcept { return lastGain; }

    // Written by the synth and, between renders, by the processor.
    uint32_t age = 0;
    int32_t track = -1;
    bool hasOwnParams = false;
    VoiceParams ownParams;
    int32_t note = 60;
    float glideOffset = 0.0f;
    float glideFactor = 0.0f;
    int32_t source = live;
    float velocity = 0.0f;

private:
    void refreshEnvelopes (const VoiceParams& p) noexcept;

    // The control side and the sources of up to FilterLanes::kMaxSteps host samples into
    // one lane; returns how many ran before the voice ended (the rest of the lane is cleared).
    // firstStretch: the first stretch of a render call.
    int renderSources (FilterLanes& lanes, int lane, int numSteps, bool firstStretch, const Performance& perf) noexcept;

    // True when, from the last host sample on, every control input of the stretch but the
    // envelopes holds: the LFOs reach nothing, the matrix reads no moving source, and drift
    // and glide cannot move the pitch.
    bool canCoast (const VoiceParams& p, const Performance& perf) const noexcept;

    // What the full control path gave the last host sample, which coasting repeats.
    struct CoastInputs
    {
        float ampScale = 1.0f, velocityGain = 1.0f, ampFactor = 1.0f, cutoffOctaves = 0.0f;
        bool paramsUnchanged = false;
    };
    // Host samples from..numSteps-1 of a coasting stretch; returns how many of the stretch ran.
    int coast (FilterLanes& lanes, int lane, int from, int numSteps, const CoastInputs& held,
               const Performance& perf) noexcept;
    void stepDrift() noexcept;
    // The sources' sub-samples of one host sample into the lane.
    void renderSubSamples (FilterLanes& lanes, int lane, int step, bool sampling) noexcept;
    // Halved sums of sub-samples first..first+count-1 into the lane, noting whether they are stereo.
    void storeSubSamples (FilterLanes& lanes, int lane, int first, const float* left, const float* right,
                          int count) noexcept;

    // Decimates the lane's filtered sub-samples of `count` host samples and adds them in.
    void mixLane (const FilterLanes& lanes, int lane, int count, float* left, float* right) noexcept;

    float stepGains[FilterLanes::kMaxSteps] {};

    // While the voice stays centred its right decimator would only repeat the left one.
    // After a run of centred samples longer than the decimators' histories both hold the
    // same state, so the right one rests (and takes the left's state when it is needed again).
    // Each half-band keeps 32 entries per phase, and the last stage takes one per host sample.
    static constexpr int kDecimatorsSettle = 32;
    bool stretchStereo = true;
    bool coastedLast = false;
    bool rightDecimatorResting = false;
    int centredRun = 0;

    // The parameters of the last stretch. Within a render call they cannot change, and a
    // stretch that repeats them bit for bit lets the units compare only their modulation.
    // Cleared at every note start, so the units have always seen the copy kept here.
    VoiceParams lastParams {};
    bool lastParamsValid = false;

    // The pitch in Hz and the sources' matrix amounts, kept while their inputs hold.
    float baseHzSemitones = std::numeric_limits<float>::quiet_NaN(), baseHz = 440.0f;
    SourceModulation sourceMod {};
    bool sourceModValid = false;

    // The envelope settings and analogue of the last refresh: a held note repeats
    // them, and then the three envelopes need not look at their parameters.
    struct EnvelopeInputs
    {
        EnvParams env[numEnvelopes];
        float analogue;
    };
    EnvelopeInputs lastEnvelopeInputs {};
    bool envelopeInputsValid = false;

    const VoiceParams* sharedParams = nullptr;

    float hostRate = 48000.0f;
    int factor = 1;
    float spreadSide = -1.0f;

    float noteRandom = 0.0f;
    uint32_t randomState = 0;
    float tolerances[kNumTolerances] {};

    float drift = 0.0f, driftTarget = 0.0f, driftCoeff = 0.0f;
    int32_t driftCountdown = 0;

    float lastSemitones = 0.0f, lastGain = 0.0f, lastVoicePan = 0.0f;

    OscillatorBank bank;
    SamplePlayer samplePlayer;
    FilterSection filters;
    Decimator decimators[2];
    Envelope envelopes[numEnvelopes];
    Lfo lfo1, lfo2;
    ModMatrix matrix;
};

} // namespace tavi
