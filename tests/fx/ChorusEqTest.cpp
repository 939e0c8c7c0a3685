/*
 * Checks the chorus and the EQ at 48 kHz by feeding test signals and reading the output. Sines of
 * 0.5 amplitude go in, and the peak of the settled second half comes back out. The EQ is first
 * brought to rest by repeated update calls, so every reading sees the target settings rather than
 * a glide. Chorus cases read the last output sample of a steady input, or the position of a
 * delayed click.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fx/Chorus.h"
#include "fx/Eq.h"
#include "voice/SignalAnalysis.h"

using namespace tavi;

namespace
{
constexpr double kRate = 48000.0;

// The phase starts at zero. The default amplitude of 0.5 is the divisor eqGainDb uses to turn a
// peak into a gain.
std::vector<float> sine (double hz, int n, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * i / kRate);
    return x;
}

// Starts at `from` and returns 0 when `from` is at or past the end.
double peakAfter (const std::vector<float>& x, size_t from)
{
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

// Gain in dB of the settled EQ at one frequency (channel 0).
double eqGainDb (Eq& eq, double hz)
{
    // 24000 samples is half a second. Only the last 12000 are measured, so the filter's start-up
    // transient is excluded. The peak divided by the 0.5 input amplitude is the linear gain at
    // that frequency.
    auto x = sine (hz, 24000);
    for (auto& v : x)
        v = eq.processSample (0, v);
    return test::toDb (peakAfter (x, 12000) / 0.5);
}

Eq settledEq (const EqControls& controls)
{
    Eq eq;
    eq.prepare (kRate);
    // The glide test below expects one update to cover a fifth of the way to the target, so 200
    // updates leave nothing measurable of the glide.
    for (int block = 0; block < 200; ++block)
        eq.update (controls);
    return eq;
}
} // namespace

TEST (Chorus, OffLeavesTheSignalAloneAndEveryModeMixesDryAndWetAtPointSeven)
{
    // Each of the four modes, off included, gets 0.2 s of constant 1.0 on both sides. By the last
    // sample any start-up has passed.
    for (int mode = 0; mode <= 3; ++mode)
    {
        Chorus chorus;
        chorus.prepare (kRate);
        std::vector<float> left (9600, 1.0f), right (9600, 1.0f);
        chorus.process (left.data(), right.data(), 9600, mode);
        const float expected = mode == Chorus::off ? 1.0f : 1.4f; // a steady input comes out 3 dB up
        EXPECT_NEAR (left.back(), expected, 1e-3f) << mode;
        EXPECT_NEAR (right.back(), expected, 1e-3f) << mode;
    }
}

TEST (Chorus, TheSidesSwingOppositeWaysAroundTheCentreAndModeThreeAddsBothDepths)
{
    // Clicks every 50 ms: each wet click shows where the delay sat at that moment.
    struct Case
    {
        int mode;
        double swingMs; // from the shortest to the longest delay seen
    };
    // Mode 1 swings 5.6 ms, mode 2 swings 3.0 ms, and mode 3 swings 8.2 ms, each within 0.35 ms.
    for (const auto& c : { Case { 1, 5.6 }, Case { 2, 3.0 }, Case { 3, 8.2 } })
    {
        Chorus chorus;
        chorus.prepare (kRate);
        // Four seconds of audio, with a click every 2400 samples (50 ms).
        const int n = 4 * 48000, every = 2400;
        std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
        for (int i = 0; i < n; i += every)
            left[(size_t) i] = right[(size_t) i] = 1.0f;
        chorus.process (left.data(), right.data(), n, c.mode);

        double shortest = 1e9, longest = 0.0, worstMirror = 0.0;
        for (int click = 0; click + every <= n; click += every)
        {
            // Searches 50 to 599 samples after the click, about 1.04 to 12.5 ms. Starting at 50
            // skips the dry click at offset 0, and the window stays inside the 2400-sample gap.
            // The offset of the largest sample divided by 48 gives the delay in ms.
            const auto delayOf = [&] (const std::vector<float>& x) {
                int best = click + 50;
                for (int i = click + 50; i < click + 600; ++i)
                    best = x[(size_t) i] > x[(size_t) best] ? i : best;
                return (best - click) / 48.0;
            };
            const double l = delayOf (left), r = delayOf (right);
            shortest = std::min (shortest, l);
            longest = std::max (longest, l);
            // Delays that mirror each other average to the centre. For example, left 4.0 ms and
            // right 9.0 ms average to 6.5 ms, an error of zero.
            worstMirror = std::max (worstMirror, std::abs ((l + r) / 2.0 - 6.5)); // opposite around 6.5 ms
        }
        EXPECT_NEAR (longest - shortest, c.swingMs, 0.35) << c.mode;
        EXPECT_LT (worstMirror, 0.06) << c.mode;
    }
}

TEST (Eq, AtZeroGainsOnlyTheAirShelfLiftsTheTop)
{
    EqControls c;
    c.on = true;
    auto eq = settledEq (c);
    EXPECT_NEAR (eqGainDb (eq, 1000.0), 0.0, 0.2);
    EXPECT_NEAR (eqGainDb (eq, 20000.0), 1.0, 0.25);
    // At zero band gains, no output compensation is applied.
    EXPECT_DOUBLE_EQ (eq.getOutputGain(), 1.0);
}

TEST (Eq, BandsBoostAndCutWhereTheySitAndBoostLowersTheOutput)
{
    struct Case
    {
        float lowGain, midGain, highGain;
        double probeHz, expectedDb, outputDb;
    };
    // The output gain drops only for boosts: 4.95 dB for +15 and 3.96 dB for +12, both 0.33 of the
    // boost. Cuts leave it at 0 dB. The high cut expects -11 dB because the air shelf's +1 dB sits
    // on top.
    const Case cases[] = {
        { 15.0f, 0.0f, 0.0f, 40.0, 15.0 - 4.95, -4.95 },
        { -15.0f, 0.0f, 0.0f, 40.0, -15.0, 0.0 },
        { 0.0f, 12.0f, 0.0f, 4000.0, 12.0 - 3.96, -3.96 },
        { 0.0f, 0.0f, -12.0f, 16000.0, -12.0 + 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        EqControls controls;
        controls.on = true;
        controls.lowGain = c.lowGain;
        controls.midGain = c.midGain;
        controls.highGain = c.highGain;
        auto eq = settledEq (controls);
        EXPECT_NEAR (test::toDb (eq.getOutputGain()), c.outputDb, 0.01);
        EXPECT_NEAR (eqGainDb (eq, c.probeHz), c.expectedDb, 1.5) << c.probeHz;
    }
}

TEST (Eq, TheRumbleFilterStartsAtTwentyHertzAndStopsAtThreeHundred)
{
    // Settings of 0 and 19 both sit at 10 Hz, 80 stays at 80, and 500 is held at 300. A 20 Hz tone
    // therefore passes within 0.3 dB at the 10 Hz floor, but loses over 12 dB once the filter
    // reaches 80.
    const std::pair<float, float> cases[] = { { 0.0f, 10.0f }, { 19.0f, 10.0f }, { 80.0f, 80.0f }, { 500.0f, 300.0f } };
    for (const auto& [setting, expected] : cases)
    {
        EqControls c;
        c.on = true;
        c.highPass = setting;
        auto eq = settledEq (c);
        EXPECT_NEAR (eq.getSmoothedHighPass(), expected, 0.01f) << setting;
        if (setting >= 80.0f)
        {
            EXPECT_LT (eqGainDb (eq, 20.0), -12.0) << setting;
        }
        else
        {
            EXPECT_NEAR (eqGainDb (eq, 20.0), 0.0, 0.3) << setting;
        }
    }
}

TEST (Eq, AJumpInFrequencyGlidesOverSeveralBlocks)
{
    EqControls c;
    c.on = true;
    c.highPass = 200.0f;
    Eq eq;
    eq.prepare (kRate);
    eq.update (c);
    // From the 10 Hz resting point, one update covers a fifth of the way: 10 + 0.2 × 190 = 48 Hz.
    // After six updates it is still more than 10 Hz short of 200.
    EXPECT_NEAR (eq.getSmoothedHighPass(), 10.0f + 0.2f * 190.0f, 0.01f);
    for (int i = 0; i < 5; ++i)
        eq.update (c);
    EXPECT_LT (eq.getSmoothedHighPass(), 200.0f - 10.0f);
}

TEST (Eq, DriveAddsOddHarmonicsAndOffFadesToTheDrySignal)
{
    const auto thirdHarmonicDb = [] (float drive) {
        EqControls c;
        c.on = true;
        c.drive = drive;
        auto eq = settledEq (c);
        // The first 4800 samples (0.1 s) are dropped before the spectrum is taken. The third
        // harmonic at 1500 Hz is compared with the 500 Hz fundamental.
        auto x = sine (500.0, 32768 + 4800, 0.9f);
        for (auto& v : x)
            v = eq.processSample (0, v);
        const test::Spectrum s ({ x.begin() + 4800, x.end() }, kRate);
        return test::toDb (s.amplitude (1500.0) / s.amplitude (500.0));
    };
    EXPECT_LT (thirdHarmonicDb (0.0f), -80.0);
    EXPECT_GT (thirdHarmonicDb (12.0f), -50.0);

    // `on` is left at its default here. After one second of silence, the 15 dB low boost must have
    // faded out completely, so the output equals the input exactly.
    EqControls off;
    off.lowGain = 15.0f;
    auto eq = settledEq (off);
    for (int i = 0; i < 48000; ++i)
        eq.processSample (0, 0.0f);
    EXPECT_EQ (eq.processSample (0, 0.3f), 0.3f);
}
