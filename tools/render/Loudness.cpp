/*
 * Measures rendered audio: integrated loudness via K-weighted, gated 400 ms blocks, and a spectral
 * centroid via a radix-2 FFT of Hann-windowed mono frames. Two biquads are built per channel from
 * the sample rate and reset for each channel. Their squared output is summed into 100 ms hop
 * energies, which then form overlapping blocks.
 */
#include "Loudness.h"

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace tavi::render
{

namespace
{
struct Biquad
{
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;

    // Transposed direct form II. z1 and z2 carry state between calls, so one instance must see one
    // channel's samples in order.
    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages, derived for any rate from the analogue prototypes
// (the published 48 kHz coefficients are these at fs = 48000).
Biquad highShelf (double fs)
{
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // Bilinear-transform prewarp; the rate enters only through k, so the same analogue prototype
    // fits any fs.
    const double k = std::tan (juce::MathConstants<double>::pi * f0 / fs);
    const double vh = std::pow (10.0, gainDb / 20.0);
    const double vb = std::pow (vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
}

Biquad highPass (double fs)
{
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan (juce::MathConstants<double>::pi * f0 / fs);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator stays 1, -2, 1 at every rate; only the pole coefficients follow fs.
    return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
}

double lufs (double meanSquare)
{
    // A mean square of 1 gives -0.691; silence gives minus infinity, which fails both gates.
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10 (meanSquare) : -std::numeric_limits<double>::infinity();
}

// In-place iterative FFT; the bit-reversal loop and the halving butterflies assume x.size() is a
// power of two.
void fft (std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        // Increments j as a bit-reversed counter: clears high set bits from the top, then sets the
        // first clear one.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto w = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk (1.0);
            for (size_t k = 0; k < len / 2; ++k, wk *= w)
            {
                const auto u = x[i + k], v = x[i + k + len / 2] * wk;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
}
} // namespace

double integratedLoudness (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int n = audio.getNumSamples();
    // At 48 kHz the hop is 4800 samples and a block 19200. A 10 s buffer gives 100 hops and 97
    // blocks; samples past the last whole hop are dropped.
    const int hop = (int) std::lround (0.1 * sampleRate); // 400 ms blocks, 75 % overlap
    const int blockLength = 4 * hop;
    if (n < blockLength || audio.getNumChannels() == 0)
        return -std::numeric_limits<double>::infinity();

    // Sum over channels of the K-weighted squares, per 100 ms hop.
    std::vector<double> hopEnergy ((size_t) (n / hop), 0.0);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        // Fresh filters for each channel so state from one channel does not leak into the next.
        auto shelf = highShelf (sampleRate);
        auto pass = highPass (sampleRate);
        const float* x = audio.getReadPointer (ch);
        for (int i = 0; i < (int) hopEnergy.size() * hop; ++i)
        {
            const double y = pass.process (shelf.process (x[i]));
            hopEnergy[(size_t) (i / hop)] += y * y;
        }
    }

    std::vector<double> blocks;
    for (size_t h = 0; h + 4 <= hopEnergy.size(); ++h)
        blocks.push_back ((hopEnergy[h] + hopEnergy[h + 1] + hopEnergy[h + 2] + hopEnergy[h + 3]) / blockLength);

    auto gatedMean = [&blocks] (double gate) {
        double sum = 0.0;
        int count = 0;
        for (double b : blocks)
            if (lufs (b) > gate)
            {
                sum += b;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    const double absolute = gatedMean (-70.0);
    // No block above -70 LUFS: the measurement is minus infinity rather than lufs(0).
    if (absolute <= 0.0)
        return -std::numeric_limits<double>::infinity();
    // The relative gate sits 10 LU below the level of the absolutely gated mean.
    return lufs (gatedMean (lufs (absolute) - 10.0));
}

double spectralCentroid (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    constexpr size_t frame = 2048;
    std::vector<std::complex<double>> bins (frame);
    double weighted = 0.0, total = 0.0;

    // Only whole 2048-sample frames are used; shorter audio returns 0 and any trailing partial
    // frame is skipped.
    for (int start = 0; start + (int) frame <= audio.getNumSamples(); start += (int) frame)
    {
        for (size_t i = 0; i < frame; ++i)
        {
            double sum = 0.0;
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                sum += audio.getSample (ch, start + (int) i);
            const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / frame);
            bins[i] = sum * hann;
        }
        fft (bins);
        // Skips DC and stops below Nyquist. At 48 kHz each bin spans 48000 / 2048 = 23.4375 Hz.
        for (size_t k = 1; k < frame / 2; ++k)
        {
            const double power = std::norm (bins[k]);
            weighted += power * (double) k * sampleRate / frame;
            total += power;
        }
    }
    return total > 0.0 ? weighted / total : 0.0;
}

} // namespace tavi::render
