#pragma once

// One-pole smoothing, y += (target - y) * coefficient, as the effects and the
// processor use it for parameter moves and fades. Pure functions: safe from any
// thread; compute the coefficient in prepare, not per sample.

#include <cmath>

namespace tavi
{

// Parameter moves glide over this time constant, so that a jump does not click.
inline constexpr double kParamSmoothingSeconds = 0.02;

// The coefficient that takes a one-pole smoother 63 % of the way in `seconds`.
inline double smoothingCoefficient (double seconds, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / (seconds * sampleRate));
}

} // namespace tavi
