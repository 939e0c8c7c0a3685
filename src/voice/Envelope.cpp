#include "Envelope.h"

#include "dsp/ControlMath.h"

#include <cmath>

namespace tavi
{

namespace
{

// The attack aims at 1.3 and stops at 1.0; ln(1.3 / 0.3) makes that crossing
// land on the attack time. Decay and release cover 99 % of their way (e^-4.6).
constexpr float kAttackShape = 1.4663f;
constexpr float kDecayShape = 4.6f;

float coefficient (float seconds, float sampleRate, float shape) noexcept
{
    const float n = seconds * sampleRate;
    if (! (n >= 1.0f)) // also catches NaN
        return 1.0f;

    return -std::expm1 (-shape / n); // 1 - e^(-shape / n), accurate for long times
}

} // namespace

void Envelope::prepare (float hostSampleRate) noexcept
{
    sampleRate = hostSampleRate;
    cachedAttack = cachedDecay = cachedRelease = cachedSustain = -1.0f;
    reset();
}

void Envelope::reset() noexcept
{
    level = 0.0f;
    stage = idle;
}

void Envelope::setParameters (const EnvParams& params, float timeScale) noexcept
{
    const float a = params.attack * timeScale;
    const float d = params.decay * timeScale;
    const float r = params.release * timeScale;

    if (a == cachedAttack && d == cachedDecay && r == cachedRelease && params.sustain == cachedSustain)
        return;

    cachedAttack = a;
    cachedDecay = d;
    cachedRelease = r;
    cachedSustain = params.sustain;

    attackCoeff = coefficient (a, sampleRate, kAttackShape);
    decayCoeff = coefficient (d, sampleRate, kDecayShape);
    releaseCoeff = coefficient (r, sampleRate, kDecayShape);
    sustainLevel = control::clamp01 (params.sustain);
}

void Envelope::noteOff() noexcept
{
    if (stage != idle)
        stage = release;
}

void Envelope::slide() noexcept
{
    if (stage == idle || stage == release)
        stage = decay;
}

} // namespace tavi
