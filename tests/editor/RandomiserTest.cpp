// The RAND key's generator as properties over many seeds, then the key itself on the
// panel: a whole throw, FUNC + RAND on one track, and undo.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "PanelMouse.h"
#include "PanelShot.h"
#include "core/PluginProcessor.h"
#include "editor/PanelLayout.h"
#include "editor/Randomiser.h"
#include "editor/TaviEditor.h"
#include "ui/Palette.h"

using namespace tavi;

namespace
{
// Each property is checked over this many seeds, and the density means below are divided by it.
constexpr int kSeeds = 400;

LockSource lockSourceOf (TaviProcessor& p)
{
    // Both callables read straight from the processor's parameter tree: one returns the current
    // raw value, the other the parameter's range.
    return { [&p] (int i) { return p.parameters.getRawParameterValue (paramId (i))->load(); },
             [&p] (int i) { return p.parameters.getParameter (paramId (i))->getNormalisableRange(); } };
}

std::unique_ptr<SeqData> throwPattern (juce::int64 seed, RandomKey& key, const LockSource& params)
{
    // The key is drawn first, then tracks 0 to kNumTracks - 1 in order, all from one stream seeded
    // by seed, so the same seed always gives the same throw.
    juce::Random random (seed);
    key = pickRandomKey (random);
    auto seq = std::make_unique<SeqData>();
    for (int t = 0; t < kNumTracks; ++t)
        randomiseTrack (seq->tracks[t], t, key, random, params);
    return seq;
}

bool inScale (int note, const RandomKey& key)
{
    // The double modulo keeps the degree in 0 to 11 for notes below the root. Note 46 with root 48
    // gives -2 % 12 = -2, then +12 and % 12 gives 10.
    const int degree = ((note - key.root) % 12 + 12) % 12;
    return std::find (key.scale, key.scale + key.scaleCount, degree) != key.scale + key.scaleCount;
}

// Every trig's fields stay within what the generator may write; the notes within the
// scale and the octave band of the track's role.
void checkTrig (const Step& s, int track, const RandomKey& key, const LockSource& params)
{
    // Track 0 starts an octave below the root, tracks 1 to 3 start at the root, and higher tracks
    // start an octave above it.
    const int low = key.root + (track == 0 ? -12 : track <= 3 ? 0
                                                              : 12);
    // With root 48, track 0 spans 36 to 47, and track 2 spans 48 to 71.
    const int high = low + 12 + (track == 0 ? -1 : 11); // role's octave band, two octaves for the parts
    EXPECT_TRUE (inScale (s.notes[0], key)) << (int) s.notes[0];
    EXPECT_GE (s.notes[0], low);
    EXPECT_LE (s.notes[0], high);
    if (s.notes[1] >= 0)
    {
        EXPECT_NE (track, 0);
        // A second note appears only off track 0, and it lies a fifth or an octave above the
        // first.
        EXPECT_TRUE (s.notes[1] == s.notes[0] + 7 || s.notes[1] == s.notes[0] + 12);
    }
    EXPECT_EQ (s.notes[2], -1);
    EXPECT_EQ (s.notes[3], -1);
    EXPECT_GE (s.velocity, 60);
    EXPECT_LE (s.velocity, 119);
    EXPECT_GE (s.length, 0.4f);
    EXPECT_LE (s.length, 1.6f);
    EXPECT_GE (s.micro, -6);
    EXPECT_LE (s.micro, 6);
    if (track == 0)
    {
        EXPECT_EQ (s.slide, 0);
        EXPECT_EQ (s.condition, 0);
        EXPECT_EQ (s.chance, 100);
    }
    if (s.condition != 0)
    {
        // The high nibble is a and the low nibble is b. For example 0x23 gives a = 2, b = 3, and
        // the check allows b from 2 to 4 with a from 1 to b.
        const int a = s.condition >> 4, b = s.condition & 15;
        EXPECT_TRUE (b >= 2 && b <= 4 && a >= 1 && a <= b) << (int) s.condition;
        EXPECT_EQ (s.chance, 100); // a condition or a chance, never both
    }
    EXPECT_TRUE (s.chance == 100 || (s.chance >= 25 && s.chance <= 84));
    if (s.retrigRate != 0)
    {
        EXPECT_TRUE (s.retrigRate >= 4 && s.retrigRate <= 8);
        EXPECT_TRUE (s.retrigHits >= 2 && s.retrigHits <= 5);
        EXPECT_TRUE (s.retrigDecay <= 0 && s.retrigDecay >= -7);
    }

    // Every lock's parameter must come from the lockableForRandom array.
    const std::set<int> lockable (lockableForRandom(), lockableForRandom() + kNumRandomLockParams);
    EXPECT_LE (s.lockCount, 2);
    for (int l = 0; l < s.lockCount; ++l)
    {
        const int p = s.lockParam[l];
        ASSERT_TRUE (lockable.count (p)) << paramId (p);
        const auto range = params.range (p);
        const float v = s.lockValue[l];
        EXPECT_GE (v, range.start) << paramId (p);
        EXPECT_LE (v, range.end) << paramId (p);
        // For a continuous range, this small normalised slack is the only allowance made for
        // snapping.
        float grid = 1.0e-4f; // how far snapping may carry a value, normalised
        if (range.interval > 0.0f)
        {
            // On the grid up to the float's own resolution at this value.
            const double units = ((double) v - range.start) / range.interval;
            // ulp is the gap from v to the next float above it, which widens the grid check for
            // large values.
            const double ulp = (double) std::nextafter (v, range.end + 1.0f) - v;
            EXPECT_NEAR (units, std::round (units), 1.0e-3 + 2.0 * ulp / range.interval) << paramId (p);
            // For a stepped range, grid becomes the larger normalised distance from v to its
            // neighbours one interval away, each clamped to the range. A value snapped one step
            // off its target therefore still passes.
            for (const float w : { v - range.interval, v + range.interval })
                grid = std::max (grid, std::abs (range.convertTo0to1 (juce::jlimit (range.start, range.end, w))
                                                 - range.convertTo0to1 (v)));
        }
        // In normalised terms, each lock must stay within randomLockSpread(p) of the panel's
        // current value, plus the snapping slack.
        EXPECT_LE (std::abs (range.convertTo0to1 (v) - range.convertTo0to1 (params.value (p))),
                   randomLockSpread (p) + grid + 1.0e-4f)
            << paramId (p);
    }
}
} // namespace

TEST (Randomiser, EveryThrowKeepsTheRolesScaleAndRangesOfItsTracks)
{
    TaviProcessor processor;
    const auto params = lockSourceOf (processor);
    // These are the only track lengths a throw may choose.
    const std::set<int> lengths { 16, 32, 12, 24, 64, 48, 14 };

    int thirtySeconds = 0, parts = 0, locks = 0;
    double medium = 0.0, sparse = 0.0;
    for (int seed = 0; seed < kSeeds; ++seed)
    {
        SCOPED_TRACE (seed);
        RandomKey key;
        const auto seq = throwPattern (seed, key, params);

        // Track 0 is a fixed pulse: length 16, scale 1, and a trig on every fourth of its first 16
        // steps.
        const auto& pulse = seq->tracks[0];
        EXPECT_EQ (pulse.length, 16);
        EXPECT_EQ (pulse.scale, 1);
        EXPECT_EQ (pulse.on, 1);
        for (int i = 0; i < kNumSteps; ++i)
            EXPECT_EQ (pulse.steps[i].trig, i < 16 && i % 4 == 0 ? 1 : 0) << i;

        for (int t = 0; t < kNumTracks; ++t)
        {
            const auto& track = seq->tracks[t];
            EXPECT_EQ (track.on, 1);
            EXPECT_TRUE (lengths.count (track.length)) << track.length;
            EXPECT_TRUE (track.scale == 1 || track.scale == 2);
            int trigs = 0;
            for (int i = 0; i < kNumSteps; ++i)
            {
                const auto& s = track.steps[i];
                // Steps past a track's length must stay byte for byte equal to a default Step.
                if (i >= track.length)
                {
                    const Step fresh;
                    EXPECT_EQ (std::memcmp (&s, &fresh, sizeof (Step)), 0) << "track " << t << " step " << i;
                    continue;
                }
                // A throw never sets lockTrig, and a step without a trig carries no locks.
                EXPECT_EQ (s.lockTrig, 0);
                if (s.trig == 0)
                {
                    EXPECT_EQ (s.lockCount, 0);
                    continue;
                }
                checkTrig (s, t, key, params);
                locks += s.lockCount;
                trigs += i > 0 ? 1 : 0; // step 0 has its extra chance
            }
            if (t > 0)
            {
                ++parts;
                thirtySeconds += track.scale == 2 ? 1 : 0;
                // The density counts trigs on steps 1 to length - 1. A length of 16 with 6 such
                // trigs gives 6 / 15 = 0.4.
                const double density = track.length > 1 ? trigs / (double) (track.length - 1) : 0.0;
                (t <= 3 ? medium : sparse) += density;
            }
        }
    }

    // A density of 0.2 + 0.45 f for the parts, 0.06 + 0.3 f for the high tracks:
    // means of 0.425 and 0.21 over many throws.
    EXPECT_NEAR (medium / (3.0 * kSeeds), 0.425, 0.03);
    // Tracks above 3 are averaged over 4 per seed, against 3 per seed for tracks 1 to 3.
    EXPECT_NEAR (sparse / (4.0 * kSeeds), 0.21, 0.03);
    // About one part track in ten should use scale 2.
    EXPECT_NEAR (thirtySeconds / (double) parts, 0.1, 0.03);
    EXPECT_GT (locks, 0);
}

TEST (Randomiser, LocksCentreOnThePanelsValueAndSnapToTheRangesGrid)
{
    // Moved values at the ends of their ranges: locks clamp there and never leave.
    TaviProcessor processor;
    for (int i = 0; i < kNumRandomLockParams; ++i)
    {
        auto* param = processor.parameters.getParameter (paramId (lockableForRandom()[i]));
        // Even-indexed lockable parameters are pushed to the top of their range and odd-indexed
        // ones to the bottom, so every lock must clamp at an end.
        param->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
    }
    const auto params = lockSourceOf (processor);

    int seen = 0;
    for (int seed = 0; seed < kSeeds; ++seed)
    {
        juce::Random random (seed);
        const auto key = pickRandomKey (random);
        Track track;
        // The track index cycles through 1 to 7 as the seed changes, so each role is tested at the
        // extremes.
        randomiseTrack (track, 1 + seed % 7, key, random, params);
        for (const auto& s : track.steps)
        {
            if (s.trig == 0)
                continue;
            checkTrig (s, 1 + seed % 7, key, params);
            seen += s.lockCount;
        }
    }
    // Clamping at the ends must still leave locks being written: more than 100 over all seeds.
    EXPECT_GT (seen, 100);
}

//==============================================================================
namespace
{
// Fixture: an editor with a fixed random seed, plus a link on the same processor for reading and
// editing the live sequence.
struct RandKeyTest : ::testing::Test
{
    void SetUp() override
    {
        ed.reset (dynamic_cast<TaviEditor*> (processor.createEditor()));
        // A fixed seed makes every throw in these tests reproducible.
        ed->commands().setRandomSeed (1234);
    }
    void TearDown() override { ed.reset(); }

    void pressBand (const juce::String& label) { test::click (ed->getBandKey (label)); }

    std::unique_ptr<SeqData> liveCopy()
    {
        auto copy = std::make_unique<SeqData>();
        // The whole live sequence is copied to the heap so that later copies can be compared byte
        // for byte.
        link.readSequence ([&] (const SeqData& seq) { *copy = seq; });
        return copy;
    }

    static bool sameBytes (const void* a, const void* b, size_t n) { return std::memcmp (a, b, n) == 0; }

    // A hand-made pattern with a muted, odd-length track 3 and locks, to be thrown away.
    void fillPattern()
    {
        // Each track t gets a trig on step t, and on step t + 1 a pan lock with lockTrig set.
        // Track 2 is cut to length 1, muted and given scale 0, which are values a throw must
        // replace.
        link.editSequence ([] (SeqData& seq) {
            for (int t = 0; t < kNumTracks; ++t)
            {
                seq.tracks[t].steps[t].trig = 1;
                seq.tracks[t].steps[t].notes[0] = (int8_t) (50 + t);
                seq.tracks[t].steps[t + 1].setLock (pid::pan, 0.25f);
                seq.tracks[t].steps[t + 1].lockTrig = 1;
            }
            seq.tracks[2].length = 1;
            seq.tracks[2].on = 0;
            seq.tracks[2].scale = 0;
        });
    }

    TaviProcessor processor;
    ProcessorLink link { processor };
    std::unique_ptr<TaviEditor> ed;
};
} // namespace

TEST_F (RandKeyTest, RandThrowsTheWholePatternAndUndoRestoresItExactly)
{
    fillPattern();
    pressBand ("LOCK");
    // With LOCK pressed, a click on slot 0 selects step 0, so the test can check that RAND clears
    // the selection.
    test::click (ed->sequencer().getTrigRow(), ed->sequencer().getTrigRow().slotBounds (0).getCentre());
    ASSERT_EQ (ed->panel().selectedStep, 0);
    const auto before = liveCopy();

    pressBand ("RAND");
    const auto after = liveCopy();
    EXPECT_EQ (ed->getHint(), "random: the whole pattern, FUNC for one track");
    EXPECT_EQ (ed->panel().selectedStep, -1);
    EXPECT_EQ (link.display().lockStep, -1);
    EXPECT_EQ (after->tracks[2].on, 1); // every track unmuted
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (after->tracks[0].steps[i].trig, i % 4 == 0 ? 1 : 0);
    EXPECT_TRUE (ed->panel().hasUndo());
    EXPECT_EQ (ed->panel().undoLabel(), "RANDOM");

    // The row shows the pulse at once: the beats lit, the steps between them dark.
    ed->setZoom (100, false);
    // The panel is drawn at zoom 100 and scale 1, so slot coordinates map straight onto the shot's
    // pixels.
    const auto shot = test::shoot (*ed, 1.0f, "rand-throw");
    for (int k = 0; k < 8; ++k)
    {
        // The slot's position within the trig row is offset by the row's position on the panel,
        // and the pixel is sampled 6 px inside the slot.
        const auto at = ed->sequencer().getTrigRow().slotBounds (k).getTopLeft() + panel::layout::trigRow.getPosition().toFloat();
        const auto c = shot.at (at.x + 6.0f, at.y + 6.0f);
        // A slot counts as lit when its colour is within 6 of either accent shade.
        const bool lit = test::colourNear (c, panel::pc::accentSoft, 6) || test::colourNear (c, panel::pc::accent, 6);
        EXPECT_EQ (lit, k % 4 == 0) << k;
    }

    // Undo brings back the sequence before the throw, byte for byte, once.
    ed->commands().undoLast();
    EXPECT_TRUE (sameBytes (liveCopy().get(), before.get(), sizeof (SeqData)));
    EXPECT_EQ (ed->getHint(), "undone: random");
    // Only one throw is kept for undo, so a second undoLast finds nothing and leaves the sequence
    // unchanged.
    EXPECT_FALSE (ed->panel().hasUndo());
    ed->commands().undoLast();
    EXPECT_TRUE (sameBytes (liveCopy().get(), before.get(), sizeof (SeqData)));

    // Only the last throw is undone, and every throw is new.
    pressBand ("RAND");
    const auto first = liveCopy();
    pressBand ("RAND");
    // The generator is not reseeded between presses, so two throws in a row differ.
    EXPECT_FALSE (sameBytes (liveCopy().get(), first.get(), sizeof (SeqData)));
    ed->commands().undoLast();
    EXPECT_TRUE (sameBytes (liveCopy().get(), first.get(), sizeof (SeqData)));
}

TEST_F (RandKeyTest, FuncAndRandThrowOnlyTheArmedTrackEvenOfLengthOne)
{
    fillPattern();
    // Arming index 2 makes the hint say "track 3", since the hint numbers tracks from one.
    ed->sequencer().getPads().onArm (2);
    ASSERT_EQ (ed->panel().armedTrack, 2);
    const auto before = liveCopy();

    pressBand ("FUNC");
    pressBand ("RAND");
    const auto after = liveCopy();
    EXPECT_EQ (ed->getHint(), "random: track 3");
    EXPECT_FALSE (ed->getBandKey ("FUNC").isLit()); // F is let go

    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_EQ (sameBytes (&after->tracks[t], &before->tracks[t], sizeof (Track)), t != 2) << t;

    const auto& thrown = after->tracks[2];
    // The throw replaces the length of 1, the mute and scale 0 that fillPattern put on the armed
    // track.
    EXPECT_NE (thrown.length, 1);
    EXPECT_EQ (thrown.on, 1);
    EXPECT_NE (thrown.scale, 0);
    EXPECT_EQ (ed->panel().undoLabel(), "RANDOM");

    ed->commands().undoLast();
    EXPECT_TRUE (sameBytes (liveCopy().get(), before.get(), sizeof (SeqData)));
}
