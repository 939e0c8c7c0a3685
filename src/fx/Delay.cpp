#include "Delay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/Interpolation.h"
#include "dsp/Smoothing.h"
#include "params/ParamTable.h"

namespace tavi
{

void Delay::prepare (double sampleRate)
{
    // A rate of zero or less falls back to 48 kHz.
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    smoothing = smoothingCoefficient (kParamSmoothingSeconds, rate);
    // The 1.1 s length leaves room for the 999 ms maximum, the wobble and the interpolation taps;
    // at 48 kHz that is 52800 samples.
    length = std::max (8, (int) (1.1 * rate));
    line1.assign ((size_t) length, 0.0f);
    line2.assign ((size_t) length, 0.0f);
    reset();
}

void Delay::reset() noexcept
{
    active = false;
    // A tone of -1 Hz never matches, so the next setControls recomputes both filter coefficients.
    coeffTone = -1.0;
    clear();
}

void Delay::clear() noexcept
{
    std::fill (line1.begin(), line1.end(), 0.0f);
    std::fill (line2.begin(), line2.end(), 0.0f);
    writeIndex = 0;
    toneState1 = toneState2 = feedbackState1 = feedbackState2 = 0.0f;
    wobblePhase = 0.0;
    // The first processed sample jumps straight to the targets instead of gliding from stale
    // values.
    startAtTargets = true;
}

void Delay::setControls (const DelayControls& c) noexcept
{
    mode = std::clamp (c.mode, 0, 2);
    const bool wasActive = active;
    active = mode != 0;
    if (active && ! wasActive)
        clear(); // old echoes must not come back when the delay returns

    // timeAmount works in octaves: 1 doubles both times and -1 halves them.
    const double multiplier = std::exp2 ((double) c.timeAmount);
    double t1 = c.time1 * multiplier, t2 = c.time2 * multiplier;
    // Sync applies only above 20 BPM. One beat at 120 BPM gives 60000 / 120 = 500 ms.
    if (c.sync && c.tempo > 20.0)
    {
        t1 = lfoDivisionBeats (c.division1) * 60000.0 / c.tempo * multiplier;
        t2 = lfoDivisionBeats (c.division2) * 60000.0 / c.tempo * multiplier;
    }
    time1.target = std::clamp (t1, 0.0, 999.0);
    time2.target = std::clamp (t2, 0.0, 499.0);

    // The amount adds up to 95 points before the cap. For example, 50 % with an amount of 0.2
    // gives 69 %, or 0.69, and the result never exceeds 0.95.
    const auto feedback = [&c] (float percent) { return std::clamp (std::min (percent + 95.0 * c.feedbackAmount, 100.0) / 100.0, 0.0, 0.95); };
    feedback1.target = feedback (c.feedback1);
    feedback2.target = feedback (c.feedback2);
    mix.target = std::max (0.0, std::min (c.mix + 100.0 * c.mixAmount, 100.0) / 100.0);

    pingPong = c.pingPong && mode == 2;
    // Tone 0 to 100 maps to 1500 to 12000 Hz, three octaves.
    tone = 1500.0 * std::exp2 (3.0 * std::clamp ((double) c.tone, 0.0, 100.0) / 100.0);
    if (std::abs (tone - coeffTone) > 0.001)
    {
        coeffTone = tone;
        // The feedback path is darker, with its corner at 0.55 times the tone frequency.
        toneCoeff = 1.0 - std::exp (-2.0 * std::numbers::pi * tone / rate);
        feedbackCoeff = 1.0 - std::exp (-2.0 * std::numbers::pi * 0.55 * tone / rate);
    }
}

float Delay::clip (float v) noexcept
{
    const float a = std::abs (v);
    if (a <= 0.8f)
        return v;
    // Above 0.8 the level bends smoothly toward 1.0. For example, 1.0 becomes 0.8 + 0.2 * tanh(1),
    // about 0.952.
    return std::copysign (0.8f + 0.2f * std::tanh ((a - 0.8f) / 0.2f), v);
}

float Delay::read (const std::vector<float>& line, double position) const noexcept
{
    const double whole = std::floor (position);
    const auto f = (float) (position - whole);
    // % keeps the sign of a negative position, so adding the length brings the index into range.
    int i = (int) whole % length;
    i += i < 0 ? length : 0;
    const auto at = [&] (int k) { return line[(size_t) ((i + k + length) % length)]; };
    return lagrange4 (at (-1), at (0), at (1), at (2), f);
}

Delay::Output Delay::process (float left, float right, float crossFeed) noexcept
{
    if (! active)
        return {};

    Smoothed* all[] = { &time1, &time2, &feedback1, &feedback2, &mix };
    for (auto* s : all)
        s->value = startAtTargets ? s->target : s->value + (s->target - s->value) * smoothing;
    startAtTargets = false;

    wobblePhase += 2.0 * std::numbers::pi * 0.11 / rate;
    if (wobblePhase >= 2.0 * std::numbers::pi)
        wobblePhase -= 2.0 * std::numbers::pi;
    // The 0.11 Hz wobble swings by 2.2 samples at 48 kHz, and is scaled so it spans the same time
    // at any rate.
    const double wobble = std::sin (wobblePhase) * 2.2 * rate / 48000.0;

    // The delay is kept between 1 sample and the line length minus 2, so the read stays behind the
    // write head.
    const auto delaySamples = [this] (double ms) { return std::clamp (ms * rate / 1000.0, 1.0, (double) length - 2.0); };
    const float read1 = read (line1, writeIndex - delaySamples (time1.value) + wobble);
    const float read2 = read (line2, writeIndex - delaySamples (time2.value) + wobble);

    toneState1 += (read1 - toneState1) * (float) toneCoeff;
    toneState2 += (read2 - toneState2) * (float) toneCoeff;
    // The lines store signals at one eighth of their level, and the factor of 8 restores it. Input
    // therefore reaches the 0.8 clip knee only at about 6.4.
    const float out1 = toneState1 * 8.0f, out2 = toneState2 * 8.0f;

    const bool mono = mode == 1;
    const Output out { out1 * 0.78f, (mono ? out1 : out2) * 0.78f };

    // Ping-pong swaps the feedback sources, so each echo crosses to the other line.
    feedbackState1 += ((pingPong ? out2 : out1) - feedbackState1) * (float) feedbackCoeff;
    feedbackState2 += ((pingPong ? out1 : out2) - feedbackState2) * (float) feedbackCoeff;

    const float monoIn = 0.5f * (left + right);
    const float input2 = mono ? monoIn : right;
    const float fb2 = mono ? 0.0f : (float) feedback2.value;
    line1[(size_t) writeIndex] = clip ((feedbackState1 * (float) feedback1.value + monoIn + crossFeed) * 0.125f);
    line2[(size_t) writeIndex] = clip ((feedbackState2 * fb2 + input2 + crossFeed) * 0.125f);
    if (++writeIndex >= length)
        writeIndex = 0;

    return out;
}

} // namespace tavi
