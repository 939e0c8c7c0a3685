/*
 * Builds the process-wide bank of band-limited single-cycle tables. For each of the four waves and
 * eight frames, a spectrum function fills the harmonic amplitudes. synthesise() turns them into
 * one table per level by putting each harmonic in a conjugate-symmetric pair of bins and running
 * an unscaled inverse FFT. The constructor then scales every level of a frame by one gain taken
 * from level 0. All tables sit in one flat vector ordered wave, frame, level, sample, which
 * table() indexes after clamping.
 */
#include "Wavetables.h"

#include "dsp/Thresholds.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tavi
{

namespace
{

constexpr double kPi = std::numbers::pi;

// In-place radix-2 inverse DFT without scaling (the frames are normalised afterwards).
void inverseFft (std::vector<std::complex<double>>& x)
{
    // The twiddles are e^(+i·2πk/N), and the positive sign makes the transform the inverse one.
    // They are built once and sized for kTableSize, so x must hold exactly kTableSize entries, a
    // power of two.
    static const auto twiddles = [] {
        std::vector<std::complex<double>> w ((size_t) Wavetables::kTableSize / 2);
        for (size_t k = 0; k < w.size(); ++k)
        {
            const double angle = 2.0 * kPi * (double) k / (double) Wavetables::kTableSize;
            w[k] = { std::cos (angle), std::sin (angle) };
        }
        return w;
    }();

    const auto n = x.size(); // kTableSize

    // Bit-reversal permutation: j tracks i with its bits reversed, advanced by clearing set bits
    // from the top down and then setting the first clear one. Swapping only when i < j moves each
    // pair once.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;

        if (i < j)
            std::swap (x[i], x[j]);
    }

    // Butterflies of doubling length; stride maps a length-len stage onto the full twiddle table,
    // so len 2 uses only twiddle 0 and len n uses every one.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const size_t stride = n / len;
        for (size_t start = 0; start < n; start += len)
        {
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto a = x[start + k];
                const auto b = x[start + k + len / 2] * twiddles[k * stride];
                x[start + k] = a + b;
                x[start + k + len / 2] = a - b;
            }
        }
    }
}

void voxSpectrum (int frame, std::vector<float>& amps)
{
    // Formants F1, F2, F3 of eight vowels, sung on 110 Hz.
    static const double formants[8][3] = { { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 }, { 300, 1750, 2400 }, { 300, 870, 2240 }, { 570, 840, 2410 }, { 650, 1000, 2400 }, { 500, 1500, 2500 } };
    static const double weights[3] = { 1.0, 0.6, 0.6 };

    // Harmonic k sits at 110·k Hz, up to 7040 Hz, and each formant adds a bump of half-width
    // 0.06·F + 60 Hz. For k = 7 (770 Hz) against F1 = 730, d = 40 / 103.8 ≈ 0.385, which adds
    // about 0.87 before the 1/sqrt(k) tilt.
    for (int k = 1; k <= 64; ++k)
    {
        const double h = 110.0 * k;
        double a = 0.0;
        for (int n = 0; n < 3; ++n)
        {
            const double f = formants[frame][n];
            const double d = (h - f) / (0.06 * f + 60.0);
            a += weights[n] / (1.0 + d * d);
        }
        amps[(size_t) k] = (float) (a / std::sqrt ((double) k));
    }
}

void bellSpectrum (int frame, std::vector<float>& amps)
{
    // t runs 0..1 over the frames and moves the Gaussian peak from harmonic 1 (width 1.5) at frame
    // 0 to harmonic 40 (width 5.5) at frame 7.
    const double t = frame / 7.0;
    const double centre = 39.0 * t * t + 1.0;
    const double width = 4.0 * t + 1.5;
    const auto peak = [&] (int k) { const double d = (k - centre) / width; return std::exp (-d * d); };

    amps[1] = (float) (peak (1) + 0.8);
    amps[2] = (float) (peak (2) + 0.25 * t);
    for (int k = 3; k <= 96; ++k)
        amps[(size_t) k] = (float) (0.6 * peak (k));
}

void organSpectrum (int frame, std::vector<float>& amps)
{
    // Nine drawbars per registration, in drawbar order, and the harmonic each one sounds.
    static const int registrations[8][9] = { { 8, 0, 0, 0, 0, 0, 0, 0, 0 }, { 8, 0, 8, 0, 0, 0, 0, 0, 0 }, { 8, 0, 8, 8, 0, 0, 0, 0, 0 }, { 8, 8, 8, 0, 0, 0, 0, 0, 0 }, { 8, 0, 8, 8, 8, 0, 0, 0, 0 }, { 8, 8, 8, 8, 8, 8, 0, 0, 0 }, { 8, 6, 8, 8, 6, 8, 4, 4, 4 }, { 8, 8, 8, 8, 8, 8, 8, 8, 8 } };
    static const int harmonics[9] = { 1, 3, 2, 4, 6, 8, 10, 12, 16 };

    // Drawbar 8 gives unit amplitude and each step down takes 3 dB, so drawbar 6 gives 10^(−0.3) ≈
    // 0.5.
    for (int d = 0; d < 9; ++d)
    {
        const int v = registrations[frame][d];
        if (v > 0)
            amps[(size_t) harmonics[d]] += (float) std::pow (10.0, 3.0 * (v - 8) / 20.0); // 3 dB a step
    }
}

void digiSpectrum (int frame, std::vector<float>& amps)
{
    for (int k = 1; k <= Wavetables::kMaxHarmonic; ++k)
    {
        double a;
        // At frame 0 the duty is 0.5, so sin(πk/2) keeps only odd harmonics. Frames 4..7 use the
        // moduli 2, 4, 6 and 8.
        if (frame < 4)
            a = std::abs (std::sin (kPi * k * (0.5 - 0.1 * frame))) / k; // pulse, 50 % down to 20 %
        else
            a = (k % (2 * frame - 6) == 0 ? 1.0 : 0.25) / k; // every 2nd .. 8th harmonic stands out

        amps[(size_t) k] = (float) a;
    }
}

} // namespace

Wavetables::Wavetables()
    : data ((size_t) kNumWaves * kNumFrames * kNumLevels * kTableSize)
{
    std::vector<float> amps;

    for (int w = 0; w < kNumWaves; ++w)
    {
        for (int f = 0; f < kNumFrames; ++f)
        {
            spectrum (kFirstWave + w, f, amps);

            float* frame = data.data() + (size_t) ((w * kNumFrames + f) * kNumLevels) * kTableSize;
            for (int level = 0; level < kNumLevels; ++level)
                synthesise (amps, level, frame + (size_t) level * kTableSize);

            // One gain per frame, from level 0, so the levels of a frame match in loudness.
            float peak = kSilence; // keeps the gain finite for a silent frame
            for (int i = 0; i < kTableSize; ++i)
                peak = std::max (peak, std::abs (frame[i]));

            const float gain = 1.0f / peak;
            for (int i = 0; i < kNumLevels * kTableSize; ++i)
                frame[i] *= gain;
        }
    }
}

const Wavetables& Wavetables::get()
{
    static const Wavetables bank;
    return bank;
}

const float* Wavetables::table (int wave, int frame, int level) const noexcept
{
    const int w = std::clamp (wave - kFirstWave, 0, kNumWaves - 1);
    const int f = std::clamp (frame, 0, kNumFrames - 1);
    const int l = std::clamp (level, 0, kNumLevels - 1);
    // Same layout as the constructor: wave 5, frame 2, level 3 is table (1·8 + 2)·10 + 3 = 103.
    return data.data() + (size_t) ((w * kNumFrames + f) * kNumLevels + l) * kTableSize;
}

void Wavetables::spectrum (int wave, int frame, std::vector<float>& amps)
{
    // Zeroing every entry matters because organSpectrum adds into amps.
    amps.assign ((size_t) kMaxHarmonic + 1, 0.0f);
    frame = std::clamp (frame, 0, kNumFrames - 1);

    switch (std::clamp (wave, kFirstWave, kFirstWave + kNumWaves - 1))
    {
        case 4: voxSpectrum (frame, amps); break;
        case 5: bellSpectrum (frame, amps); break;
        case 6: organSpectrum (frame, amps); break;
        default: digiSpectrum (frame, amps); break;
    }
}

void Wavetables::synthesise (const std::vector<float>& amps, int level, float* out)
{
    std::vector<std::complex<double>> bins ((size_t) kTableSize);
    // Level L keeps harmonics up to 1024 >> L, so level 3 stops at 128 and level 9 at 2.
    const int top = std::min (kMaxHarmonic >> std::clamp (level, 0, kNumLevels - 1), (int) amps.size() - 1);

    for (int k = 1; k <= top; ++k)
    {
        // Quadratic phases spread the harmonics' peaks apart and keep the crest low.
        const double phi = kPi * (double) k * (double) k / 1024.0;
        // Half the amplitude in bin k plus its conjugate in bin N−k gives a real output of
        // amps[k]·cos(2πki/N + φ); for k = 32, φ = π.
        const auto value = 0.5 * (double) amps[(size_t) k] * std::complex<double> (std::cos (phi), std::sin (phi));
        bins[(size_t) k] = value;
        bins[(size_t) (kTableSize - k)] = std::conj (value);
    }

    inverseFft (bins);

    for (int i = 0; i < kTableSize; ++i)
        out[i] = (float) bins[(size_t) i].real();
}

} // namespace tavi
