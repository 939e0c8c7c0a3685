#pragma once

// Brings one channel of a voice from the oversampled rate back to the host rate:
// factor 1 passes through, 2 runs the 47-tap half-band, 4 runs the 23-tap
// half-band (4x to 2x) and then the 47-tap one (2x to 1x).
//
// Threads: constructed with the voice on the message thread (the half-bands
// compute their coefficients there). prepare() and reset() run wherever the
// synth is prepared, process() on the audio thread; all state is in fixed arrays.

#include "dsp/HalfBand.h"

namespace tavi
{

class Decimator
{
public:
    // factor: 1, 2 or 4 (anything else counts as the nearest of them). Clears the histories.
    void prepare (int factor) noexcept;
    void reset() noexcept;

    // Takes `factor` samples, oldest first, and returns one host-rate sample. Kept out
    // of line: inlined into the voice's loop it costs more spills than the call.
    [[gnu::noinline]] float process (const float* in) noexcept;

    int getFactor() const noexcept { return factor; }

private:
    int factor = 1;
    HalfBandDecimator<23> fourToTwo;
    HalfBandDecimator<47> twoToOne;
};

} // namespace tavi
