/*
 * A stereo chorus. prepare sizes one circular buffer per side and the wet low-pass from the sample
 * rate, then clears all state, so it must run before process. Each sample, process writes the dry
 * input, reads it back at a modulated delay with linear interpolation, smooths the read with a
 * one-pole filter and mixes it with the dry signal in place. With a size of 0, process does
 * nothing.
 */
#include "Chorus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi
{

void Chorus::prepare (double sampleRate)
{
    rate = (float) sampleRate;
    // The buffer holds 30 ms plus 4 samples, which is 1444 samples at 48 kHz. The longest read is
    // 6.5 + 2.8 + 1.5 = 10.8 ms, well inside it.
    size = (int) (0.03 * sampleRate) + 4;
    bufferL.assign ((size_t) size, 0.0f);
    bufferR.assign ((size_t) size, 0.0f);
    // This is the one-pole coefficient for a 7 kHz corner at this rate.
    lowpass = 1.0f - std::exp (-2.0f * std::numbers::pi_v<float> * 7000.0f / rate);
    reset();
}

void Chorus::reset() noexcept
{
    std::fill (bufferL.begin(), bufferL.end(), 0.0f);
    std::fill (bufferR.begin(), bufferR.end(), 0.0f);
    writeIndex = 0;
    phaseA = 0.0;
    // The second LFO starts a quarter cycle ahead of the first.
    phaseB = 0.25;
    stateL = stateR = 0.0f;
}

namespace
{
float readLinear (const float* buffer, int size, float position) noexcept
{
    // Read positions are the write index minus the delay, so they can fall below zero and are
    // wrapped here.
    while (position < 0.0f)
        position += (float) size;
    const int i = (int) position;
    const float frac = position - (float) i;
    const float a = buffer[i % size];
    const float b = buffer[(i + 1) % size];
    return a + (b - a) * frac;
}
} // namespace

void Chorus::process (float* left, float* right, int n, int mode) noexcept
{
    if (mode <= off || size == 0)
        return;

    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    // Mode one uses only the 0.55 Hz LFO, mode two only the 0.95 Hz one, and three or more both.
    const bool useA = mode == one || mode >= three;
    const bool useB = mode == two || mode >= three;
    const double stepA = 0.55 / rate, stepB = 0.95 / rate;
    // These are in samples: at 48 kHz the centre is 312 and the depths are 134.4 and 72.
    const float depthA = 0.0028f * rate, depthB = 0.0015f * rate, centre = 0.0065f * rate;

    for (int i = 0; i < n; ++i)
    {
        phaseA += stepA;
        phaseA -= phaseA >= 1.0 ? 1.0 : 0.0;
        phaseB += stepB;
        phaseB -= phaseB >= 1.0 ? 1.0 : 0.0;

        float m = 0.0f;
        if (useA)
            m += std::sin (twoPi * (float) phaseA) * depthA;
        if (useB)
            m += std::sin (twoPi * (float) phaseB) * depthB;

        const float dryL = left[i], dryR = right[i];
        bufferL[(size_t) writeIndex] = dryL;
        bufferR[(size_t) writeIndex] = dryR;

        const float wetL = readLinear (bufferL.data(), size, (float) writeIndex - (centre + m));
        // The right side reads at centre minus m, so the two delays move in opposite directions.
        const float wetR = readLinear (bufferR.data(), size, (float) writeIndex - (centre - m));
        stateL += (wetL - stateL) * lowpass;
        stateR += (wetR - stateR) * lowpass;

        left[i] = 0.7f * dryL + 0.7f * stateL;
        right[i] = 0.7f * dryR + 0.7f * stateR;

        if (++writeIndex >= size)
            writeIndex = 0;
    }
}

} // namespace tavi
