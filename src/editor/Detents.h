#pragma once

// How a movement in units becomes a change, for every value on the panel that is dragged,
// wheeled or nudged: stepped things move by whole steps, the fraction carried in the
// caller's remainder to its next movement; continuous parameters move by 0.012 of their
// range per unit (0.0015 fine). Message thread only.

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavi::panel
{
// The whole units (toward zero) of the remainder plus delta; the rest stays in remainder.
inline int takeWholeSteps (float& remainder, float delta) noexcept
{
    remainder += delta;
    const int whole = (int) remainder;
    remainder -= (float) whole;
    return whole;
}

// The parameter's new normalised value after a movement of `delta` units, or nothing
// when a stepped parameter has not yet moved a whole step.
inline std::optional<float> movedValue (const juce::RangedAudioParameter& p, float delta, bool fine, float& remainder)
{
    const auto& range = p.getNormalisableRange();
    const int steps = p.getNumSteps();
    if (steps >= 1 && steps <= 256 && range.interval > 0.0f)
    {
        const int n = takeWholeSteps (remainder, delta);
        if (n == 0)
            return std::nullopt;
        const float now = range.convertFrom0to1 (p.getValue());
        return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (now + (float) n * range.interval)));
    }
    return juce::jlimit (0.0f, 1.0f, p.getValue() + delta * (fine ? 0.0015f : 0.012f));
}
} // namespace tavi::panel
