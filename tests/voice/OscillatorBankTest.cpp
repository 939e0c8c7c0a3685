/*
 * Tests for the oscillator bank's pitch, frequency modulation, sync, sub, H1 and noise sources,
 * levels, pulse shape, key zones, pan law and numeric stability. Each test fills a Patch with
 * VoiceParams and a SourceModulation, pushes them into a bank once through setControl, then pulls
 * stereo samples one at a time from process. The result is measured with the SignalAnalysis
 * helpers: zero-crossing frequency, spectrum amplitudes, inharmonic energy and RMS. Tests that
 * need tolerances or a bank already in use keep their own OscillatorBank, calling prepare and then
 * setTolerances before rendering into it.
 */
#include "dsp/VoiceMath.h"
#include "params/VoiceParams.h"
#include "voice/Decimator.h"
#include "voice/ModMatrix.h"
#include "voice/OscillatorBank.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tavi;
using namespace tavi::test;

namespace
{

// Every analysis call assumes this rate, so the oversampling test decimates back to it before
// measuring.
constexpr float kRate = 48000.0f;
// This is sqrt(0.5): the squares of the two sides sum to one, so a unit sine, whose RMS is also
// sqrt(0.5), measures 0.5 on each side.
constexpr float kCentre = 0.70710678f; // each side's gain for a centred source

// Both buffers have the same length, and sample i of each comes from the same process call.
struct Stereo
{
    std::vector<float> left, right;
};

// The defaults put the voice at note 69 on a 440 Hz base, centred, at the analysis rate.
struct Patch
{
    VoiceParams params; // every source off
    SourceModulation mod;
    float baseHz = 440.0f;
    int note = 69;
    float voicePan = 0.0f;
    float rate = kRate;

    // Only the on flag and wave are set; every other field keeps its VoiceParams default.
    // Returning the reference lets callers chain further settings. A source switched off here can
    // still feed another oscillator's FM or sync, which several tests rely on.
    OscParams& osc (int i, Wave wave, bool on = true)
    {
        auto& o = params.osc[i];
        o.on = on;
        o.wave = static_cast<int32_t> (wave);
        return o;
    }

    // Control is applied once before the loop, so every setting holds for all n samples. Phases,
    // tolerances and last outputs already in the bank carry into the render, which the restart
    // test depends on.
    Stereo render (int n, OscillatorBank& bank) const
    {
        bank.setControl (params, note, baseHz, voicePan, mod);
        Stereo out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (size_t i = 0; i < (size_t) n; ++i)
            bank.process (out.left[i], out.right[i]);
        return out;
    }

    // A fresh bank has no tolerances set, so the analogue spread contributes nothing.
    Stereo render (int n) const
    {
        OscillatorBank bank;
        bank.prepare (rate);
        return render (n, bank);
    }
};

// Positive when measured is sharp, for example 880 against 440 gives +1200.
double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }

// Drops the first skip samples after the note starts and analyses exactly 65536 after them, so
// callers must render at least skip + 65536 samples; 70000 and 65536 + 4096 both qualify.
Spectrum spectrumOf (const std::vector<float>& x, size_t skip = 4096)
{
    return Spectrum ({ x.begin() + (long) skip, x.begin() + (long) skip + 65536 }, kRate);
}

} // namespace

// Each case's multiple is the frequency ratio over the 220 Hz base that the pitch controls should
// produce.
TEST (OscillatorBank, PitchFollowsOctaveDetuneRatioMatrixAndTolerance)
{
    struct Case
    {
        int32_t octave;
        float detune, ratio, pitchMod, tolerance, analogue;
        double multiple;
        const char* name;
    };
    // Octave steps double the pitch, a pitch amount of 0.5 is one octave, and the tolerance counts
    // in cents scaled by analogue. The last case traces as octave 1 (x2), ratio 2 (x2), detune -30
    // cents plus 4 x 0.5 = 2 cents of tolerance, and 0.125 x 2 = 0.25 octave from the matrix.
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0, "16' plays the base pitch" },
        { -1, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5, "32'" },
        { 2, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 4.0, "4'" },
        { 0, 50.0f, 1.0f, 0.0f, 0.0f, 0.0f, std::pow (2.0, 50.0 / 1200.0), "detune +50 cents" },
        { 0, 0.0f, 3.5f, 0.0f, 0.0f, 0.0f, 3.5, "ratio 3.5" },
        { 0, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 2.0, "pitch osc +0.5 is an octave" },
        { 0, 0.0f, 1.0f, -0.25f, 0.0f, 0.0f, std::sqrt (0.5), "pitch osc -0.25" },
        { 0, 0.0f, 1.0f, 0.0f, -5.0f, 1.0f, std::pow (2.0, -5.0 / 1200.0), "tolerance at full analogue" },
        { 0, 0.0f, 1.0f, 0.0f, -5.0f, 0.0f, 1.0, "tolerance without analogue" },
        { 1, -30.0f, 2.0f, 0.125f, 4.0f, 0.5f, 4.0 * std::pow (2.0, (-30.0 + 2.0) / 1200.0 + 0.25), "all together" },
    };

    int i = 0;
    for (const auto& c : cases)
    {
        // Ten cases over four lanes use lanes 0 to 3, 0 to 3, 0 and 1, so every oscillator index
        // is tried at least twice.
        const int lane = i++ % 4; // every lane of the four-wide control path
        Patch s;
        s.baseHz = 220.0f;
        auto& o = s.osc (lane, Wave::sine);
        o.octave = c.octave;
        o.detune = c.detune;
        o.ratio = c.ratio;
        s.mod.pitch[lane] = c.pitchMod;
        s.params.analogue = c.analogue;

        // Only the lane under test gets a detune tolerance, and no lane gets a shape tolerance.
        float detuneTol[4] {}, shapeTol[4] {};
        detuneTol[lane] = c.tolerance;
        OscillatorBank bank;
        bank.prepare (kRate);
        bank.setTolerances (detuneTol, shapeTol);

        // One second at 48 kHz gives the zero-crossing count enough cycles to resolve 0.1 cent.
        const auto out = s.render (48000, bank);
        EXPECT_NEAR (cents (zeroCrossingFrequency (out.left, kRate), 220.0 * c.multiple), 0.0, 0.1) << c.name;
    }
}

TEST (OscillatorBank, NoteSixtyNineSoundsAt440AtEveryFactor)
{
    // At factor f the bank runs at f x 48 kHz and the Decimator turns each f samples into one, so
    // the pitch must land on 440 Hz after decimation at every factor.
    for (const int factor : { 1, 2, 4 })
    {
        for (const auto wave : { Wave::sine, Wave::saw })
        {
            Patch s;
            s.rate = kRate * (float) factor;
            s.osc (0, wave);
            OscillatorBank bank;
            bank.prepare (s.rate);
            bank.setControl (s.params, 69, 440.0f, 0.0f, s.mod);
            Decimator d;
            d.prepare (factor);

            std::vector<float> out (96000);
            // Four slots cover the largest factor. The right channel is discarded because a
            // centred source gives the same waveform on both sides.
            float in[4], right = 0.0f;
            for (auto& y : out)
            {
                for (int j = 0; j < factor; ++j)
                    bank.process (in[j], right);
                y = d.process (in);
            }

            EXPECT_NEAR (cents (zeroCrossingFrequency (out, kRate, 100), 440.0), 0.0, 0.1)
                << "factor " << factor << ", wave " << (int) wave;
        }
    }
}

TEST (OscillatorBank, PhaseModulationMakesBesselSidebandsAtTheModulatorSpacing)
{
    // Carrier 1000 Hz, modulator 230 Hz (switched off, still heard by the carrier). The
    // index in radians is 2 pi a^2: FM amount 0.5 gives a quarter of the full deviation.
    struct Case
    {
        int carrier, modulator;
        int32_t source;
        float amount, matrixAmount;
        const char* name;
    };
    // The second case sums 0.25 and 0.25 into the same 0.5 as the first, and the last sums 0.9 and
    // -0.2 into 0.7, like the fourth. This shows the matrix amount adds to the patch amount before
    // the index is squared.
    const Case cases[] = { { 1, 0, 0, 0.5f, 0.0f, "osc 2 from its pair at 50 %" },
                           { 1, 0, 1, 0.25f, 0.25f, "osc 2 from \"Osc 1\", half of it from the matrix" },
                           { 0, 1, 0, 1.0f, 0.0f, "osc 1 from its pair at 100 %" },
                           { 3, 2, 0, 0.7f, 0.0f, "osc 4 from its pair" },
                           { 2, 3, 4, 0.9f, -0.2f, "osc 3 from \"Osc 4\"" } };

    for (const auto& c : cases)
    {
        Patch s;
        s.baseHz = 1000.0f;
        auto& carrier = s.osc (c.carrier, Wave::sine);
        carrier.fmSource = c.source;
        carrier.fmAmount = c.amount;
        s.mod.fm[c.carrier] = c.matrixAmount;
        // The modulator is off, so its 230 Hz tone (0.23 x 1000) never reaches the mix and the
        // spectrum holds only the carrier and its sidebands.
        s.osc (c.modulator, Wave::sine, false).ratio = 0.23f;

        const auto spectrum = spectrumOf (s.render (65536 + 4096).left);
        // With amount 0.5 the index is 2 pi x 0.25, about 1.57 radians. Sidebands n = -3..3 at 230
        // Hz spacing must each match the magnitude of Bessel J|n| of it once the centre gain is
        // divided out.
        const double a = c.amount + c.matrixAmount;
        const double beta = 2.0 * std::numbers::pi * a * a;
        for (int n = -3; n <= 3; ++n)
            EXPECT_NEAR (spectrum.amplitude (1000.0 + 230.0 * n) / kCentre, std::abs (std::cyl_bessel_j ((double) std::abs (n), beta)), 0.02)
                << c.name << ", sideband " << n;
    }
}

TEST (OscillatorBank, SubAndNoiseCanModulateWithoutBeingHeard)
{
    Patch s;
    s.baseHz = 1000.0f;
    auto& carrier = s.osc (0, Wave::sine);

    // The sub (a 500 Hz square, switched off) puts sidebands 500 Hz either side.
    carrier.fmSource = 5;
    // At zero amount the 1500 Hz bin must be silent, which shows the switched-off sub adds nothing
    // directly; the sideband at 0.4 then comes only from modulation.
    carrier.fmAmount = 0.0f;
    EXPECT_LT (toDb (spectrumOf (s.render (70000).left).amplitude (1500.0)), -100.0);
    carrier.fmAmount = 0.4f;
    EXPECT_GT (toDb (spectrumOf (s.render (70000).left).amplitude (1500.0)), -20.0);

    // Noise spreads the carrier.
    carrier.fmSource = 6;
    // Noise as an FM source gives no discrete sidebands, so the test measures spread energy around
    // the 1000 Hz carrier's harmonics rather than a single bin.
    carrier.fmAmount = 0.0f;
    EXPECT_LT (spectrumOf (s.render (70000).left).inharmonicDb (1000.0, 20.0, 20000.0), -60.0);
    carrier.fmAmount = 0.4f;
    EXPECT_GT (spectrumOf (s.render (70000).left).inharmonicDb (1000.0, 20.0, 20000.0), -10.0);
}

TEST (OscillatorBank, HardSyncLocksTheSlaveToTheMastersPeriod)
{
    // Master at 200 Hz and switched off; slave saw at 274 Hz. Synced, the slave repeats
    // every master cycle, so its energy sits on the harmonics of 200 Hz.
    for (const auto& [master, slave] : { std::pair { 0, 1 }, std::pair { 2, 3 } })
    {
        Patch s;
        s.baseHz = 200.0f;
        // The bystander oscillators are set to 122 Hz, so if sync followed any oscillator but the
        // paired master, the slave would reset at the wrong times and miss the 200 Hz harmonics.
        for (auto& other : s.params.osc)
            other.ratio = 0.61f; // the bystanders wrap at other times
        // Master ratio 1 gives 200 Hz; the slave's 1.37 gives 274 Hz, which is not a harmonic of
        // 200, so free running leaves most energy inharmonic.
        s.osc (master, Wave::saw, false).ratio = 1.0f;
        auto& o = s.osc (slave, Wave::saw);
        o.ratio = 1.37f;

        EXPECT_GT (spectrumOf (s.render (70000).left).inharmonicDb (200.0, 20.0, 20000.0), -3.0) << "slave " << slave + 1 << " free";
        o.sync = true;
        EXPECT_LT (spectrumOf (s.render (70000).left).inharmonicDb (200.0, 20.0, 20000.0), -25.0) << "slave " << slave + 1 << " synced";
    }
}

TEST (OscillatorBank, SubSitsOneOrTwoOctavesDownAndH1IsItsSine)
{
    struct Case
    {
        bool subOn, square, h1On;
        int32_t octaves;
        double hz, h3, rms; // rms of one side
        const char* name;
    };
    // A unit square has RMS 1 and a third harmonic one third of its fundamental, and a sine has
    // RMS kCentre and no third harmonic; each expected rms is level x wave RMS x kCentre. The last
    // case shows H1 follows the sub's octave setting, 440 / 4 = 110 Hz, even with the sub off.
    const Case cases[] = { { true, true, false, 1, 220.0, 1.0 / 3, 0.5 * kCentre, "square, -1" },
                           { true, true, false, 2, 110.0, 1.0 / 3, 0.5 * kCentre, "square, -2" },
                           { true, false, false, 1, 220.0, 0.0, 0.5 * kCentre * kCentre, "sine, -1" },
                           { false, true, true, 2, 110.0, 0.0, 0.25 * kCentre * kCentre, "H1 alone, sub off" } };

    for (const auto& c : cases)
    {
        Patch s;
        s.params.subOn = c.subOn;
        s.params.subSquare = c.square;
        s.params.subOctaves = c.octaves;
        s.params.subLevel = 0.5f;
        s.params.h1On = c.h1On;
        s.params.h1Level = 0.25f;

        const auto out = s.render (96000);
        const auto spectrum = spectrumOf (out.left);
        EXPECT_NEAR (cents (zeroCrossingFrequency (out.left, kRate), c.hz), 0.0, 0.1) << c.name;
        EXPECT_NEAR (spectrum.amplitude (3.0 * c.hz) / spectrum.amplitude (c.hz), c.h3, 0.01) << c.name;
        EXPECT_NEAR (rms (out.left), c.rms, 0.002) << c.name;
        EXPECT_NEAR (rms (out.right), c.rms, 0.002) << c.name;
    }
}

TEST (OscillatorBank, NoiseIsWhiteZeroMeanAndBounded)
{
    Patch s;
    s.params.noiseOn = true;
    s.params.noiseLevel = 1.0f;
    const auto out = s.render (65536);

    // Samples are divided by the centre gain so the statistics describe the noise source itself.
    double sum = 0.0, lag1 = 0.0, energy = 0.0, peak = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        const double x = out.left[i] / kCentre;
        sum += x;
        energy += x * x;
        peak = std::max (peak, std::abs (x));
        if (i > 0)
            lag1 += x * out.left[i - 1] / kCentre;
    }
    const double n = (double) out.left.size();

    EXPECT_LE (peak, 1.0);
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    // Uniform noise in -1..1 has RMS 1 / sqrt(3), about 0.577.
    EXPECT_NEAR (std::sqrt (energy / n), 1.0 / std::sqrt (3.0), 0.01); // uniform in -1..1
    // Lag-one correlation near zero shows successive samples are not related, which a white
    // spectrum needs.
    EXPECT_NEAR (lag1 / energy, 0.0, 0.02);

    const Spectrum spectrum (out.left, kRate);
    // Both bands are 5000 Hz wide, so white noise puts equal energy in each and their ratio is 0
    // dB.
    EXPECT_NEAR (10.0 * std::log10 (spectrum.energy (500.0, 5500.0) / spectrum.energy (17000.0, 22000.0)), 0.0, 0.5);
}

TEST (OscillatorBank, LevelsAddTheMatrixAndNeverGoNegative)
{
    enum class Source
    {
        osc,
        sub,
        h1,
        noise
    };
    struct Case
    {
        Source source;
        bool on;
        float level, mod, gain;
    };
    // Gain is the patch level plus the matrix amount, floored at zero, and zero whenever the
    // source is off. For example 0.5 - 1 and 0.3 - 0.5 both give 0, a sub at level 0 with +0.5
    // plays at 0.5, and an off source at 1 + 1 stays silent.
    const Case cases[] = { { Source::osc, true, 0.5f, 0.0f, 0.5f }, { Source::osc, true, 0.5f, 0.25f, 0.75f }, { Source::osc, true, 0.5f, -1.0f, 0.0f }, { Source::osc, false, 1.0f, 1.0f, 0.0f }, { Source::sub, true, 0.0f, 0.5f, 0.5f }, { Source::sub, true, 0.3f, -0.5f, 0.0f }, { Source::sub, false, 1.0f, 0.0f, 0.0f }, { Source::h1, true, 0.5f, 0.5f, 1.0f }, { Source::h1, false, 1.0f, 1.0f, 0.0f }, { Source::noise, true, 0.5f, -0.25f, 0.25f }, { Source::noise, false, 1.0f, 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        Patch s;
        // With a sine sub, the oscillator, sub and H1 cases all share the sine RMS in waveRms.
        s.params.subSquare = false;
        double waveRms = std::sqrt (0.5);
        switch (c.source)
        {
            case Source::osc:
                s.osc (2, Wave::sine, c.on).level = c.level;
                s.mod.level[2] = c.mod;
                break;
            case Source::sub:
                s.params.subOn = c.on;
                s.params.subLevel = c.level;
                s.mod.subLevel = c.mod;
                break;
            case Source::h1:
                s.params.h1On = c.on;
                s.params.h1Level = c.level;
                s.mod.h1Level = c.mod;
                break;
            case Source::noise:
                s.params.noiseOn = c.on;
                s.params.noiseLevel = c.level;
                s.mod.noiseLevel = c.mod;
                waveRms = 1.0 / std::sqrt (3.0);
                break;
        }

        // Dividing by centre gain and the waveform's own RMS leaves the effective level the bank
        // applied.
        EXPECT_NEAR (rms (s.render (48000).left) / (kCentre * waveRms), c.gain, 0.01)
            << "source " << (int) c.source << ", level " << c.level << ", matrix " << c.mod;
    }
}

TEST (OscillatorBank, ShapeAddsTheMatrixTheLfoAndTheTolerance)
{
    struct Case
    {
        float shape, shapeAll, lfoShape, tolerance, analogue, expected;
    };
    // The expected shape is clamped to 0..1, with shapeAll counting at half weight. The first case
    // gives 0.5 + 0.4 / 2 = 0.7, the fifth gives 0.8 + 0.5 + 0.5 = 1.8 and clamps to 1, and the
    // tolerance counts only when analogue is up.
    const Case cases[] = { { 0.5f, 0.4f, 0.0f, 0.0f, 0.0f, 0.7f }, { 0.5f, 0.0f, -0.3f, 0.0f, 0.0f, 0.2f }, { 0.5f, 0.0f, 0.0f, 0.03f, 1.0f, 0.53f }, { 0.5f, 0.0f, 0.0f, 0.03f, 0.0f, 0.5f }, { 0.8f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f }, { 0.1f, -1.0f, 0.0f, -0.03f, 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        Patch s;
        s.baseHz = 431.0f;
        s.osc (1, Wave::square).shape = c.shape;
        s.mod.shapeAll = c.shapeAll;
        s.mod.lfoShape = c.lfoShape;
        s.params.analogue = c.analogue;

        // Only oscillator 2, the square under test, gets a shape tolerance.
        const float detuneTol[4] {}, shapeTol[4] { 0.0f, c.tolerance, 0.0f, 0.0f };
        OscillatorBank bank;
        bank.prepare (kRate);
        bank.setTolerances (detuneTol, shapeTol);

        double sum = 0.0;
        for (const float x : s.render (48000, bank).left)
            sum += x / kCentre;
        // A plus-or-minus one pulse high for fraction w has mean w - (1 - w).
        const double width = (sum / 48000.0 + 1.0) / 2.0; // the pulse's mean is 2w - 1
        // Shape maps linearly onto widths 5 % to 95 %: shape 0.5 gives width 0.5, shape 1 gives
        // 0.95.
        EXPECT_NEAR (width, 0.9 * c.expected + 0.05, 3.0e-3) << "shape " << c.shape << " + " << c.shapeAll << " / " << c.lfoShape << " / " << c.tolerance;
    }
}

TEST (KeyZone, GainRisesAndFallsOverTheFadesOnAnEqualPowerCurve)
{
    struct Case
    {
        int note, lo, hi, fadeIn, fadeOut;
        float gain;
    };
    // Gain squared rises linearly across each fade, so halfway through a 12-note fade gives
    // sqrt(0.5). Note 64 is 4 notes into a 100-note fade-in, 0.04 of the way, giving 0.2, so the
    // fade is not clipped to the zone. Reversed bounds act as the same zone, and two half-way
    // fades multiply to 0.5.
    const Case cases[] = {
        { 59, 60, 72, 0, 0, 0.0f },
        { 60, 60, 72, 0, 0, 1.0f },
        { 72, 60, 72, 0, 0, 1.0f },
        { 73, 60, 72, 0, 0, 0.0f },
        { 66, 72, 60, 0, 0, 1.0f },
        { 59, 72, 60, 0, 0, 0.0f },
        { 66, 60, 72, 12, 0, 0.70711f },
        { 60, 60, 72, 12, 0, 0.0f },
        { 72, 60, 72, 12, 0, 1.0f },
        { 69, 60, 72, 0, 6, 0.70711f },
        { 72, 60, 72, 0, 6, 0.0f },
        { 66, 60, 72, 12, 12, 0.5f },
        { 64, 60, 72, 100, 0, 0.2f },
        { 50, 0, 127, 0, 0, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (keyZoneGain (c.note, c.lo, c.hi, c.fadeIn, c.fadeOut), c.gain, 1.0e-5f)
            << "note " << c.note << " in " << c.lo << ".." << c.hi << " fades " << c.fadeIn << "/" << c.fadeOut;
}

TEST (KeyZone, ANoteOutsideOneOscillatorsZoneSilencesOnlyThatOscillator)
{
    // Note 59 lies one below oscillator 1's zone, which starts at 60.
    Patch s;
    s.note = 59;
    s.osc (0, Wave::saw).keyLow = 60;
    s.osc (1, Wave::sine);
    const auto both = s.render (4800);

    s.params.osc[0].on = false;
    const auto secondOnly = s.render (4800);

    EXPECT_GT (rms (secondOnly.left), 0.4);
    // Exact equality shows the out-of-zone oscillator adds nothing at all, not just little, and
    // leaves oscillator 2 untouched.
    for (size_t i = 0; i < both.left.size(); ++i)
        ASSERT_EQ (both.left[i], secondOnly.left[i]);
}

TEST (PanLaw, SourcePanMovesWithTheVoicePanAndStaysInRange)
{
    struct Case
    {
        float source, voice, result;
    };
    // The results follow voice + source x (1 - |voice|): the source spreads over the room the
    // voice pan leaves. For example -0.5 with voice 0.2 gives 0.2 - 0.5 x 0.8 = -0.2, and any
    // source with voice -1 stays at -1.
    const Case cases[] = { { 0.3f, 0.0f, 0.3f }, { 0.0f, 0.5f, 0.5f }, { 0.0f, -0.5f, -0.5f }, { 1.0f, 0.7f, 1.0f }, { -1.0f, -0.3f, -1.0f }, { 0.5f, 0.5f, 0.75f }, { 0.5f, -1.0f, -1.0f }, { -0.5f, 0.2f, -0.2f } };
    for (const auto& c : cases)
        EXPECT_NEAR (combinePan (c.source, c.voice), c.result, 1.0e-6f) << c.source << " with voice " << c.voice;

    // A 17 x 17 grid in steps of 0.125 checks the combined position stays in range and the two
    // gains keep unit power everywhere.
    for (float source = -1.0f; source <= 1.0f; source += 0.125f)
    {
        for (float voice = -1.0f; voice <= 1.0f; voice += 0.125f)
        {
            const float p = combinePan (source, voice);
            ASSERT_GE (p, -1.0f);
            ASSERT_LE (p, 1.0f);
            ASSERT_NEAR (panGainLeft (p) * panGainLeft (p) + panGainRight (p) * panGainRight (p), 1.0f, 1.0e-6f);
        }
    }
}

TEST (PanLaw, EverySourceKeepsItsPowerWhereverItIsPanned)
{
    // R^2 - L^2 over R^2 + L^2 is the pan position itself under an equal-power law.
    struct Case
    {
        float own, matrix, voice, position;
    };
    // Patch and matrix pans add before combining with the voice pan, so 0.8 + 0.8 clamps to 1. The
    // last case gives -0.5 + 0.5 x 0.5 = -0.25.
    const Case cases[] = { { 0.0f, 0.0f, 0.0f, 0.0f }, { -1.0f, 0.0f, 0.0f, -1.0f }, { 0.4f, 0.0f, 0.0f, 0.4f }, { 0.4f, 0.2f, 0.0f, 0.6f }, { 0.8f, 0.8f, 0.0f, 1.0f }, { 0.0f, 0.0f, 0.6f, 0.6f }, { 0.5f, 0.0f, -0.5f, -0.25f } };

    for (int source = 0; source < 3; ++source) // an oscillator, the sub, the noise
    {
        for (const auto& c : cases)
        {
            Patch s;
            s.voicePan = c.voice;
            if (source == 0)
            {
                s.osc (3, Wave::sine).pan = c.own;
                s.mod.pan[3] = c.matrix;
            }
            else if (source == 1)
            {
                s.params.subOn = true;
                s.params.subLevel = 1.0f;
                s.params.subPan = c.own;
                s.mod.subPan = c.matrix;
            }
            else
            {
                s.params.noiseOn = true;
                s.params.noiseLevel = 1.0f;
                s.params.noisePan = c.own;
                s.mod.noisePan = c.matrix;
            }

            const auto out = s.render (24000);
            const double l = rms (out.left), r = rms (out.right);
            const double power = l * l + r * r;
            EXPECT_NEAR ((r * r - l * l) / power, c.position, 1.0e-4) << "source " << source << ", pan " << c.own << " + " << c.matrix << " with voice " << c.voice;

            // The same source rendered centred must carry the same total power as the panned
            // render, within 0.1 %.
            s.voicePan = 0.0f;
            s.mod = {};
            s.params.osc[3].pan = s.params.subPan = s.params.noisePan = 0.0f;
            const auto centred = s.render (24000);
            EXPECT_NEAR (power, std::pow (rms (centred.left), 2) + std::pow (rms (centred.right), 2), 1.0e-3 * power) << "source " << source;
        }
    }
}

TEST (OscillatorBank, StartNoteRestartsThePhasesOnlyWhenAsked)
{
    Patch s;
    for (int i = 0; i < 4; ++i)
        s.osc (i, Wave::tri).fmSource = 1;
    s.params.osc[0].fmAmount = 0.3f;
    OscillatorBank bank;
    bank.prepare (kRate);
    s.render (777, bank);

    // Without restart the phases keep running, yet the stored outputs must clear, so feedback
    // starts from zero either way.
    bank.startNote (false);
    EXPECT_NE (bank.oscillator (2).getPhase(), 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (bank.lastOutput (i), 0.0f) << "oscillator " << i + 1 << " output cleared either way";

    bank.startNote (true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (bank.oscillator (i).getPhase(), 0.0f);

    // A restarted voice sounds exactly like a new one.
    const auto restarted = s.render (500, bank);
    const auto fresh = s.render (500);
    for (size_t i = 0; i < fresh.left.size(); ++i)
        ASSERT_EQ (restarted.left[i], fresh.left[i]) << "sample " << i;
}

TEST (OscillatorBank, TakesItsAmountsFromTheMatrixDestinations)
{
    VoiceParams p;
    // Each route sits in its own slot, driven by velocity at 1.0, so every destination receives
    // exactly its listed amount; the offsets pick lanes, as pitchOsc1 + 2 lands in pitch[2].
    const std::pair<int32_t, float> routes[] = { { modDst::pitchOsc1 + 2, 0.1f }, { modDst::shapeAll, 0.2f }, { modDst::oscLevel1 + 3, 0.3f }, { modDst::subLevel, 0.4f }, { modDst::h1Level, 0.5f }, { modDst::noiseLevel, 0.6f }, { modDst::panOsc1, 0.7f }, { modDst::panSub, 0.8f }, { modDst::panNoise, 0.9f }, { modDst::fmOsc1 + 1, -0.1f }, { modDst::pitchAll, 1.0f } };
    for (size_t i = 0; i < std::size (routes); ++i)
        p.mod[i] = { modSrc::velocity, routes[i].first, routes[i].second };

    ModSourceValues sources {};
    sources[modSrc::velocity] = 1.0f;
    ModMatrix matrix;
    matrix.process (p.mod, sources);

    // The second argument passes straight through as the LFO shape amount.
    const auto m = SourceModulation::fromMatrix (matrix, 0.25f);
    EXPECT_FLOAT_EQ (m.pitch[2], 0.1f);
    EXPECT_FLOAT_EQ (m.pitch[0], 0.0f); // "Pitch all" belongs to the voice's base pitch
    EXPECT_FLOAT_EQ (m.shapeAll, 0.2f);
    EXPECT_FLOAT_EQ (m.level[3], 0.3f);
    EXPECT_FLOAT_EQ (m.subLevel, 0.4f);
    EXPECT_FLOAT_EQ (m.h1Level, 0.5f);
    EXPECT_FLOAT_EQ (m.noiseLevel, 0.6f);
    EXPECT_FLOAT_EQ (m.pan[0], 0.7f);
    EXPECT_FLOAT_EQ (m.subPan, 0.8f);
    EXPECT_FLOAT_EQ (m.noisePan, 0.9f);
    EXPECT_FLOAT_EQ (m.fm[1], -0.1f);
    EXPECT_FLOAT_EQ (m.lfoShape, 0.25f);
}

TEST (OscillatorBank, ATriangleModulatingItselfDoesNotRunAway)
{
    // Feedback skews the integrated square's duty; the integrator must not collect the DC.
    for (const float hz : { 110.0f, 1760.0f, 7040.0f })
    {
        Patch s;
        s.baseHz = hz;
        auto& o = s.osc (1, Wave::tri);
        o.fmSource = 2; // itself
        // This oscillator's FM source is source 2, its own output.
        o.fmAmount = 0.6f;
        const auto out = s.render (48000);
        for (const float x : out.left)
            ASSERT_LE (std::abs (x / kCentre), 2.1f) << hz << " Hz";
    }
}

TEST (OscillatorBank, EverySourceAtFullModulationStaysFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bases run from zero through a value far above the sample rate to NaN, and the amounts
    // far outside the normal range to NaN; each one also drives the voice pan and every matrix
    // destination.
    const float bases[] = { 0.0f, 8.0f, 440.0f, 12543.0f, 1.0e7f, nan };
    const float amounts[] = { -50.0f, 50.0f, nan };

    // There are 8 waves, 6 bases and 3 amounts, so 144 banks, each with every oscillator synced at
    // full FM.
    for (int w = 0; w < 8; ++w)
    {
        for (const float base : bases)
        {
            for (const float amount : amounts)
            {
                Patch s;
                s.baseHz = base;
                s.voicePan = amount;
                s.params.analogue = 1.0f;
                s.params.subOn = s.params.h1On = s.params.noiseOn = true;
                s.params.subLevel = s.params.h1Level = s.params.noiseLevel = 1.0f;
                for (int i = 0; i < 4; ++i)
                {
                    auto& o = s.osc (i, toWave ((w + i) % 8));
                    o.octave = 2;
                    o.ratio = 16.0f;
                    // Over i and w this covers every source number from 0 to 6.
                    o.fmSource = (int32_t) (i + w) % 7; // pairs, feedback, sub and noise
                    o.fmAmount = 1.0f;
                    o.sync = true;
                    s.mod.pitch[i] = s.mod.level[i] = s.mod.pan[i] = s.mod.fm[i] = amount;
                }
                s.mod.shapeAll = s.mod.lfoShape = s.mod.subLevel = s.mod.h1Level = s.mod.noiseLevel = amount;
                s.mod.subPan = s.mod.noisePan = amount;

                OscillatorBank bank;
                bank.prepare (kRate);
                bank.setControl (s.params, s.note, s.baseHz, s.voicePan, s.mod);
                for (int i = 0; i < 4000; ++i)
                {
                    float l, r;
                    bank.process (l, r);
                    ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "wave " << w << ", base " << base << ", amount " << amount;
                    // Each source's stored output must also stay within 2.5 on every sample, not
                    // only the mixed result.
                    for (int source = 0; source < OscillatorBank::numSources; ++source)
                        ASSERT_LE (std::abs (bank.lastOutput (source)), 2.5f) << "source " << source << ", wave " << w << ", base " << base << ", amount " << amount;
                }
            }
        }
    }
}
