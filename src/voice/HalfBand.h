#pragma once

// Kaiser-windowed half-band low-pass FIR for the 2:1 decimation steps, N = 23 or 47.
//
// Threads: the coefficients are computed in the constructor (message thread, when
// the voices are built); push(), output() and reset() run on the audio thread and
// touch only this object's history.
//
// A half-band filter's taps at even offsets from the centre are exactly zero and
// the centre tap is 0.5, so output() evaluates the centre and (N + 1) / 4
// symmetric pairs only (6 for N = 23, 12 for N = 47).

#include <array>
#include <cmath>
#include <numbers>

namespace tavi
{

// I0, the modified Bessel function of the first kind, by its power series.
inline double bessel0 (double x) noexcept
{
    const double q = x * x / 4.0;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 500; ++k)
    {
        term *= q / ((double) k * (double) k);
        sum += term;
        if (term < 1.0e-8 * sum)
            break;
    }
    return sum;
}

template <int N>
class HalfBand
{
public:
    static_assert (N % 4 == 3, "the outermost taps must sit at odd offsets from the centre");

    static constexpr int kCentre = (N - 1) / 2; // the delay in samples
    static constexpr int kNumPairs = (N + 1) / 4;
    static constexpr int kHistory = 64;
    static_assert (N <= kHistory);

    HalfBand() noexcept
    {
        const double beta = N < 32 ? 6.0 : 8.0;
        const double norm = bessel0 (beta);

        for (int n = 0; n < N; ++n)
        {
            const int m = n - kCentre;
            double ideal = 0.5;
            if (m != 0)
                ideal = (m % 2 == 0) ? 0.0 : std::sin (m * std::numbers::pi / 2.0) / (m * std::numbers::pi);

            const double r = 2.0 * n / (N - 1.0) - 1.0;
            const double window = bessel0 (beta * std::sqrt (1.0 - r * r)) / norm;
            taps[(size_t) n] = (float) (ideal * window);
        }

        for (int j = 0; j < kNumPairs; ++j)
            pairs[(size_t) j] = taps[(size_t) (kCentre + 2 * j + 1)];

        reset();
    }

    void reset() noexcept
    {
        history.fill (0.0f);
        writeIndex = 0;
    }

    void push (float x) noexcept
    {
        writeIndex = (writeIndex + 1) & kMask;
        history[(size_t) writeIndex] = x;
        history[(size_t) (writeIndex + kHistory)] = x;
    }

    // The filter's output at the newest sample pushed.
    float output() const noexcept
    {
        const float* centre = history.data() + writeIndex + kHistory - kCentre;
        float y = 0.5f * centre[0];
        for (int j = 0; j < kNumPairs; ++j)
            y += pairs[(size_t) j] * (centre[-(2 * j + 1)] + centre[2 * j + 1]);
        return y;
    }

    // All N taps, for inspection.
    const std::array<float, N>& coefficients() const noexcept { return taps; }

private:
    static constexpr int kMask = kHistory - 1;

    std::array<float, N> taps {};
    std::array<float, kNumPairs> pairs {};
    // 64 samples of circular history, each written twice (at i and i + 64) so that every
    // tap window reads as one contiguous run without masking.
    std::array<float, 2 * kHistory> history {};
    int writeIndex = 0;
};

} // namespace tavi
