#pragma once

// One of a voice's three envelopes (filter, amp, envelope 3): exponential
// segments run once per host sample on the audio thread, inside the voice's
// render. Nothing here is shared: each voice owns its envelopes, and the
// processor's note off, all-sound-off and slide writes are plain stage changes
// made on the same thread between renders.

#include "params/VoiceParams.h"

#include <cstdint>

namespace tavi
{

class Envelope
{
public:
    enum Stage : int32_t
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    // Stores the host rate, forgets the cached coefficients and silences.
    void prepare (float hostSampleRate) noexcept;

    // Level 0, idle. The coefficients stay.
    void reset() noexcept;

    // Called at note on and every host sample. timeScale multiplies all three
    // times (the voice's analogue tolerance); the coefficients are recomputed
    // only when a scaled time or the sustain changed.
    void setParameters (const EnvParams& params, float timeScale) noexcept;

    // Attack from the current level, so a retriggered note does not click.
    void noteOn() noexcept { stage = attack; }

    // Release from wherever the envelope is, unless it is idle.
    void noteOff() noexcept;

    // Legato: an idle or releasing envelope returns to decay without an attack.
    void slide() noexcept;

    // Advances one host sample and returns the new level. Inline: each voice runs three
    // of these every host sample.
    float process() noexcept
    {
        switch (stage)
        {
            case attack:
                level += (kAttackTarget - level) * attackCoeff;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = decay;
                }
                break;

            case decay:
                level += (sustainLevel - level) * decayCoeff;
                if (level - sustainLevel < kEndThreshold)
                {
                    level = sustainLevel;
                    stage = sustain;
                }
                break;

            case sustain:
                level = sustainLevel;
                break;

            case release:
                level -= level * releaseCoeff;
                if (level < kEndThreshold)
                {
                    level = 0.0f;
                    stage = idle;
                }
                break;

            case idle:
            default:
                level = 0.0f;
                break;
        }

        return level;
    }

    float getLevel() const noexcept { return level; }
    int32_t getStage() const noexcept { return stage; }
    bool isActive() const noexcept { return stage != idle; }
    // Sustain or idle: the level holds until the next note event.
    bool isResting() const noexcept { return stage == sustain || stage == idle; }

private:
    // The attack aims at 1.3 and stops at 1.0; decay and release end below this level.
    static constexpr float kAttackTarget = 1.3f;
    static constexpr float kEndThreshold = 0.0005f;

    float sampleRate = 44100.0f;
    float level = 0.0f;
    float attackCoeff = 1.0f, decayCoeff = 1.0f, releaseCoeff = 1.0f;
    float sustainLevel = 1.0f;
    float cachedAttack = -1.0f, cachedDecay = -1.0f, cachedRelease = -1.0f, cachedSustain = -1.0f;
    int32_t stage = idle;
};

} // namespace tavi
