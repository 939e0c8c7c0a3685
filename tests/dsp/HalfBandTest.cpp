/*
 * Tests the HalfBand filters of 23 and 47 taps through their impulse responses. impulseResponse
 * feeds in one unit sample followed by zeros and records each output, so the result is the list of
 * taps in order. magnitudeAt takes the Fourier transform of those taps at one frequency, and
 * measure sweeps that from DC to half the sample rate to find the worst passband deviation and the
 * strongest stopband gain. The tests check the half-band tap pattern, compare the measured
 * response with per-case limits, and check that HalfBandDecimator matches the full filter at every
 * second sample.
 */
#include "dsp/HalfBand.h"

#include "voice/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace tavi;
using namespace tavi::test;

namespace
{

template <int N>
std::vector<double> impulseResponse()
{
    // A fresh filter for each call, so no earlier input leaks into the recorded taps.
    HalfBand<N> filter;
    std::vector<double> ir;
    for (int i = 0; i < N; ++i)
    {
        // Only the first push is 1.0; every later output is the impulse moving through the delay
        // line, so N pushes give exactly N taps.
        filter.push (i == 0 ? 1.0f : 0.0f);
        ir.push_back (filter.output());
    }
    return ir;
}

double magnitudeAt (const std::vector<double>& ir, double cyclesPerSample)
{
    // Sums ir[n]·e^(−j2πfn), which is the frequency response at f cycles per sample; at f = 0 this
    // is just the sum of the taps.
    std::complex<double> h;
    for (size_t n = 0; n < ir.size(); ++n)
        h += ir[n] * std::polar (1.0, -2.0 * std::numbers::pi * cyclesPerSample * (double) n);
    return std::abs (h);
}

// Worst passband deviation from 0 dB and the strongest stopband gain, in dB.
struct Response
{
    // stopbandDb starts far below any real gain so the first stopband point replaces it. rippleDb
    // starts at 0 because it holds a maximum of absolute values.
    double rippleDb = 0.0, stopbandDb = -300.0;
};

Response measure (const std::vector<double>& ir, double passEdge, double stopEdge)
{
    Response r;
    // About 20,000 points from DC to 0.5 at a step of 2.5e-5. Frequencies between passEdge and
    // stopEdge fall in neither band and are not checked.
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

} // namespace

TEST (HalfBand, CentreTapIsHalfAndEvenOffsetsAreExactlyZero)
{
    const auto check = [] (const std::vector<double>& ir) {
        // For 23 taps the centre is index 11, and offsets 1 to 11 reach both ends.
        const int centre = (int) ir.size() / 2;
        EXPECT_EQ (ir[(size_t) centre], 0.5);
        for (int m = 1; m <= centre; ++m)
        {
            EXPECT_EQ (ir[(size_t) (centre + m)], ir[(size_t) (centre - m)]) << "asymmetric at offset " << m;
            // A half-band filter keeps every even offset from the centre at exactly zero and every
            // odd one nonzero.
            if (m % 2 == 0)
                EXPECT_EQ (ir[(size_t) (centre + m)], 0.0) << "offset " << m;
            else
                EXPECT_NE (ir[(size_t) (centre + m)], 0.0) << "offset " << m;
        }
    };

    check (impulseResponse<23>());
    check (impulseResponse<47>());
    // bessel0 is checked at two arguments against fixed reference values to four decimal places.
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
    // The 47-tap filter is checked twice: a looser floor from 0.3 and a deeper one from 0.35,
    // where it lies further into its stopband.
    const Case cases[] = { { 23, 0.104, 0.005, 0.375, -65.0 },
                           { 47, 0.2, 0.02, 0.3, -55.0 },
                           { 47, 0.2, 0.02, 0.35, -85.0 } };

    for (const auto& c : cases)
    {
        // Filter sizes are template arguments, so only 23 and 47 can be chosen here; any other
        // taps value would build the 47-tap filter.
        const auto ir = c.taps == 23 ? impulseResponse<23>() : impulseResponse<47>();
        const auto r = measure (ir, c.passEdge, c.stopEdge);
        EXPECT_LT (r.rippleDb, c.maxRippleDb) << c.taps << " taps";
        EXPECT_LT (r.stopbandDb, c.maxStopbandDb) << c.taps << " taps from " << c.stopEdge;

        // std::to_string prints six decimals, giving property names such as taps23_stop0.375000.
        const auto name = "taps" + std::to_string (c.taps) + "_stop" + std::to_string (c.stopEdge);
        RecordProperty (name + "_rippleDb", std::to_string (r.rippleDb));
        RecordProperty (name + "_stopbandDb", std::to_string (r.stopbandDb));
    }
}

TEST (HalfBand, PairwiseDecimatorMatchesTheFullFilterAtTheKeptSamples)
{
    // Both filters are taken by value, so each call starts from fresh state.
    const auto check = [] (auto full, auto pairwise) {
        // A fixed seed makes the noise the same on every run.
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < 2000; ++i)
        {
            const float first = noise (random);
            const float second = noise (random);
            full.push (first);
            full.push (second);
            // process takes two input samples and returns one. After the full filter has taken the
            // same two samples, its output must agree to within 1e-6; ASSERT stops at the first
            // pair that does not.
            ASSERT_NEAR (pairwise.process (first, second), full.output(), 1.0e-6f) << "pair " << i;
        }
    };

    check (HalfBand<23> {}, HalfBandDecimator<23> {});
    check (HalfBand<47> {}, HalfBandDecimator<47> {});
}
