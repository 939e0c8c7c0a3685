#pragma once

// The step playback engine: turns the live sequence into sample-accurate note-on,
// note-off and lock-trig events for one audio block. It follows the host's
// transport while the host plays (positions come from the song position, so
// locating the host moves the pattern) and otherwise runs on its own clock while
// the panel's PLAY key is on or a MIDI key is held. Every track keeps its own
// position, so tracks of different lengths and scales run against each other.
//
// Threads: process() runs on the audio thread only and owns all the state here.
// It reads the live sequence in place; edits on the message thread hold the
// processor's seqLock and each field read here is a single byte, int or float.
// Nothing allocates: the output array, the pending list and the counters are fixed.

#include <cstdint>

#include "HostClock.h"
#include "Pattern.h"

namespace tavi
{

// Built by the processor from the parameters at the start of every block.
struct SeqSettings
{
    bool on = false;
    bool play = false;     // the panel's PLAY key
    bool keysHeld = false; // at least one MIDI key is held
    float swing = 0.5f;    // 0.5..0.75
    float gate = 0.8f;     // 0.05..1
    int32_t track = 0;     // the armed track
    int32_t transpose = 0; // semitones, from the newest held key when key follow is on
};

struct SeqEvent
{
    int32_t offset = 0;
    int32_t track = -1; // 0..7 for note-ons and lock trigs, -1 for note-offs
    int32_t step = -1;
    int32_t note = -1; // -1 for a lock trig
    float velocity = 0.0f;
    bool on = false; // note-ons and lock trigs
};

// Steps per beat of a track scale: 2, 4 or 8.
int stepsPerBeat (int scale) noexcept;

class Sequencer
{
public:
    static constexpr int kMaxEvents = 256;

    // Fills out (room for kMaxEvents) with the events of the next n samples in
    // discovery order and returns how many it wrote.
    int process (const SeqData& seq, const SeqSettings& settings, const HostClock& clock, int n, SeqEvent* out) noexcept;

    // Rate, positions 0, no current steps, nothing pending, stopped. The round
    // counters and the random state carry on.
    void prepare (double sampleRate) noexcept;

    bool isRunning() const noexcept { return running; }
    int currentStep (int track) const noexcept { return currentSteps[track & 7]; }
    double position (int track) const noexcept { return positions[track & 7]; }
    uint8_t roundCounter (int track, int step) const noexcept { return roundCounters[track & 7][step & 127]; }
    int pendingCount() const noexcept { return numPending; }
    float getSampleRate() const noexcept { return sampleRate; }

private:
    struct Pending
    {
        SeqEvent event;
        int32_t delay = 0;
    };

    struct Output
    {
        SeqEvent* events;
        int count = 0;

        void add (const SeqEvent& e) noexcept
        {
            if (count < kMaxEvents)
                events[count++] = e;
        }
    };

    void stop (Output& out) noexcept;
    void carryPending (int n, Output& out) noexcept;
    void fireStep (const Track& track, int trackIndex, int step, double due, double samplesPerStep,
                   const SeqSettings& settings, int n, Output& out) noexcept;
    void schedule (const SeqEvent& e, long position, int n, Output& out) noexcept;
    bool chancePasses (int chance) noexcept;

    uint32_t randomState = 0x9E3779B9u;
    uint8_t roundCounters[kNumTracks][kNumSteps] {};
    float sampleRate = 48000.0f;
    double positions[kNumTracks] {};
    int32_t currentSteps[kNumTracks] { -1, -1, -1, -1, -1, -1, -1, -1 };
    bool running = false;
    bool lastCallFollowedHost = false;
    Pending pending[kMaxEvents] {};
    int32_t numPending = 0;
};

} // namespace tavi
