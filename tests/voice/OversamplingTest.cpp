#include "voice/Decimator.h"
#include "voice/HalfBand.h"
#include "voice/Oscillator.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using namespace tavi;
using namespace tavi::test;

namespace
{

template <int N>
std::vector<double> impulseResponse()
{
    HalfBand<N> filter;
    std::vector<double> ir;
    for (int i = 0; i < N; ++i)
    {
        filter.push (i == 0 ? 1.0f : 0.0f);
        ir.push_back (filter.output());
    }
    return ir;
}

double magnitudeAt (const std::vector<double>& ir, double cyclesPerSample)
{
    std::complex<double> h;
    for (size_t n = 0; n < ir.size(); ++n)
        h += ir[n] * std::polar (1.0, -2.0 * std::numbers::pi * cyclesPerSample * (double) n);
    return std::abs (h);
}

// Worst passband deviation from 0 dB and the strongest stopband gain, in dB.
struct Response
{
    double rippleDb = 0.0, stopbandDb = -300.0;
};

Response measure (const std::vector<double>& ir, double passEdge, double stopEdge)
{
    Response r;
    for (double f = 0.0; f <= 0.5; f += 2.5e-5)
    {
        const double db = toDb (magnitudeAt (ir, f));
        if (f <= passEdge)
            r.rippleDb = std::max (r.rippleDb, std::abs (db));
        if (f >= stopEdge)
            r.stopbandDb = std::max (r.stopbandDb, db);
    }
    return r;
}

// A tone at the oversampled rate through a fresh decimator: the output's amplitude
// (from its RMS once the filters have filled).
double decimatedAmplitude (int factor, double hz, double hostRate)
{
    Decimator d;
    d.prepare (factor);
    const double rate = hostRate * factor;
    double energy = 0.0;
    float in[4];
    for (int i = 0, n = 0; i < 8000; ++i)
    {
        for (int j = 0; j < factor; ++j, ++n)
            in[j] = (float) std::sin (2.0 * std::numbers::pi * hz * n / rate);
        const double y = d.process (in);
        if (i >= 1000)
            energy += y * y;
    }
    return std::sqrt (2.0 * energy / 7000.0);
}

// The oscillator's band-limited saw, rendered at the oversampled rate and decimated to 48 kHz.
std::vector<float> sawAtHostRate (int factor, float hz, int n)
{
    Oscillator osc;
    osc.prepare (48000.0f * (float) factor);
    Decimator d;
    d.prepare (factor);
    std::vector<float> out ((size_t) n);
    float in[4];
    for (auto& y : out)
    {
        for (int j = 0; j < factor; ++j)
            in[j] = osc.process (hz, Wave::saw, 0.5f, 0.0f);
        y = d.process (in);
    }
    return out;
}

} // namespace

TEST (HalfBand, CentreTapIsHalfAndEvenOffsetsAreExactlyZero)
{
    const auto check = [] (const std::vector<double>& ir)
    {
        const int centre = (int) ir.size() / 2;
        EXPECT_EQ (ir[(size_t) centre], 0.5);
        for (int m = 1; m <= centre; ++m)
        {
            EXPECT_EQ (ir[(size_t) (centre + m)], ir[(size_t) (centre - m)]) << "asymmetric at offset " << m;
            if (m % 2 == 0)
                EXPECT_EQ (ir[(size_t) (centre + m)], 0.0) << "offset " << m;
            else
                EXPECT_NE (ir[(size_t) (centre + m)], 0.0) << "offset " << m;
        }
    };

    check (impulseResponse<23>());
    check (impulseResponse<47>());
    EXPECT_NEAR (bessel0 (6.0), 67.23441, 1.0e-4);
    EXPECT_NEAR (bessel0 (8.0), 427.56409, 1.0e-4);
}

TEST (HalfBand, PassbandIsFlatAndStopbandRejects)
{
    // Edges in cycles per sample of the filter's input rate. The 23-tap filter (4x to 2x)
    // must pass 0..20 kHz of a 48 kHz host (0.104) and reject what would fold onto the
    // 2x band (above 0.375); the 47-tap filter (2x to 1x) passes 0..0.2 and rejects from 0.3 up.
    struct Case
    {
        int taps;
        double passEdge, maxRippleDb, stopEdge, maxStopbandDb;
    };
    const Case cases[] = { { 23, 0.104, 0.005, 0.375, -65.0 },
                           { 47, 0.2, 0.02, 0.3, -55.0 },
                           { 47, 0.2, 0.02, 0.35, -85.0 } };

    for (const auto& c : cases)
    {
        const auto ir = c.taps == 23 ? impulseResponse<23>() : impulseResponse<47>();
        const auto r = measure (ir, c.passEdge, c.stopEdge);
        EXPECT_LT (r.rippleDb, c.maxRippleDb) << c.taps << " taps";
        EXPECT_LT (r.stopbandDb, c.maxStopbandDb) << c.taps << " taps from " << c.stopEdge;

        const auto name = "taps" + std::to_string (c.taps) + "_stop" + std::to_string (c.stopEdge);
        RecordProperty (name + "_rippleDb", std::to_string (r.rippleDb));
        RecordProperty (name + "_stopbandDb", std::to_string (r.stopbandDb));
    }
}

TEST (Decimator, FactorOnePassesTheSampleThroughWithoutDelay)
{
    Decimator d;
    d.prepare (1);
    for (const float x : { 0.25f, -1.0f, 3.0f })
        EXPECT_EQ (d.process (&x), x);
}

TEST (Decimator, UnityAtDcAndInThePassband)
{
    for (const int factor : { 2, 4 })
    {
        Decimator d;
        d.prepare (factor);
        const float ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        float y = 0.0f;
        for (int i = 0; i < 100; ++i)
            y = d.process (ones);
        EXPECT_NEAR (y, 1.0f, 5.0e-4f) << "factor " << factor;

        for (const double hz : { 1000.0, 10000.0, 18000.0 })
            EXPECT_NEAR (toDb (decimatedAmplitude (factor, hz, 48000.0)), 0.0, 0.02) << "factor " << factor << ", " << hz << " Hz";
    }
}

TEST (Decimator, RejectsWhatLiesAboveTheHostNyquist)
{
    struct Case
    {
        int factor;
        double hz, maxDb;
    };
    // 48 kHz host: everything from 30 kHz up would fold into the audible band. At factor 4,
    // tones above 76 kHz reach the second stage folded into its passband, so there only
    // the first stage's rejection counts.
    const Case cases[] = { { 2, 30000.0, -80.0 }, { 2, 40000.0, -80.0 }, { 2, 47000.0, -80.0 },
                           { 4, 30000.0, -80.0 }, { 4, 50000.0, -80.0 }, { 4, 70000.0, -80.0 },
                           { 4, 80000.0, -65.0 }, { 4, 90000.0, -65.0 } };

    for (const auto& c : cases)
        EXPECT_LT (toDb (decimatedAmplitude (c.factor, c.hz, 48000.0)), c.maxDb) << "factor " << c.factor << ", " << c.hz << " Hz";
}

TEST (Decimator, PrepareClearsTheHistory)
{
    Decimator d;
    d.prepare (4);
    const float loud[4] = { 1.0f, -1.0f, 1.0f, 1.0f };
    for (int i = 0; i < 10; ++i)
        d.process (loud);

    d.prepare (4);
    const float silence[4] {};
    EXPECT_EQ (d.process (silence), 0.0f);
    EXPECT_EQ (d.getFactor(), 4);
}

TEST (Oversampling, SawAtNote100AliasesLessAtEachHigherFactor)
{
    // Note 100 is 2637 Hz: at 48 kHz only nine harmonics fit below Nyquist.
    const float hz = 440.0f * std::pow (2.0f, 31.0f / 12.0f);
    double previous = 0.0;

    for (const int factor : { 1, 2, 4 })
    {
        const auto out = sawAtHostRate (factor, hz, 65536 + 1024);
        const Spectrum s ({ out.begin() + 1024, out.end() }, 48000.0);
        const double aliasDb = s.inharmonicDb (hz, 20.0, 20000.0);

        RecordProperty ("aliasingDbFactor" + std::to_string (factor), std::to_string (aliasDb));
        EXPECT_LT (aliasDb, previous - 15.0) << "factor " << factor;
        previous = aliasDb;
    }

    EXPECT_LT (previous, -65.0);
}

TEST (HalfBand, PairwiseDecimatorMatchesTheFullFilterAtTheKeptSamples)
{
    const auto check = [] (auto full, auto pairwise)
    {
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < 2000; ++i)
        {
            const float first = noise (random);
            const float second = noise (random);
            full.push (first);
            full.push (second);
            ASSERT_NEAR (pairwise.process (first, second), full.output(), 1.0e-6f) << "pair " << i;
        }
    };

    check (HalfBand<23> {}, HalfBandDecimator<23> {});
    check (HalfBand<47> {}, HalfBandDecimator<47> {});
}
