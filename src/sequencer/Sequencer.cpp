/*
 * Runs the eight tracks' step clocks block by block. process either stops, flushing held
 * note-offs, or runs. On a fresh start it places each track from the host position or from zero,
 * and otherwise it first emits events carried over from earlier blocks. Each track then advances
 * at its tempo-derived rate, and every step whose swung, micro-shifted time falls inside the block
 * goes to fireStep. fireStep applies mute, chance and the round condition, then hands note events
 * to schedule, which keeps those due past the block in pending.
 */
#include "Sequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavi
{

int stepsPerBeat (int scale) noexcept
{
    // Scale 0 gives eighths (2 per beat), 1 gives sixteenths (4), and anything higher gives 8.
    return scale <= 0 ? 2 : (scale == 1 ? 4 : 8);
}

namespace
{
double wrap (double position, double length) noexcept
{
    const double p = std::fmod (position, length);
    // fmod keeps the sign, so -0.5 in a length of 16 becomes 15.5.
    return p < 0.0 ? p + length : p;
}

// Host positions from one block to the next agree to far less than a sample;
// a difference this small is rounding, not a locate.
constexpr double kSameHostPosition = 1.0e-7; // steps
constexpr double kSampleTolerance = 1.0e-6;  // samples
} // namespace

void Sequencer::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? (float) rate : 48000.0f;
    std::fill (std::begin (positions), std::end (positions), 0.0);
    std::fill (std::begin (currentSteps), std::end (currentSteps), -1);
    numPending = 0;
    running = false;
    lastCallFollowedHost = false;
}

int Sequencer::process (const SeqData& seq, const SeqSettings& settings, const HostClock& clock, int n, SeqEvent* events) noexcept
{
    Output out { events };
    n = std::max (0, n);

    // Stops when the sequencer is off or nothing drives it: no host transport, no play and no held
    // keys.
    if (! settings.on || ! (clock.playing || settings.play || settings.keysHeld))
    {
        stop (out);
        return out.count;
    }

    const bool followHost = clock.playing;
    const bool continuing = running && followHost && lastCallFollowedHost;

    if (! running)
    {
        running = true;
        numPending = 0;
        for (int i = 0; i < kNumTracks; ++i)
        {
            const auto& track = seq.tracks[i];
            // With ppq 5, sixteenths and length 16, the track starts at step 20 mod 16, which is
            // 4.
            positions[i] = followHost ? wrap (stepsPerBeat (track.scale) * clock.ppq, track.playedLength()) : 0.0;
        }
    }
    else
    {
        // Events carried from earlier blocks enter the output before any new step of this block.
        carryPending (n, out);
    }
    lastCallFollowedHost = followHost;

    // A non-finite or negative tempo becomes 0, which leaves every track standing still.
    const double bpm = std::isfinite (clock.bpm) ? std::max (0.0, clock.bpm) : 0.0;

    for (int i = 0; i < kNumTracks; ++i)
    {
        const auto& track = seq.tracks[i];
        const int length = track.playedLength();
        // 120 bpm at 4 steps per beat and 48000 Hz gives 1/6000 steps per sample, so t is 6000.
        const double r = bpm * stepsPerBeat (track.scale) / 60.0 / sampleRate; // steps per sample
        const double t = r > 0.0 ? 1.0 / r : 0.0;                              // samples per step

        double m = followHost ? wrap (stepsPerBeat (track.scale) * clock.ppq, length) : positions[i];
        if (continuing)
        {
            // The host's next position is this track's last end up to rounding: keep
            // the exact end, so a step on the block boundary neither doubles nor drops.
            const double drift = wrap (m - positions[i] + 0.5 * length, length) - 0.5 * length;
            if (std::abs (drift) < kSameHostPosition)
                m = positions[i];
        }

        const double o = m + n * r;
        positions[i] = wrap (o, length);

        if (r <= 0.0)
            continue;

        // One step of margin on each side, because swing and micro can move a step's time away
        // from its index.
        const auto first = (long) std::floor (m) - 1;
        const auto last = (long) std::floor (o) + 1;
        for (long j = first; j <= last; ++j)
        {
            // Positive modulo, so j = -1 maps to the last step.
            const int u = (int) (((j % length) + length) % length);
            const auto& step = track.steps[u];
            const double swing = (u & 1) != 0 ? (double) settings.swing - 0.5 : 0.0;
            // Odd steps lag by swing - 0.5 steps (0.6 gives 0.1), and micro -12 moves a step half
            // a step early.
            const double v = (double) j + swing + step.micro / 24.0;

            // m <= v < o, in samples from the block's start: a step due exactly on a
            // block boundary must not slip by a sample through rounding.
            const double due = (v - m) * t;
            if (due >= -kSampleTolerance && due < n - kSampleTolerance)
                fireStep (track, i, u, due, t, settings, n, out);
        }
    }

    return out.count;
}

void Sequencer::stop (Output& out) noexcept
{
    if (running)
    {
        // Only note-offs are flushed, at offset 0, so no note is left sounding; pending note-ons
        // are dropped.
        for (int i = 0; i < numPending; ++i)
        {
            if (pending[i].event.on)
                continue;
            auto e = pending[i].event;
            e.offset = 0;
            e.track = -1;
            e.step = -1;
            out.add (e);
        }
        numPending = 0;
    }

    running = false;
    lastCallFollowedHost = false;
    std::fill (std::begin (currentSteps), std::end (currentSteps), -1);
}

void Sequencer::carryPending (int n, Output& out) noexcept
{
    for (int i = 0; i < numPending;)
    {
        auto& p = pending[i];
        // Not due yet: the delay shrinks by this block's length.
        if (p.delay >= n)
        {
            p.delay -= n;
            ++i;
            continue;
        }

        auto e = p.event;
        e.offset = std::max (p.delay, 0);
        out.add (e);
        // The last entry fills the hole, so i is not advanced.
        pending[i] = pending[--numPending]; // the moved entry is looked at next
    }
}

bool Sequencer::chancePasses (int chance) noexcept
{
    if (chance >= 100)
        return true;

    auto x = randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState = x;
    // Chance 30 passes when the xorshift value mod 100 is below 30.
    return (int) (x % 100u) < chance;
}

void Sequencer::schedule (const SeqEvent& e, long position, int n, Output& out) noexcept
{
    if (position < n)
    {
        auto written = e;
        written.offset = (int32_t) std::max (0L, position);
        out.add (written);
    }
    else if (numPending < kMaxEvents)
    {
        // The delay counts from the start of the next block and is capped at the int32 range.
        const long delay = std::min<long> (position - n, std::numeric_limits<int32_t>::max());
        pending[numPending++] = { e, (int32_t) delay };
    }
}

void Sequencer::fireStep (const Track& track, int trackIndex, int u, double due, double t,
                          const SeqSettings& settings, int n, Output& out) noexcept
{
    currentSteps[trackIndex] = u;
    if (track.on != 1)
        return; // a muted track moves on but its counters stay where they are

    const auto& step = track.steps[u];
    const bool passed = chancePasses (step.chance);

    auto& counter = roundCounters[trackIndex][u];
    const int round = counter;
    // The round counts every time the step comes round, whether chance passed or not, and wraps at
    // 128.
    counter = (uint8_t) ((round + 1) % 128);

    if (! passed)
        return;

    if (const int b = step.condition & 0x0F; b > 0)
    {
        const int a = step.condition >> 4;
        // Fires when round % B equals (A - 1) mod B: 0x24 plays rounds 1, 5, 9 and so on.
        if (round % b != ((b + a - 1) & 0xFF) % b)
            return;
    }

    // The step's first sample.
    const long f = std::clamp<long> ((long) (due + kSampleTolerance), 0, n - 1);

    if (step.trig != 0)
    {
        // Velocity 100 gives about 0.787; an accent gives full level.
        const float gain = step.accent != 0 ? 1.0f : step.velocity / 127.0f;

        int hits = 1;
        double interval = 0.0;
        if (step.retrigRate != 0)
        {
            hits = std::max (1, (int) step.retrigHits);
            interval = retrigRateSteps (std::min<int> (step.retrigRate, 8)) * t;
        }

        // The last hit ends gate x length after the step's start. A corrupt length
        // must not turn into a nonsense sample position.
        double gateSamples = (double) settings.gate * (double) step.length * t;
        if (! std::isfinite (gateSamples) || gateSamples < 0.0)
            gateSamples = 0.0;
        // Gate 0.8, length 1 and t 6000 put the last note-off at f + 4800.
        const long lastOff = f + (long) std::min (gateSamples, 1.0e9);
        const long intervalSamples = (long) std::min (interval, 1.0e9);

        for (const int note : step.notes)
        {
            if (note < 0)
                continue;

            const int key = std::clamp (note + settings.transpose, 0, 127);
            for (int k = 0; k < hits; ++k)
            {
                const long on = f + (long) std::min (interval * k, 1.0e9);
                // A decay of -3 dB makes hit 2 about 0.501; a positive decay is capped at 1.
                const auto level = std::min (1.0f, std::pow (10.0f, (float) (k * step.retrigDecay) / 20.0f));
                schedule ({ 0, trackIndex, u, key, level * gain, true }, on, n, out);

                // Every hit but the last ends one sample before the next one begins: with a
                // 1500-sample interval, the off is at on + 1499.
                const long off = k + 1 < hits ? on + intervalSamples - 1 : lastOff;
                schedule ({ 0, -1, -1, key, 0.0f, false }, off, n, out);
            }
        }
    }
    else if (step.lockTrig == 1 && step.lockCount >= 1)
    {
        // A lock-only step sends a note-on with note -1 at the step's first sample.
        out.add ({ (int32_t) f, trackIndex, u, -1, 0.0f, true });
    }
}

} // namespace tavi
