/*
 * Implements the shared EQ as five biquads per channel in transposed direct form II, with a tanh
 * drive between the mid peak and the high shelf. update() clamps each control to its range, adds
 * the matrix amounts and moves nine smoothed values a fifth of the way to their targets. It then
 * has computeCoefficients() rebuild every stage and the output gain from those smoothed values.
 * processSample() uses that set for every sample until the next update(). Each channel keeps its
 * own filter state and an enable level that fades between the dry and the filtered signal.
 * prepare() must run first.
 */
#include "Eq.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <numbers>

#include "dsp/Smoothing.h"
#include "dsp/Thresholds.h"

namespace tavi
{

namespace
{
// Switching the EQ on or off fades over this time constant.
constexpr double kEnableFadeSeconds = 0.025;

// Audio-cookbook biquads, normalised by a0.
Eq::Biquad normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // Dividing by a0 lets run() skip the leading output coefficient.
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

Eq::Biquad highPass (double w, double q) noexcept
{
    // The only caller passes Q 1.
    const double cosw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalise ((1.0 + cosw) / 2.0, -(1.0 + cosw), (1.0 + cosw) / 2.0, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
}

double shelfAlpha (double w, double a, double slope) noexcept
{
    // With slope 0.8 the term (1/slope - 1) is 0.25. At 0 dB, a is 1, so the root is sqrt(2 × 0.25
    // + 2) = sqrt(2.5).
    return std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
}

Eq::Biquad lowShelf (double w, double gainDb, double slope) noexcept
{
    // a is the square root of the linear gain; +6 dB gives a ≈ 1.41.
    const double a = std::pow (10.0, gainDb / 40.0), cosw = std::cos (w);
    const double k = 2.0 * std::sqrt (a) * shelfAlpha (w, a, slope);
    return normalise (a * ((a + 1.0) - (a - 1.0) * cosw + k), 2.0 * a * ((a - 1.0) - (a + 1.0) * cosw),
                      a * ((a + 1.0) - (a - 1.0) * cosw - k), (a + 1.0) + (a - 1.0) * cosw + k,
                      -2.0 * ((a - 1.0) + (a + 1.0) * cosw), (a + 1.0) + (a - 1.0) * cosw - k);
}

Eq::Biquad highShelf (double w, double gainDb, double slope) noexcept
{
    const double a = std::pow (10.0, gainDb / 40.0), cosw = std::cos (w);
    const double k = 2.0 * std::sqrt (a) * shelfAlpha (w, a, slope);
    return normalise (a * ((a + 1.0) + (a - 1.0) * cosw + k), -2.0 * a * ((a - 1.0) + (a + 1.0) * cosw),
                      a * ((a + 1.0) + (a - 1.0) * cosw - k), (a + 1.0) - (a - 1.0) * cosw + k,
                      2.0 * ((a - 1.0) - (a + 1.0) * cosw), (a + 1.0) - (a - 1.0) * cosw - k);
}

Eq::Biquad peak (double w, double gainDb, double q) noexcept
{
    const double a = std::pow (10.0, gainDb / 40.0), cosw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalise (1.0 + alpha * a, -2.0 * cosw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosw, 1.0 - alpha / a);
}
} // namespace

void Eq::prepare (double sampleRate) noexcept
{
    // A rate of zero or below falls back to 48 kHz, so omega never divides by zero.
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    enableCoeff = smoothingCoefficient (kEnableFadeSeconds, rate);
    channels[0] = channels[1] = {};
    const double starts[] = { 10.0, 0.0, 300.0, 0.0, 4000.0, 1.2, 0.0, 10000.0, 0.0 };
    std::copy (std::begin (starts), std::end (starts), smoothed);
    on = false;
    computeCoefficients();
}

void Eq::update (const EqControls& c) noexcept
{
    // Below 20 Hz the target is 10 Hz, which keeps the high-pass off. Otherwise it is capped at
    // 300 Hz and at 0.45 of the rate.
    const double highPassTarget = c.highPass < 20.0f ? 10.0 : std::min ({ (double) c.highPass, 300.0, 0.45 * rate });
    // Matrix amounts add to the gains and the drive before clamping. For example, a low gain of 10
    // with amount 0.5 gives 17.5, clamped to 15.
    const double targets[] = {
        highPassTarget,
        std::clamp (c.lowGain + 15.0 * c.lowAmount, -15.0, 15.0),
        std::clamp ((double) c.lowFreq, 40.0, 700.0),
        std::clamp ((double) c.midGain, -15.0, 15.0),
        std::clamp ((double) c.midFreq, 500.0, 7000.0),
        std::clamp ((double) c.midQ, 0.3, 4.0),
        std::clamp (c.highGain + 15.0 * c.highAmount, -15.0, 15.0),
        std::clamp ((double) c.highFreq, 3200.0, 15000.0),
        std::clamp (c.drive + 12.0 * c.driveAmount, 0.0, 12.0),
    };
    // A step from 0 to 10 dB reaches 2, 3.6 and 4.88 dB after one, two and three blocks. A
    // non-finite target is skipped, so it never enters the smoothed state.
    for (int i = 0; i < 9; ++i)
        if (std::isfinite (targets[i]))
            smoothed[i] += (targets[i] - smoothed[i]) * 0.2;

    on = c.on;
    computeCoefficients();
}

void Eq::computeCoefficients() noexcept
{
    // The high-pass switches on or off when its smoothed frequency crosses 20 Hz, not when the
    // target does.
    highPassOn = smoothed[0] >= 20.0;
    drive = smoothed[8];
    // Only boosts count, at 0.33 dB each. For example, +6 dB low and +3 dB high cut 2.97 dB, a
    // gain of about 0.71.
    outputGain = std::pow (10.0, -0.33 * (std::max (0.0, smoothed[1]) + std::max (0.0, smoothed[3]) + std::max (0.0, smoothed[6])) / 20.0);

    // Frequencies are capped at 0.49 of the rate; at 22050 Hz a 15 kHz high shelf is held at about
    // 10.8 kHz.
    const auto omega = [this] (double hz) { return 2.0 * std::numbers::pi * std::min (hz, 0.49 * rate) / rate; };
    stages[highPassStage] = highPass (omega (std::max (5.0, smoothed[0])), 1.0);
    stages[lowShelfStage] = lowShelf (omega (smoothed[2]), smoothed[1], 0.8);
    stages[midPeakStage] = peak (omega (smoothed[4]), smoothed[3], smoothed[5]);
    stages[highShelfStage] = highShelf (omega (smoothed[7]), smoothed[6], 0.8);
    stages[airShelfStage] = highShelf (omega (14000.0), 1.0, 1.2);
}

// Transposed direct form II in double; a stage that blows up outputs silence.
double Eq::run (int stage, ChannelState& s, double x) const noexcept
{
    const auto& c = stages[stage];
    const double y = c.b0 * x + s.s1[stage];
    s.s1[stage] = c.b1 * x - c.a1 * y + s.s2[stage];
    s.s2[stage] = c.b2 * x - c.a2 * y;
    return std::isfinite (y) ? y : 0.0;
}

float Eq::processSample (int channel, float x) noexcept
{
    auto& s = channels[channel & 1];
    // Each sample the level moves toward 1 or 0 by enableCoeff, giving the 25 ms fade.
    s.level += ((on ? 1.0 : 0.0) - s.level) * enableCoeff;
    // Once off and faded below kSilenceDouble, the input passes through and the filter state is
    // not advanced.
    if (! on && s.level <= kSilenceDouble)
        return x;

    double y = highPassOn ? run (highPassStage, s, x) : (double) x;
    y = run (lowShelfStage, s, y);
    y = run (midPeakStage, s, y);

    if (drive > 1.0e-4)
    {
        static const double norm = 1.0 / std::tanh (0.55);
        // Up to a quarter of the tanh curve is mixed in: 12 dB gives k = 0.25 and 6 dB gives
        // 0.125. The norm makes an input of 1 come out at 1.
        const double k = 0.25 * std::min (drive / 12.0, 1.0);
        y = (1.0 - k) * y + k * std::tanh (0.55 * y) * norm;
    }

    y = run (highShelfStage, s, y);
    y = run (airShelfStage, s, y);

    // A crossfade of the dry input and the gain-compensated filter output by this channel's enable
    // level.
    return (float) ((double) x * (1.0 - s.level) + s.level * outputGain * y);
}

} // namespace tavi
