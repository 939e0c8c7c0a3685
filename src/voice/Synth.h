#pragma once

// The sixteen voices that all eight tracks share: voice choice at note on, the
// per-voice tolerances, and the summed render.
//
// Threads: constructed on the message thread with the processor. Everything
// else runs on the audio thread inside the processor's block callback: the
// processor fills the shared parameter set and the performance controls, then
// alternates render() over the stretch up to the next event with noteOn(),
// noteOff() and the other event writes. Nothing here locks or allocates.

#include "Voice.h"
#include "dsp/DcBlocker.h"

namespace tavi
{

class SampleEngine;

class Synth
{
public:
    static constexpr int kNumVoices = 16;
    static constexpr int kChunkSamples = 256; // voice samples summed before they pass the DC blockers

    Synth() noexcept;
    Synth (const Synth&) = delete;
    Synth& operator= (const Synth&) = delete;

    // Stores both, clears every voice's state (all fall silent) and the DC blockers',
    // and draws the fixed per-voice tolerances. Called again when the oversampling factor changes.
    void prepare (float sampleRate, int oversampling) noexcept;

    // Starts a note on the voice the allocation rules pick and returns it. A null
    // params makes the voice read the shared set live; otherwise it keeps a copy.
    // The caller sets the returned voice's track.
    Voice* noteOn (int note, float velocity, int source, const VoiceParams* params) noexcept;

    // Adds the sum of all active voices, its DC taken away, into both buffers.
    void render (float* left, float* right, int numSamples) noexcept;

    // Releases every held voice (attack, decay or sustain) of this note and source.
    void noteOff (int note, int source) noexcept;

    // Sends every sounding voice to release (MIDI all sound off).
    void allSoundOff() noexcept;

    // The voice a legato note of this track glides from: the newest held one of the
    // track's sequencer voices, else the newest still releasing; equal ages go to the
    // higher index. Voices whose bit is set in `taken` (by index) are passed over, so
    // each note of a chord glides from a voice of its own. Null when none is left.
    Voice* findSlideVoice (int track, uint32_t taken = 0) noexcept;

    // The most recently started sounding voice (the effects read its matrix), or null.
    const Voice* newestVoice() const noexcept;

    int countActiveVoices() const noexcept;

    VoiceParams& sharedParams() noexcept { return shared; }
    const VoiceParams& sharedParams() const noexcept { return shared; }

    void setPitchBend (float bend) noexcept { perf.bend = bend; }
    void setModWheel (float value) noexcept { perf.modWheel = value; }
    void setAftertouch (float value) noexcept { perf.aftertouch = value; }
    const Performance& getPerformance() const noexcept { return perf; }

    // The synced LFOs' shared phases, 0..1; the processor aligns them to the host.
    void setGlobalLfoPhase (int lfo, float phase) noexcept { globalPhase[lfo & 1] = phase; }
    float getGlobalLfoPhase (int lfo) const noexcept { return globalPhase[lfo & 1]; }

    float getSampleRate() const noexcept { return hostRate; }
    int getOversampling() const noexcept { return oversampling; }

    Voice& voice (int index) noexcept { return voices[index]; }
    const Voice& voice (int index) const noexcept { return voices[index]; }

    void setSampleEngine (SampleEngine* engine) noexcept { sampleEngine = engine; }
    SampleEngine* getSampleEngine() const noexcept { return sampleEngine; }

private:
    Voice& chooseVoice (int note, int source) noexcept;

    VoiceParams shared;
    Performance perf;
    float hostRate = 48000.0f;
    int oversampling = 1;
    float globalPhase[2] {};
    Voice voices[kNumVoices];
    FilterLanes lanes; // the render's scratch space for one group of voices

    // The voice sum passes these on its way out. They keep running on silence after the
    // last voice ends, so an offset leaves as it came, gliding and not stepping.
    DcBlocker dcLeft, dcRight;
    SampleEngine* sampleEngine = nullptr;
};

} // namespace tavi
