#include "voice/Decimator.h"
#include "voice/Oscillator.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tavi;
using namespace tavi::test;

namespace
{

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
    const Case cases[] = { { 2, 30000.0, -80.0 }, { 2, 40000.0, -80.0 }, { 2, 47000.0, -80.0 }, { 4, 30000.0, -80.0 }, { 4, 50000.0, -80.0 }, { 4, 70000.0, -80.0 }, { 4, 80000.0, -65.0 }, { 4, 90000.0, -65.0 } };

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
