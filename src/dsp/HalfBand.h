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

// The N Kaiser-windowed taps (beta 6 below 32 taps, else 8).
template <int N>
std::array<float, N> halfBandTaps() noexcept
{
    constexpr int centre = (N - 1) / 2;
    const double beta = N < 32 ? 6.0 : 8.0;
    const double norm = bessel0 (beta);

    std::array<float, N> taps {};
    for (int n = 0; n < N; ++n)
    {
        const int m = n - centre;
        double ideal = 0.5;
        if (m != 0)
            ideal = (m % 2 == 0) ? 0.0 : std::sin (m * std::numbers::pi / 2.0) / (m * std::numbers::pi);

        const double r = 2.0 * n / (N - 1.0) - 1.0;
        const double window = bessel0 (beta * std::sqrt (1.0 - r * r)) / norm;
        taps[(size_t) n] = (float) (ideal * window);
    }
    return taps;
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
        taps = halfBandTaps<N>();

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

// The same filter as a 2:1 decimator that takes the sub-samples in pairs and
// evaluates only the outputs it keeps. With the centre at an odd delay, every
// non-zero pair tap reads a sample of the newer phase, so the two phases get
// their own histories and the pair taps become one contiguous dot product
// (four running sums, which the compiler keeps in one vector register).
template <int N>
class HalfBandDecimator
{
public:
    static_assert (N % 4 == 3, "the outermost taps must sit at odd offsets from the centre");

    static constexpr int kNumPairs = (N + 1) / 4;
    static constexpr int kNumTaps = 2 * kNumPairs; // on the newer phase
    static_assert (kNumTaps % 4 == 0);

    HalfBandDecimator() noexcept
    {
        // The newer sample k pairs back is 2k sub-samples old: tap 2k, an odd offset from the centre.
        const auto all = halfBandTaps<N>();
        for (int k = 0; k < kNumTaps; ++k)
            taps[(size_t) k] = all[(size_t) (2 * k)];
        reset();
    }

    void reset() noexcept
    {
        newer.fill (0.0f);
        older.fill (0.0f);
        position = 0;
    }

    // Takes two sub-samples, oldest first; returns the output at the newer one.
    float process (float first, float second) noexcept
    {
        position = (position - 1) & kMask;
        newer[(size_t) position] = second;
        newer[(size_t) (position + kLength)] = second;
        older[(size_t) position] = first;
        older[(size_t) (position + kLength)] = first;

        const float* x = newer.data() + position; // x[k]: k pairs back
        float sum[4] {};
        for (int k = 0; k < kNumTaps; k += 4)
            for (int lane = 0; lane < 4; ++lane)
                sum[lane] += taps[(size_t) (k + lane)] * x[k + lane];

        // The centre tap (0.5) reads the older sample kNumPairs - 1 pairs back.
        return 0.5f * older[(size_t) (position + kNumPairs - 1)] + ((sum[0] + sum[1]) + (sum[2] + sum[3]));
    }

private:
    static constexpr int kLength = 32;
    static constexpr int kMask = kLength - 1;
    static_assert (kNumTaps <= kLength);

    std::array<float, kNumTaps> taps {};
    // Each phase's history is written twice (at i and i + kLength) so a window never wraps.
    std::array<float, 2 * kLength> newer {}, older {};
    int position = 0;
};

} // namespace tavi
