#pragma once

// Measurements on rendered audio for the voice tests: windowed spectra, tone
// amplitudes, band energies and zero-crossing pitch.

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace tavi::test
{

inline void fft (std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * std::numbers::pi / (double) len;
        for (size_t k = 0; k < len / 2; ++k)
        {
            const std::complex<double> w (std::cos (angle * (double) k), std::sin (angle * (double) k));
            for (size_t start = 0; start < n; start += len)
            {
                const auto a = x[start + k];
                const auto b = x[start + k + len / 2] * w;
                x[start + k] = a + b;
                x[start + k + len / 2] = a - b;
            }
        }
    }
}

// Power spectrum of a Blackman-Harris windowed signal (length a power of two),
// scaled so that summing the bins of one tone's main lobe gives amplitude^2.
struct Spectrum
{
    Spectrum (const std::vector<float>& signal, double sampleRate)
        : binHz (sampleRate / (double) signal.size())
    {
        const size_t n = signal.size();
        std::vector<std::complex<double>> x (n);
        double windowPower = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double t = 2.0 * std::numbers::pi * (double) i / (double) n;
            const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
            x[i] = w * signal[i];
            windowPower += w * w;
        }

        fft (x);
        power.resize (n / 2 + 1);
        for (size_t k = 0; k <= n / 2; ++k)
            power[k] = 4.0 * std::norm (x[k]) / ((double) n * windowPower);
    }

    // Energy between two frequencies, inclusive.
    double energy (double fromHz, double toHz) const
    {
        double e = 0.0;
        for (size_t k = binOf (fromHz); k <= binOf (toHz) && k < power.size(); ++k)
            e += power[k];
        return e;
    }

    // Amplitude of a tone: the energy of its main lobe (+-5 bins).
    double amplitude (double hz) const
    {
        const double lobe = 5.0 * binHz;
        return std::sqrt (energy (hz - lobe, hz + lobe));
    }

    // Energy away from the harmonics of f0 relative to the total, over fromHz..toHz, in dB.
    double inharmonicDb (double f0, double fromHz, double toHz) const
    {
        double total = 0.0, off = 0.0;
        for (size_t k = binOf (fromHz); k <= binOf (toHz) && k < power.size(); ++k)
        {
            const double hz = (double) k * binHz;
            const double nearest = std::max (1.0, std::round (hz / f0)) * f0;
            total += power[k];
            if (std::abs (hz - nearest) > 6.0 * binHz)
                off += power[k];
        }
        return 10.0 * std::log10 (std::max (off, 1.0e-30) / total);
    }

    size_t binOf (double hz) const { return (size_t) std::max (0.0, std::round (hz / binHz)); }

    double binHz;
    std::vector<double> power;
};

// Frequency from upward zero crossings, each placed by linear interpolation.
inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate, size_t skip = 0)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = std::max<size_t> (skip, 1); i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count < 2 ? 0.0 : (count - 1) * sampleRate / (last - first);
}

inline double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

inline double rms (const std::vector<float>& x, size_t skip = 0)
{
    double e = 0.0;
    for (size_t i = skip; i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return std::sqrt (e / (double) (x.size() - skip));
}

} // namespace tavi::test
