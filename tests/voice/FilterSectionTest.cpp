/*
 * Checks FilterSection, which combines two filters, A and B, either in parallel with a blend
 * between them or in series. The Section fixture holds the voice parameters, a mod matrix, the
 * filter control inputs and the section. Its update() passes all three to the section, and gainDb
 * measures the left output for a sine after updating and resetting. The tests call update after
 * each change and before reading settings or processing. The tests cover blend, serial routing,
 * stereo copies, drive compensation, the cutoff's modulation sources and resonance clamping. The
 * last test checks that FilterLanes, which runs up to eight sections side by side, matches each
 * section run alone bit for bit.
 */
#include "voice/FilterSection.h"
#include "voice/Lfo.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavi;
using namespace tavi::probe;

namespace
{

// A 96 kHz rate keeps the 30 kHz probe in the serial test below the 48 kHz Nyquist limit.
constexpr float kRate = 96000.0f;

// A section with A low-pass at 300 Hz and B high-pass at 3 kHz, no resonance,
// no envelope, no key tracking.
struct Section
{
    Section()
    {
        params.filterA = { 0, 300.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f };
        params.filterB = { 3, 3000.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f };
        section.prepare (kRate);
    }

    // One matrix slot from a source held at 1 (velocity).
    void modulate (int32_t destination, float amount)
    {
        // Each call overwrites slot 0, so only the latest modulation counts, and matrix.process
        // recomputes the matrix outputs from a velocity held at 1.
        params.mod[0] = { modSrc::velocity, destination, amount };
        ModSourceValues sources {};
        sources[modSrc::velocity] = 1.0f;
        matrix.process (params.mod, sources);
    }

    void update() { section.update (params, matrix, control); }

    // Gain of a centred sine through the section, in dB (each input side is the halved source sum).
    double gainDb (double frequency)
    {
        // Updating and then resetting makes each measurement start from cleared filter state with
        // the current parameters.
        update();
        section.reset();
        const auto out = renderSine ([&] (float x) {
            float l = 0.0f, r = 0.0f;
            section.process (x, x, l, r);
            return l;
        },
                                     frequency, kRate, 0.01f, 9600, 48000);
        // The reference is the RMS of the 0.01-amplitude input sine, 0.01 / sqrt(2), so 0 dB means
        // unity gain on the left output.
        return toDb (rms (out) / (0.01 / std::sqrt (2.0)));
    }

    VoiceParams params;
    ModMatrix matrix;
    FilterControl control;
    FilterSection section;
};

} // namespace

TEST (FilterSection, BlendCrossfadesTheParallelFilters)
{
    Section s;
    const double low = 50.0, high = 15000.0;

    s.params.blend = 0.0f;
    const double aLow = s.gainDb (low), aHigh = s.gainDb (high);
    s.params.blend = 1.0f;
    const double bLow = s.gainDb (low), bHigh = s.gainDb (high);
    s.params.blend = 0.5f;
    const double halfLow = s.gainDb (low), halfHigh = s.gainDb (high);

    EXPECT_GT (aLow, aHigh + 40.0); // A alone: the low-pass
    EXPECT_GT (bHigh, bLow + 40.0); // B alone: the high-pass
    // At blend 0.5 each filter contributes half its gain, and 20 log10(0.5) is -6.02 dB.
    EXPECT_NEAR (halfLow, aLow - 6.02, 0.3);
    EXPECT_NEAR (halfHigh, bHigh - 6.02, 0.3);

    // The matrix moves the blend and it stays within 0..1.
    s.params.blend = 0.0f;
    // A base of 0 plus a full matrix amount reaches blend 1, so the high band should match B
    // alone.
    s.modulate (modDst::blend, 1.0f);
    EXPECT_NEAR (s.gainDb (high), bHigh, 0.01);
    s.params.blend = 0.5f;
    s.modulate (modDst::blend, 1.0f);
    s.update();
    // 0.5 + 1.0 would give 1.5, but the reported blend is held at 1.
    EXPECT_EQ (s.section.getBlend(), 1.0f);
}

TEST (FilterSection, SerialRoutingChainsAIntoBAndIgnoresTheBlend)
{
    Section s;
    s.params.serial = true;
    // With B passing above 250 Hz and A passing below 4 kHz, the chain forms a band around 1 kHz
    // that is more than 20 dB above 30 Hz and 30 kHz.
    s.params.filterA.cutoff = 4000.0f; // A low-pass above B's high-pass: a band around 1 kHz
    s.params.filterB.cutoff = 250.0f;

    const double mid = s.gainDb (1000.0);
    EXPECT_GT (mid, s.gainDb (30.0) + 20.0);
    EXPECT_GT (mid, s.gainDb (30000.0) + 20.0);

    s.params.blend = 1.0f;
    // In serial routing the blend has no effect, so the gain must be exactly the same.
    EXPECT_EQ (s.gainDb (1000.0), mid);

    s.params.filterB.level = 0.0f;
    // A feeds into B, so zero level on B silences the whole chain.
    EXPECT_EQ (s.gainDb (1000.0), toDb (0.0));
}

TEST (FilterSection, ACentredSignalRunsTheRightFiltersAsCopies)
{
    Section s;
    s.params.blend = 0.5f;
    s.update();
    Noise noise;

    for (int i = 0; i < 1000; ++i)
    {
        const float x = noise.next();
        float l = 0.0f, r = 0.0f;
        s.section.process (x, x, l, r);
        EXPECT_EQ (l, r);
    }
    EXPECT_TRUE (s.section.getFilter (FilterSection::aLeft) == s.section.getFilter (FilterSection::aRight));
    EXPECT_TRUE (s.section.getFilter (FilterSection::bLeft) == s.section.getFilter (FilterSection::bRight));

    float l = 0.0f, r = 0.0f;
    s.section.process (0.3f, -0.3f, l, r);
    EXPECT_FALSE (s.section.getFilter (FilterSection::aLeft) == s.section.getFilter (FilterSection::aRight));
}

TEST (FilterSection, DriveScalesTheInputAndTheLevelGivesHalfOfItBack)
{
    Section s;
    s.params.filterA.cutoff = 20000.0f;
    const double clean = s.gainDb (100.0);

    // 12 dB of drive on a small signal: 12 dB in, 6 dB compensated.
    s.params.filterA.drive = std::pow (10.0f, 12.0f / 20.0f);
    // A drive of 10^(12/20), about 3.98, raises the input by 12.04 dB, and the level takes back
    // half of that, leaving +6.02 dB.
    EXPECT_NEAR (s.gainDb (100.0), clean + 6.02, 0.1);

    // The matrix halves the drive; at -100 % the filter falls silent instead of dividing by zero.
    s.params.filterA.drive = 1.0f;
    // The matrix amount scales the drive by (1 + amount). At -0.75 the drive becomes 0.25, which
    // is -12.04 dB in with +6.02 dB given back, for -6.02 dB net.
    s.modulate (modDst::driveA, -0.75f);
    EXPECT_NEAR (s.gainDb (100.0), clean - 6.02, 0.1);
    s.modulate (modDst::driveA, -1.0f);
    EXPECT_EQ (s.gainDb (100.0), toDb (0.0));
    // At -1 the drive is zero and the level factor is zero as well, so the output is silent.
    EXPECT_EQ (s.section.getSettingsA().levelFactor, 0.0f);
}

TEST (FilterSection, CutoffFollowsEnvelopeKeyAftertouchLfoMatrixAndTolerance)
{
    // Each row moves filter A's cutoff (base 1 kHz) by a known factor.
    struct Case
    {
        const char* what;
        void (*setUp) (Section&);
        float factor;
    };
    // The factors imply these octave counts. An envelope amount of 0.5 at full level gives 2.5
    // octaves, and -0.2 gives -1. Half velocity at full velocity-to-filter halves the 2 octaves of
    // the 0.4 amount to 1. Key tracking counts from note 60, so note 72 at 100 % and note 36 at 50
    // % each move one octave. Aftertouch 0.5 gives one octave, and a matrix amount of 0.2 gives
    // one octave. Tolerance 0.06 at analogue 0.5 gives a factor of 1 + 0.03.
    const Case cases[] = {
        { "nothing", [] (Section&) {}, 1.0f },
        { "envelope 50 % at full level", [] (Section& s) { s.params.filterA.envAmount = 0.5f; s.control.envelope = 1.0f; },
          std::pow (2.0f, 2.5f) },
        { "negative envelope amount", [] (Section& s) { s.params.filterA.envAmount = -0.2f; s.control.envelope = 1.0f; }, 0.5f },
        { "half velocity at full velocity-to-filter",
          [] (Section& s) { s.params.filterA.envAmount = 0.4f; s.control.envelope = 1.0f; s.params.velToFilter = 1.0f; s.control.velocity = 0.5f; },
          2.0f },
        { "key tracking 100 %, an octave up", [] (Section& s) { s.params.filterA.keyTrack = 1.0f; s.control.note = 72; }, 2.0f },
        { "key tracking 50 %, two octaves down", [] (Section& s) { s.params.filterA.keyTrack = 0.5f; s.control.note = 36; }, 0.5f },
        { "full aftertouch at 50 %", [] (Section& s) { s.params.atToFilter = 0.5f; s.control.aftertouch = 1.0f; }, 2.0f },
        { "LFO 1 on VCF at full output", [] (Section& s) { s.control.lfoOctaves = lfoTargets (2, 1.0f, 0, 0.0f).cutoffOctaves; }, 8.0f },
        { "LFO 2 on VCF at full negative output", [] (Section& s) { s.control.lfoOctaves = lfoTargets (0, 0.0f, 1, -1.0f).cutoffOctaves; },
          std::pow (2.0f, -1.5f) },
        { "matrix +20 %", [] (Section& s) { s.modulate (modDst::filterACutoff, 0.2f); }, 2.0f },
        { "matrix on filter B only", [] (Section& s) { s.modulate (modDst::filterBCutoff, 0.2f); }, 1.0f },
        { "tolerance at half analogue", [] (Section& s) { s.control.toleranceA = 0.06f; s.params.analogue = 0.5f; }, 1.03f },
    };

    for (const auto& c : cases)
    {
        Section s;
        s.params.filterA.cutoff = 1000.0f;
        c.setUp (s);
        s.update();
        // The tolerance is relative, 1e-4 of the expected factor.
        EXPECT_NEAR (s.section.getSettingsA().cutoff / 1000.0f, c.factor, 1.0e-4f * c.factor) << c.what;
    }
}

TEST (FilterSection, ResonanceAndBlendStayInRangeUnderModulation)
{
    struct Case
    {
        float base, amount, expected;
    };
    // 0.5 + 0.3 gives 0.8, 0.5 + 0.9 is held at 1, and 0.2 - 0.5 is held at 0.
    const Case cases[] = { { 0.5f, 0.3f, 0.8f }, { 0.5f, 0.9f, 1.0f }, { 0.2f, -0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        Section s;
        s.params.filterB.resonance = c.base;
        s.modulate (modDst::filterBRes, c.amount);
        s.update();
        EXPECT_FLOAT_EQ (s.section.getSettingsB().resonance, c.expected);
        // The filterBRes destination must leave filter A's resonance at its base of zero.
        EXPECT_EQ (s.section.getSettingsA().resonance, 0.0f);
    }
}

// The voices' filters run up to eight sections side by side, one per vector lane: four
// lanes in one vector, eight in one AVX2 register or as two four-wide vectors in one loop.
// A lone section runs alone, or in stereo parallel routing spreads its four ladders across
// the lanes. Each
// lane must give what its section gives on its own, bit for bit, in every routing and
// mode and with either eight-lane kernel, whatever its neighbours do: moving cutoffs,
// mono and stereo inputs, a non-finite burst that resets one lane. (Where AVX2 is
// missing, "wide" runs the pairs again.)
TEST (FilterSection, SideBySideLanesMatchEachSectionRunAlone)
{
    struct Case
    {
        int32_t modeA, modeB;
        bool serial;
        float resonance, drive, spread; // spread: right = left x (1 - spread)
    };
    // One configuration per lane, mixing modes, routing, resonance from 0 to 1, drive from 0.5 to
    // 8 and left-right spread.
    const Case cases[FilterLanes::kWidth] = {
        { 0, 1, false, 0.3f, 1.0f, 0.0f },
        { 2, 3, true, 0.9f, 4.0f, 0.0f },
        { 1, 0, false, 1.0f, 8.0f, 0.5f },
        { 3, 2, true, 0.0f, 0.5f, 1.0f },
        { 0, 0, false, 0.7f, 2.0f, 0.2f },
        { 0, 0, true, 1.0f, 1.0f, 0.0f },
        { 1, 2, false, 0.5f, 3.0f, 0.0f },
        { 3, 3, false, 0.8f, 1.5f, 0.7f },
    };
    // Each step covers factor sub-samples. Six stretches carry filter state across runLanes calls
    // and reach the NaN injected in stretch 3.
    constexpr int factor = 2, stretches = 6;

    struct Layout
    {
        bool mono;
        unsigned usedLanes; // bit per lane
    };
    // One bit per lane. For example, 0x0F uses lanes 0 to 3, 0xA4 uses lanes 2, 5 and 7, and 0x80
    // uses lane 7 alone.
    const Layout layouts[] = { { true, 0x0Fu }, { false, 0x0Fu }, { false, 0x04u }, { true, 0x01u }, { false, 0xFFu }, { true, 0xFFu }, { false, 0xA4u }, { true, 0x30u }, { false, 0x80u }, { false, 0x02u }, { true, 0x20u } };
    for (const auto kernel : { LaneKernel::pairs, LaneKernel::wide })
        for (const auto layout : layouts)
        {
            SCOPED_TRACE (::testing::Message() << (kernel == LaneKernel::wide ? "wide" : "pairs") << ", lanes 0x"
                                               << std::hex << layout.usedLanes << (layout.mono ? ", mono" : ""));
            // The kernel is a global choice, so the test sets it back to automatic when it ends.
            setLaneKernel (kernel);
            const bool mono = layout.mono;
            const auto used = [&] (int lane) { return ((layout.usedLanes >> lane) & 1u) != 0; };
            // Each lane has two identical sections: one is run through the lanes, and the other is
            // processed alone as the reference.
            Section lanesSide[FilterLanes::kWidth], alone[FilterLanes::kWidth];
            FilterLanes lanes;
            Noise noise;
            for (int lane = 0; lane < FilterLanes::kWidth; ++lane)
                for (auto* s : { &lanesSide[lane], &alone[lane] })
                {
                    const auto& c = cases[lane];
                    // Cutoffs are staggered by lane, 400 + 900 × lane, so lane 7 sits at 6700 Hz.
                    s->params.filterA = { c.modeA, 400.0f + 900.0f * (float) lane, c.resonance, 0.5f, 0.0f, 1.0f, c.drive };
                    s->params.filterB = { c.modeB, 2500.0f, c.resonance, -0.3f, 0.0f, 0.7f, c.drive };
                    s->params.serial = c.serial;
                    s->params.blend = 0.3f;
                }

            for (int stretch = 0; stretch < stretches; ++stretch)
            {
                // The stereo flag is recomputed every stretch from the inputs that are written.
                lanes.stereo = false;
                for (int lane = 0; lane < FilterLanes::kWidth; ++lane)
                {
                    if (! used (lane))
                    {
                        lanes.sections[lane] = nullptr;
                        // Unused lanes get no section and are cleared over every step and
                        // sub-sample.
                        lanes.clearLane (lane, 0, FilterLanes::kMaxSteps, factor);
                        continue;
                    }
                    lanes.sections[lane] = &lanesSide[lane].section;
                    const float spread = mono ? 0.0f : cases[lane].spread;
                    for (int step = 0; step < FilterLanes::kMaxSteps; ++step)
                    {
                        for (auto* s : { &lanesSide[lane], &alone[lane] })
                        {
                            // The envelope rises by 1/50 per step and keeps rising across
                            // stretches, so the cutoff moves on every step.
                            s->control.envelope = (float) (stretch * FilterLanes::kMaxSteps + step) / 50.0f;
                            s->update();
                        }
                        // Stores this step's settings in the lane right after the update.
                        lanesSide[lane].section.writeLane (lanes, lane, step);
                        for (int k = step * factor; k < (step + 1) * factor; ++k)
                        {
                            float x = 0.5f * noise.next();
                            // A NaN goes into lane 2 for one step of one stretch, and layouts
                            // without lane 2 never see it.
                            if (lane == 2 && stretch == 3 && step == 5)
                                x = std::numeric_limits<float>::quiet_NaN();
                            lanes.left[k][lane] = x;
                            lanes.right[k][lane] = x * (1.0f - spread);
                            // NaN compares unequal to itself, so the NaN sub-samples set stereo
                            // even in mono layouts.
                            lanes.stereo = lanes.stereo || lanes.left[k][lane] != lanes.right[k][lane];
                        }
                    }
                }

                // The copy carries over the inputs and the cleared unused lanes. The reference
                // outputs then overwrite the used lanes.
                FilterLanes expected = lanes;
                for (int lane = 0; lane < FilterLanes::kWidth; ++lane)
                {
                    if (! used (lane))
                        continue;
                    auto& s = alone[lane];
                    for (int step = 0; step < FilterLanes::kMaxSteps; ++step)
                    {
                        // Replays the same envelope sequence so that the reference section sees
                        // the same settings on each step.
                        s.control.envelope = (float) (stretch * FilterLanes::kMaxSteps + step) / 50.0f;
                        s.update();
                        for (int k = step * factor; k < (step + 1) * factor; ++k)
                            s.section.process (lanes.left[k][lane], lanes.right[k][lane], expected.left[k][lane],
                                               expected.right[k][lane]);
                    }
                }

                // Processes every lane in place, replacing the inputs in lanes with the outputs.
                FilterSection::runLanes (lanes, FilterLanes::kMaxSteps, factor);
                for (int lane = 0; lane < FilterLanes::kWidth; ++lane)
                {
                    if (! used (lane))
                        continue;
                    for (int k = 0; k < FilterLanes::kMaxSteps * factor; ++k)
                    {
                        ASSERT_EQ (lanes.left[k][lane], expected.left[k][lane]) << "lane " << lane << " sub-sample " << k;
                        ASSERT_EQ (lanes.right[k][lane], expected.right[k][lane]) << "lane " << lane << " sub-sample " << k;
                    }
                    // All four filters' states must match as well, so that the next stretch starts
                    // both sides from identical state.
                    for (int f = 0; f < 4; ++f)
                        EXPECT_TRUE (lanesSide[lane].section.getFilter (f) == alone[lane].section.getFilter (f))
                            << "lane " << lane << " filter " << f;
                }
            }
        }
    setLaneKernel (LaneKernel::automatic);
}
