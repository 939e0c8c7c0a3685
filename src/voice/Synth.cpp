/*
 * Allocates the shared voices to notes and sums their output. noteOn picks a voice, starts it and
 * gives it a sampler zone when the sound asks for one. render collects the sounding voices in
 * index order, hands their LFOs the shared phases, renders them in groups of FilterLanes::kWidth
 * into chunk buffers, and passes each chunk through one DC blocker per side before adding it to
 * the caller's buffers. After every render the shared LFO phases advance by the block length, even
 * if no voice sounded.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

#include "sampler/SampleEngine.h"

namespace tavi
{

// Whole stretches per chunk: the voices' stretches fall where they would without chunks.
static_assert (Synth::kChunkSamples % FilterLanes::kMaxSteps == 0);

// Every voice points at this one parameter set; the pointer stays valid because the voices are
// members of the same object and Synth cannot be copied or assigned.
Synth::Synth() noexcept
{
    for (auto& v : voices)
        v.setSharedParams (&shared);
}

void Synth::prepare (float sampleRate, int factor) noexcept
{
    hostRate = sampleRate > 0.0f ? sampleRate : 48000.0f;
    // 3 or more becomes 4, 2 stays 2, and anything else (0, 1 or negative) becomes 1; for example
    // 3 gives 4x.
    oversampling = factor >= 3 ? 4 : (factor == 2 ? 2 : 1);
    for (int i = 0; i < kNumVoices; ++i)
        voices[i].prepare (hostRate, oversampling, i);
    dcLeft.prepare (hostRate);
    dcRight.prepare (hostRate);
}

Voice& Synth::chooseVoice (int note, int source) noexcept
{
    // The note retriggers on the voice already playing it.
    for (auto& v : voices)
        if (v.isActive() && v.note == note && v.source == source)
            return v;

    for (auto& v : voices)
        if (! v.isActive())
            return v;

    // Steal the oldest, a released voice before a held one; on equal ages the higher index.
    Voice* oldestReleased = nullptr;
    Voice* oldest = &voices[0];
    // Age is reset to 0 at start and counts up per sample, so the largest age is the oldest. With
    // >= a later voice wins a tie: released voices 3 and 7, both at age 500, give voice 7.
    for (auto& v : voices)
    {
        if (v.ampStage() == Envelope::release && (oldestReleased == nullptr || v.age >= oldestReleased->age))
            oldestReleased = &v;
        if (v.age >= oldest->age)
            oldest = &v;
    }
    return oldestReleased != nullptr ? *oldestReleased : *oldest;
}

Voice* Synth::noteOn (int note, float velocity, int source, const VoiceParams* params) noexcept
{
    auto& v = chooseVoice (note, source);
    v.start (note, velocity, source, params);

    // The key map answers the note and velocity when this sound plays the sampler.
    PlaybackZone zone;
    // For example velocity 0.5 gives lround(63.5) = 64. Out-of-range velocities are clamped to
    // 0..127.
    const int velocity127 = std::clamp ((int) std::lround (velocity * 127.0f), 0, 127);
    // With no engine, sampler off or no matching zone the sample is stopped, so a reused voice
    // never keeps the previous note's sample.
    if (sampleEngine != nullptr && v.params().sampleOn && sampleEngine->findZone (note, velocity127, zone))
        v.startSample (zone);
    else
        v.stopSample();
    return &v;
}

void Synth::render (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // The sounding voices in index order, eight at a time: their filters share vectors.
    const bool lfo1Synced = shared.lfo1Sync;
    Voice* active[kNumVoices];
    int numActive = 0;
    for (auto& v : voices)
    {
        if (! v.isActive())
        {
            v.stopSample(); // a silent voice gives its sample back, so the cache can free it
            continue;
        }
        v.takeLfoPhases (lfo1Synced, globalPhase[0], globalPhase[1]);
        active[numActive++] = &v;
    }

    // After the last voice ends, the blockers still process silence until they settle, so their
    // offset decays instead of stepping.
    if (numActive > 0 || ! dcLeft.isSettled() || ! dcRight.isSettled())
    {
        for (int start = 0; start < numSamples; start += kChunkSamples)
        {
            const int n = std::min (kChunkSamples, numSamples - start);
            // On the stack, sized for a whole chunk; n never exceeds kChunkSamples.
            float sumLeft[kChunkSamples], sumRight[kChunkSamples];
            std::fill (sumLeft, sumLeft + n, 0.0f);
            std::fill (sumRight, sumRight + n, 0.0f);
            for (int first = 0; first < numActive; first += FilterLanes::kWidth)
                Voice::renderGroup (active + first, std::min (FilterLanes::kWidth, numActive - first), lanes, sumLeft,
                                    sumRight, n, perf);

            for (int i = 0; i < n; ++i)
            {
                left[start + i] += dcLeft.process (sumLeft[i]);
                right[start + i] += dcRight.process (sumRight[i]);
            }
        }
    }

    // Advanced by the full block whether or not anything rendered, so synced voices that start
    // later find the phase where the host expects it.
    globalPhase[0] = Lfo::advancePhase (globalPhase[0], numSamples, shared.lfo1Rate, hostRate);
    globalPhase[1] = Lfo::advancePhase (globalPhase[1], numSamples, shared.lfo2Rate, hostRate);
}

void Synth::noteOff (int note, int source) noexcept
{
    for (auto& v : voices)
        if (v.isHeld() && v.note == note && v.source == source)
            v.release();
}

void Synth::allSoundOff() noexcept
{
    for (auto& v : voices)
        v.release();
}

Voice* Synth::findSlideVoice (int track, uint32_t taken) noexcept
{
    static_assert (kNumVoices <= 32, "one bit of `taken` per voice");
    // The test age <= best picks the smallest age, which is the newest voice; on a tie the later
    // index wins. Bit i of taken excludes voice i.
    const auto newest = [this, track, taken] (bool heldOnly) {
        Voice* best = nullptr;
        for (int i = 0; i < kNumVoices; ++i)
        {
            auto& v = voices[i];
            if (v.source == Voice::sequencer && v.track == track && (taken & (1u << i)) == 0
                && (heldOnly ? v.isHeld() : v.isActive()) && (best == nullptr || v.age <= best->age))
                best = &v;
        }
        return best;
    };

    auto* v = newest (true);
    // A voice that is active but no longer held is one still releasing.
    return v != nullptr ? v : newest (false);
}

const Voice* Synth::newestVoice() const noexcept
{
    const Voice* best = nullptr;
    for (const auto& v : voices)
        if (v.isActive() && (best == nullptr || v.age <= best->age))
            best = &v;
    return best;
}

int Synth::countActiveVoices() const noexcept
{
    int count = 0;
    for (const auto& v : voices)
        count += v.isActive() ? 1 : 0;
    return count;
}

} // namespace tavi
