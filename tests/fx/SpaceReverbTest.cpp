// The space reverb, measured on rendered audio: decay times from the Schroeder
// integral, onsets, early reflections, stability and the sample-rate scaling.

#include <gtest/gtest.h>

#include "core/LivePlayer.h"
#include "fx/SpaceReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

using tavi::vorel::Engine;
using tavi::vorel::SpaceControls;

namespace
{

constexpr int kBlock = 256;

struct Render
{
    std::vector<float> earlyL, earlyR, lateL, lateR, networkL, networkR;
};

// Feeds the mono input (zero past its end) for numSamples, controls set per block.
Render render (Engine& engine, const SpaceControls& controls, const std::vector<float>& input, size_t numSamples,
               const std::vector<float>& delayFeed = {})
{
    Render out;
    for (auto* v : { &out.earlyL, &out.earlyR, &out.lateL, &out.lateR, &out.networkL, &out.networkR })
        v->resize (numSamples);

    std::vector<float> block ((size_t) kBlock);
    for (size_t i = 0; i < numSamples; ++i)
    {
        if (i % kBlock == 0)
        {
            engine.setControls (controls);
            const size_t n = std::min ((size_t) kBlock, numSamples - i);
            for (size_t k = 0; k < n; ++k)
                block[k] = i + k < input.size() ? input[i + k] : 0.0f;
            engine.setInput (block.data(), block.data(), (int) n);
        }
        const float feed = i < delayFeed.size() ? delayFeed[i] : 0.0f;
        const auto f = engine.process (feed);
        out.earlyL[i] = f.earlyL;
        out.earlyR[i] = f.earlyR;
        out.lateL[i] = f.lateL;
        out.lateR[i] = f.lateR;
        out.networkL[i] = f.networkL;
        out.networkR[i] = f.networkR;
    }
    return out;
}

SpaceControls roomControls (int room)
{
    SpaceControls c;
    c.on = 1.0f;
    c.preset = (float) room;
    return c;
}

std::vector<float> noiseBurst (double sampleRate, double seconds, float amplitude)
{
    std::vector<float> x ((size_t) std::lround (sampleRate * seconds));
    uint32_t state = 12345u;
    for (auto& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = amplitude * ((float) (state >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }
    return x;
}


// RBJ biquad, for band-limited decay measurements.
struct Biquad
{
    enum class Type
    {
        lowPass,
        highPass,
        bandPass
    };

    Biquad (Type type, double hz, double q, double sampleRate)
    {
        const double w = 2.0 * std::numbers::pi * hz / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        double b0, b1, b2;
        switch (type)
        {
            case Type::lowPass:
                b0 = b2 = (1.0 - cw) / 2.0;
                b1 = 1.0 - cw;
                break;
            case Type::highPass:
                b0 = b2 = (1.0 + cw) / 2.0;
                b1 = -(1.0 + cw);
                break;
            case Type::bandPass:
                b0 = alpha;
                b1 = 0.0;
                b2 = -alpha;
                break;
        }
        const double a0 = 1.0 + alpha;
        c[0] = b0 / a0;
        c[1] = b1 / a0;
        c[2] = b2 / a0;
        c[3] = 2.0 * cw / a0;
        c[4] = (1.0 - alpha) / a0;
    }

    std::vector<double> run (const std::vector<double>& x) const
    {
        std::vector<double> y (x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            y[i] = c[0] * x[i] + c[1] * x1 + c[2] * x2 + c[3] * y1 - c[4] * y2;
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = y[i];
        }
        return y;
    }

    double c[5];
};

enum class Band
{
    full,
    low, // below ~150 Hz, where the RT low multiplier acts
    mid, // around 1 kHz, where neither multiplier reaches much
    high // above ~4 kHz, where the RT high multiplier acts
};

std::vector<double> bandOf (const std::vector<float>& x, Band band, double sampleRate)
{
    std::vector<double> y (x.begin(), x.end());
    using T = Biquad::Type;
    const int order = 3; // three passes of each section: steep enough against the other bands
    for (int pass = 0; pass < order; ++pass)
    {
        switch (band)
        {
            case Band::full: return y;
            case Band::low: y = Biquad (T::lowPass, 120.0, 0.707, sampleRate).run (y); break;
            case Band::mid: y = Biquad (T::bandPass, 1000.0, 1.4, sampleRate).run (y); break;
            case Band::high: y = Biquad (T::highPass, 5000.0, 0.707, sampleRate).run (y); break;
        }
    }
    return y;
}

// RT60 of the late output from the Schroeder backward integral, starting at `from`:
// a straight line fitted to the energy decay curve between -5 and -25 dB.
double rt60 (const Render& r, double sampleRate, size_t from, Band band = Band::mid)
{
    const auto l = bandOf (r.lateL, band, sampleRate);
    const auto rr = bandOf (r.lateR, band, sampleRate);
    const size_t n = l.size();
    std::vector<double> edc (n + 1, 0.0);
    for (size_t i = n; i-- > from;)
        edc[i] = edc[i + 1] + l[i] * l[i] + rr[i] * rr[i];

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = from; i < n; ++i)
    {
        const double db = 10.0 * std::log10 (std::max (edc[i], 1.0e-300) / edc[from]);
        if (db > -5.0)
            continue;
        if (db < -25.0)
            break;
        const double t = (double) (i - from) / sampleRate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    if (count < 10)
        return 0.0;
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

// First sample where the late output reaches a thousandth of its peak.
size_t lateOnset (const Render& r)
{
    float peak = 0.0f;
    for (size_t i = 0; i < r.lateL.size(); ++i)
        peak = std::max (peak, std::abs (r.lateL[i]) + std::abs (r.lateR[i]));
    for (size_t i = 0; i < r.lateL.size(); ++i)
        if (std::abs (r.lateL[i]) + std::abs (r.lateR[i]) > 1.0e-3f * peak)
            return i;
    return r.lateL.size();
}

std::unique_ptr<Engine> makeEngine (double sampleRate)
{
    auto e = std::make_unique<Engine>();
    e->prepare (sampleRate);
    return e;
}

std::vector<float> sine (double sampleRate, double hz, double seconds, float amplitude)
{
    std::vector<float> x ((size_t) std::lround (sampleRate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * (double) i / sampleRate);
    return x;
}

bool usable (float v) { return std::isfinite (v) && std::fpclassify (v) != FP_SUBNORMAL; }

float peakOf (const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

double nominalT60 (float decay) { return 0.4 + 9.5 * decay / 100.0; }

} // namespace

// In every room a longer decay setting rings longer, and the mid band (where neither
// RT multiplier reaches far) decays close to the T60 the decay control names.
TEST (SpaceDecay, MidBandFollowsTheDecayControlInEveryRoom)
{
    constexpr double sr = 48000.0;
    const auto burst = noiseBurst (sr, 0.05, 0.5);
    for (int room = 0; room < 4; ++room)
    {
        double previous = 0.0;
        for (float decay : { 10.0f, 70.0f })
        {
            auto c = roomControls (room);
            c.decay = decay;
            auto e = makeEngine (sr);
            const double rt = rt60 (render (*e, c, burst, (size_t) (sr * 8)), sr, burst.size());
            const double nominal = nominalT60 (decay);
            EXPECT_GT (rt, 0.7 * nominal) << "room " << room << " decay " << decay;
            EXPECT_LT (rt, 1.1 * nominal) << "room " << room << " decay " << decay;
            EXPECT_GT (rt, previous) << "room " << room << " decay " << decay;
            previous = rt;
        }
    }
}

// RT low above 1 lengthens the lowest band; RT high below 1 shortens the top band.
TEST (SpaceDecay, RtMultipliersTiltTheBands)
{
    constexpr double sr = 48000.0;
    const auto burst = noiseBurst (sr, 0.05, 0.5);
    auto measure = [&] (float rtLow, float rtHigh, Band band) {
        auto c = roomControls (3); // Luxe: the room's own ratios are 1
        c.decay = 10.0f;
        c.rtLow = rtLow;
        c.rtHigh = rtHigh;
        auto e = makeEngine (sr);
        return rt60 (render (*e, c, burst, (size_t) (sr * 7)), sr, burst.size(), band);
    };

    // Low ratio 2 is stretched to 2.9 above unity; high ratio 0.5 halves the top band's decay.
    EXPECT_GT (measure (2.0f, 1.0f, Band::low) / measure (1.0f, 1.0f, Band::low), 2.2);
    EXPECT_LT (measure (1.0f, 0.5f, Band::high) / measure (1.0f, 1.0f, Band::high), 0.7);
}

// Sizes up to 45 act as 45; size lengthens the lines (later first echo) while the
// line gains follow the lengths, so the decay time stays.
TEST (SpaceSize, MovesTheEchoesButKeepsTheDecay)
{
    constexpr double sr = 48000.0;
    const auto burst = noiseBurst (sr, 0.05, 0.5);
    auto run = [&] (float size, const std::vector<float>& input, double seconds) {
        auto c = roomControls (3);
        c.preDelay = 0.0f;
        c.size = size;
        auto e = makeEngine (sr);
        return render (*e, c, input, (size_t) (sr * seconds));
    };

    const auto small = run (0.0f, { 1.0f }, 0.5), at45 = run (45.0f, { 1.0f }, 0.5), large = run (100.0f, { 1.0f }, 0.5);
    EXPECT_EQ (lateOnset (small), lateOnset (at45));

    // The shortest line, 1129 samples, grows from 1.0875 to 1.5 times.
    const double shift = (double) lateOnset (large) - (double) lateOnset (at45);
    EXPECT_NEAR (shift, 1129.0 * (1.5 - 1.0875), 4.0);

    const double rtSmall = rt60 (run (45.0f, burst, 8.0), sr, burst.size());
    const double rtLarge = rt60 (run (100.0f, burst, 8.0), sr, burst.size());
    EXPECT_NEAR (rtLarge / rtSmall, 1.0, 0.15);
}

// The late onset moves by the pre-delay control plus the room's own pre-delay; the
// delay feed joins after the pre-delay.
TEST (SpacePreDelay, ShiftsTheLateOnsetByControlPlusRoom)
{
    constexpr double sr = 48000.0;
    auto onset = [&] (int room, float preDelay, bool throughFeed) {
        auto c = roomControls (room);
        c.preDelay = preDelay;
        auto e = makeEngine (sr);
        const std::vector<float> pulse { 1.0f };
        return (double) lateOnset (throughFeed ? render (*e, c, {}, (size_t) sr / 2, pulse)
                                               : render (*e, c, pulse, (size_t) sr / 2));
    };

    // Luxe at 0 is pre-delayed by a single sample.
    const double reference = onset (3, 0.0f, false) - 1.0;

    struct Case
    {
        int room;
        float preDelay;
        double expectedMs;
    };
    for (const auto& k : { Case { 3, 100.0f, 100.0 }, Case { 0, 0.0f, 42.0 }, Case { 1, 50.0f, 58.0 },
                           Case { 2, 255.0f, 267.0 } })
        EXPECT_NEAR (onset (k.room, k.preDelay, false) - reference, k.expectedMs * sr / 1000.0, 3.0)
            << "room " << k.room << " pre-delay " << k.preDelay;

    EXPECT_NEAR (onset (0, 100.0f, true), reference, 3.0);
}

// The first reflection of each room arrives at the table's first tap, panned to its
// side, at the tap gain times 0.14 x 0.9 when early is 100; early 0 is silent.
TEST (SpaceEarly, ReflectionsFollowTheRoomTables)
{
    constexpr double sr = 48000.0;
    struct Case
    {
        int room;
        double ms, gain, pan;
    };
    for (const auto& k : { Case { 0, 6.1, 0.62, -0.55 }, Case { 1, 4.3, 0.58, -0.4 }, Case { 2, 7.3, 0.66, -0.6 },
                           Case { 3, 5.3, 0.7, -0.5 } })
    {
        auto c = roomControls (k.room);
        c.early = 100.0f;
        auto e = makeEngine (sr);
        const auto r = render (*e, c, { 1.0f }, (size_t) (sr * 0.2));

        size_t first = 0;
        while (first < r.earlyL.size() && std::abs (r.earlyL[first]) + std::abs (r.earlyR[first]) < 1.0e-6f)
            ++first;
        // A tap of D samples reads D - 1 samples back: the newest sample counts as one.
        const double d = k.ms * sr / 1000.0 - 1.0;
        EXPECT_GE ((double) first, std::floor (d)) << "room " << k.room;
        EXPECT_LE ((double) first, std::ceil (d)) << "room " << k.room;

        // The tap straddles two samples; together they carry its gain.
        const double angle = (k.pan * 0.5 + 0.5) * std::numbers::pi / 2.0;
        const double left = r.earlyL[first] + r.earlyL[first + 1];
        const double right = r.earlyR[first] + r.earlyR[first + 1];
        EXPECT_NEAR (left, 0.126 * k.gain * std::cos (angle), 0.03 * left) << "room " << k.room;
        EXPECT_NEAR (right, 0.126 * k.gain * std::sin (angle), 0.03 * right) << "room " << k.room;

        c.early = 0.0f;
        auto silent = makeEngine (sr);
        const auto quiet = render (*silent, c, { 1.0f }, (size_t) (sr * 0.2));
        EXPECT_EQ (peakOf (quiet.earlyL) + peakOf (quiet.earlyR), 0.0f) << "room " << k.room;
    }
}

// Everything at its maximum, matrix amounts included, with full-scale noise and a
// delay feed: the output stays finite, bounded and does not grow.
TEST (SpaceEngine, StaysBoundedAtTheExtremes)
{
    constexpr double sr = 48000.0;
    const auto loud = noiseBurst (sr, 4.0, 1.0f);
    std::vector<float> feed (loud.size());
    for (size_t i = 0; i < feed.size(); ++i)
        feed[i] = 0.35f * loud[(i * 7919) % loud.size()];

    for (int room = 0; room < 4; ++room)
    {
        SpaceControls c;
        c.on = 1.0f;
        c.preset = (float) room;
        c.decay = c.size = c.level = c.early = c.modDepth = c.character = 100.0f;
        c.modRate = 0.6f;
        c.detune = 1.5f;
        c.link = 70.0f;
        c.lowCut = 30.0f;
        c.rtLow = 2.0f;
        c.rtHigh = 1.0f;
        c.decayAmount = c.sizeAmount = c.modAmount = c.levelAmount = 1.0f;

        auto e = makeEngine (sr);
        const auto r = render (*e, c, loud, loud.size(), feed);
        for (const auto* v : { &r.earlyL, &r.earlyR, &r.lateL, &r.lateR, &r.networkL, &r.networkR })
            for (float x : *v)
                ASSERT_TRUE (std::isfinite (x)) << "room " << room;

        const size_t second = (size_t) sr;
        EXPECT_LT (peakOf (r.lateL) + peakOf (r.lateR), 8.0f) << "room " << room;
        const std::vector<float> third (r.lateL.end() - 2 * (long) second, r.lateL.end() - (long) second);
        const std::vector<float> fourth (r.lateL.end() - (long) second, r.lateL.end());
        EXPECT_LT (peakOf (fourth), 1.5f * peakOf (third)) << "room " << room;
    }
}

// A long tail into ten minutes of silence: nothing becomes NaN or subnormal, and the
// late output settles on the noise floor. Switched off, the outputs reach exact zero.
TEST (SpaceEngine, LongSilenceLeavesNoNaNsOrDenormals)
{
    constexpr double sr = 48000.0;
    struct Case
    {
        bool staysOn;
        double silenceSeconds;
    };
    for (const auto& k : { Case { true, 600.0 }, Case { false, 30.0 } })
    {
        auto e = makeEngine (sr);
        auto c = roomControls (3);
        c.decay = c.size = 100.0f;
        c.detune = 1.2f;
        render (*e, c, noiseBurst (sr, 0.5, 0.8f), (size_t) sr);

        c.on = k.staysOn ? 1.0f : 0.0f;
        const size_t total = (size_t) (sr * k.silenceSeconds);
        const float silence[kBlock] {};
        float lastSecondPeak = 0.0f;
        bool allUsable = true;
        for (size_t i = 0; i < total; ++i)
        {
            if (i % kBlock == 0)
            {
                e->setControls (c);
                e->setInput (silence, silence, kBlock);
            }
            const auto f = e->process (0.0f);
            allUsable = allUsable && usable (f.earlyL) && usable (f.earlyR) && usable (f.lateL) && usable (f.lateR)
                     && usable (f.networkL) && usable (f.networkR);
            if (i + (size_t) sr >= total)
                lastSecondPeak = std::max ({ lastSecondPeak, std::abs (f.lateL), std::abs (f.lateR),
                                             std::abs (f.earlyL), std::abs (f.earlyR) });
        }
        EXPECT_TRUE (allUsable) << (k.staysOn ? "on" : "off");
        if (k.staysOn)
            EXPECT_LT (lastSecondPeak, 3.0e-5f); // the noise floor
        else
            EXPECT_EQ (lastSecondPeak, 0.0f);
    }
}

// The rate only scales lengths and constants: decay and onset match across rates.
TEST (SpaceEngine, SoundsAlikeAtEachSampleRate)
{
    struct Result
    {
        double rt, onsetMs;
    };
    auto measure = [] (double sr) {
        const auto burst = noiseBurst (sr, 0.05, 0.5);
        auto e = makeEngine (sr);
        const auto c = roomControls (0);
        const double rt = rt60 (render (*e, c, burst, (size_t) (sr * 8)), sr, burst.size());
        e->reset();
        const double onset = (double) lateOnset (render (*e, c, { 1.0f }, (size_t) sr / 2));
        return Result { rt, 1000.0 * onset / sr };
    };

    const auto reference = measure (48000.0);
    for (double sr : { 44100.0, 96000.0 })
    {
        const auto r = measure (sr);
        EXPECT_NEAR (r.rt / reference.rt, 1.0, 0.1) << sr;
        EXPECT_NEAR (r.onsetMs, reference.onsetMs, 0.2) << sr;
    }
}

// reset() clears the tail; switching off only stops the banks, which resume when
// switched on again.
TEST (SpaceEngine, APrepareAtANewRateSoundsLikeAFreshEngineAtThatRate)
{
    auto moved = makeEngine (44100.0);
    render (*moved, roomControls (3), noiseBurst (44100.0, 0.05, 0.5f), 22050);
    moved->prepare (48000.0);
    auto fresh = makeEngine (48000.0);

    const auto burst = noiseBurst (48000.0, 0.05, 0.5f);
    const auto a = render (*moved, roomControls (3), burst, 48000);
    const auto b = render (*fresh, roomControls (3), burst, 48000);
    // Every filter takes its coefficient for the new rate: the two agree to the bit.
    const auto same = [] (const std::vector<float>& x, const std::vector<float>& y) { return x == y; };
    EXPECT_TRUE (same (a.earlyL, b.earlyL));
    EXPECT_TRUE (same (a.lateL, b.lateL));
    EXPECT_TRUE (same (a.lateR, b.lateR));
}

TEST (SpaceEngine, ResetClearsTheTailWhileSwitchingOffKeepsIt)
{
    constexpr double sr = 48000.0;
    const auto burst = noiseBurst (sr, 0.2, 0.8f);
    auto on = roomControls (3);
    auto off = on;
    off.on = 0.0f;

    auto cleared = makeEngine (sr);
    render (*cleared, on, burst, (size_t) sr);
    cleared->reset();
    const auto afterReset = render (*cleared, on, {}, (size_t) sr / 2);
    EXPECT_LT (peakOf (afterReset.lateL) + peakOf (afterReset.lateR), 1.0e-4f);
    EXPECT_EQ (peakOf (afterReset.networkL) + peakOf (afterReset.earlyL), 0.0f);

    auto paused = makeEngine (sr);
    render (*paused, on, burst, (size_t) sr);
    const auto whileOff = render (*paused, off, {}, (size_t) sr);
    EXPECT_LT (peakOf (whileOff.lateL, (size_t) sr / 2) + peakOf (whileOff.lateR, (size_t) sr / 2), 1.0e-6f);
    const auto resumed = render (*paused, on, {}, (size_t) sr / 2);
    EXPECT_GT (peakOf (resumed.lateL) + peakOf (resumed.lateR), 1.0e-2f);

    // Off from the start, fed: silent.
    auto silent = makeEngine (sr);
    const auto r = render (*silent, off, burst, (size_t) sr);
    EXPECT_EQ (peakOf (r.lateL) + peakOf (r.lateR) + peakOf (r.earlyL) + peakOf (r.earlyR), 0.0f);
}

// The detune amount sweeps through zero as its slow modulator turns (here after
// about eleven seconds); the stage must not drop in and out there, which clicks.
TEST (SpaceDetune, SweepsThroughZeroWithoutAClick)
{
    constexpr double sr = 48000.0;
    auto c = roomControls (3);
    c.detune = 1.2f;
    c.early = 0.0f;
    auto e = makeEngine (sr);
    const auto r = render (*e, c, sine (sr, 220.0, 16.0, 0.3f), (size_t) (sr * 16));

    const size_t from = (size_t) sr * 2;
    double energy = 0.0, largestStep = 0.0;
    for (size_t i = from; i < r.lateL.size(); ++i)
    {
        energy += (double) r.lateL[i] * r.lateL[i];
        largestStep = std::max (largestStep, (double) std::abs (r.lateL[i] - r.lateL[i - 1]));
    }
    const double rmsLevel = std::sqrt (energy / (double) (r.lateL.size() - from));
    EXPECT_LT (largestStep, 0.15 * rmsLevel);
}

// Size under automation, through the processor: a held chord, effects wet only, size
// swept from 0 to 100 over one second a block at a time. The delays glide, so no
// sample-to-sample step of the sweep stands out from those of the same pad at a fixed
// size (the larger of size 0 and size 100, each over one second).
TEST (SpaceSize, ASweepUnderAutomationGlidesWithoutClicks)
{
    tavi::test::LivePlayer player (48000.0, 128);
    using namespace tavi;
    player.set (pid::spaceOn, 1.0f);
    player.set (pid::fxWet, 100.0f);
    player.set (pid::spaceSize, 0.0f);
    player.set (pid::envAA, 0.3f);
    player.set (pid::envAS, 100.0f);
    player.block ({ { 0, player.on (48) }, { 0, player.on (55) }, { 0, player.on (60) }, { 0, player.on (64) } });
    player.run (3.0);

    const auto largestStep = [&] (size_t from, size_t to) {
        float step = 0.0f;
        for (size_t i = from; i < to; ++i)
            step = std::max ({ step, std::abs (player.left[i] - player.left[i - 1]),
                               std::abs (player.right[i] - player.right[i - 1]) });
        return step;
    };

    const size_t steadyStart = player.left.size();
    player.run (1.0);
    const float steadySmall = largestStep (steadyStart, player.left.size());

    const size_t sweepStart = player.left.size();
    const int sweepBlocks = 48000 / 128;
    for (int b = 1; b <= sweepBlocks; ++b)
    {
        player.set (pid::spaceSize, 100.0f * (float) b / (float) sweepBlocks);
        player.block();
    }
    const float sweep = largestStep (sweepStart, player.left.size());

    const size_t largeStart = player.left.size();
    player.run (1.0);
    const float steadyLarge = largestStep (largeStart, player.left.size());

    EXPECT_LT (sweep, 1.2f * std::max (steadySmall, steadyLarge));
}
