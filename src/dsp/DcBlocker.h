#pragma once

// A one-pole high-pass far below the audible band that takes a signal's DC away:
// y = x - x[n-1] + R y[n-1], its corner at 5 Hz. A pulse wave away from half width
// and a sample with an offset carry DC, which costs headroom and thumps as notes
// come and go. At 40 Hz the corner costs 0.07 dB.
//
// Pure state and arithmetic: owned by one user, run on one thread.

#include "ControlMath.h"

#include <cmath>

namespace tavi
{

struct DcBlocker
{
    static constexpr double kCornerHz = 5.0;

    float pole = 0.0f;
    float lastInput = 0.0f, lastOutput = 0.0f;

    // Sets the corner for the rate and clears the state.
    void prepare (double sampleRate) noexcept
    {
        const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        pole = (float) std::exp (-6.283185307179586 * kCornerHz / rate);
        reset();
    }

    void reset() noexcept { lastInput = lastOutput = 0.0f; }

    float process (float x) noexcept
    {
        const float y = control::flushTiny (x - lastInput + pole * lastOutput);
        lastInput = x;
        lastOutput = y;
        return y;
    }

    // Silent in and (all but) silent out: running on would only add zeros.
    bool isSettled() const noexcept { return lastInput == 0.0f && std::abs (lastOutput) < 1.0e-9f; }
};

} // namespace tavi
