/*
 * Tests the voice engine through two routes: a LivePlayer that feeds MIDI blocks to a whole
 * processor, and Synth or Voice objects driven directly with copied VoiceParams. The checks cover
 * per-slot tolerances that survive every prepare, sample-exact repeatability between instances and
 * between slots, stereo mirroring after a centred stretch, exact pitch, legato slides, voice
 * allocation and stealing, matrix routing, survival of extreme settings, DC removal, and bit-exact
 * equality of voices that skip their held control side. Helpers measure DC and level over whole
 * periods, and play a scripted chord whose control changes fall between uneven render calls.
 * Voice::setCoastingAllowed is a global switch, so playChord sets it and then restores it to true.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SignalAnalysis.h"
#include "core/LivePlayer.h"
#include "dsp/ControlMath.h"
#include "persistence/PresetFormat.h"
#include "persistence/PresetManager.h"
#include "sampler/SampleEngine.h"
#include "voice/Synth.h"
#include "voice/Wavetables.h"

using namespace tavi;
using tavi::test::LivePlayer;

namespace
{

// Returns false at the first NaN or infinity; an empty vector counts as finite.
bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

// std::max (m, NaN) keeps m, so NaN samples never raise the peak; finiteness is checked separately
// with allFinite.
float peak (const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max (m, std::abs (v));
    return m;
}

// Pitch error in cents: 441 Hz against 440 Hz gives 1200 * log2 (1.00227), about 3.93 cents.
double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }

// One sine oscillator, no analogue drift: the voice's pitch is all there is.
void pureSine (LivePlayer& player)
{
    player.set (oscParam (0, oscField::wave), 3.0f);
    player.set (oscParam (1, oscField::on), 0.0f);
    player.set (pid::analogue, 0.0f);
}

// A voice rendered on its own, for comparisons between voice slots.
struct LoneVoice
{
    // The voice keeps a pointer to p, so p must outlive the LoneVoice, and later edits to p reach
    // the next render. index is the voice slot, which fixes the voice's tolerances and its spread
    // side.
    LoneVoice (const VoiceParams& p, int index, int factor = 2)
    {
        voice->setSharedParams (&p);
        voice->prepare (48000.0f, factor, index);
    }

    // Each call starts the note again at velocity 0.8 as a live note without its own params,
    // renders into fresh buffers and returns one channel.
    std::vector<float> play (int note, int samples, bool rightChannel = false)
    {
        std::vector<float> l ((size_t) samples), r ((size_t) samples);
        voice->start (note, 0.8f, Voice::live, nullptr);
        voice->render (l.data(), r.data(), samples, {});
        return rightChannel ? r : l;
    }

    // Tests reach through this pointer to render further stretches on the same voice.
    std::unique_ptr<Voice> voice = std::make_unique<Voice>();
};

// One block lets the processor build its voice params from the parameter defaults; the function
// returns them by value, as a copy the test may change.
VoiceParams defaultSound()
{
    LivePlayer player;
    player.block();
    return ProcessorTestAccess::sharedVoiceParams (player.processor);
}

} // namespace

TEST (Synth, EveryVoiceKeepsItsOwnTolerancesThroughEveryPrepare)
{
    auto synth = std::make_unique<Synth>();
    // Tolerances are snapshotted from the first prepare, at 48 kHz without oversampling.
    synth->prepare (48000.0f, 1);
    float first[Synth::kNumVoices][Voice::kNumTolerances];
    for (int v = 0; v < Synth::kNumVoices; ++v)
        std::copy_n (synth->voice (v).getTolerances(), Voice::kNumTolerances, first[v]);

    // Each tolerance must be non-zero and within its limit, and voices 0 and 1 must differ, so the
    // values cannot be a constant or a shared draw.
    const float limits[Voice::kNumTolerances] = { 5, 5, 5, 5, 0.03f, 0.03f, 0.03f, 0.03f, 0.06f, 0.06f, 0.1f };
    for (int i = 0; i < Voice::kNumTolerances; ++i)
    {
        EXPECT_LE (std::abs (first[0][i]), limits[i]);
        EXPECT_NE (first[0][i], 0.0f);
        EXPECT_NE (first[0][i], first[1][i]) << "voices differ from each other";
    }

    // Preparing again at another rate and factor, and a second Synth at a third rate, must both
    // reproduce the snapshot. The values therefore depend only on the voice slot, not on the rate,
    // the factor or the instance.
    synth->prepare (96000.0f, 4);
    auto other = std::make_unique<Synth>();
    other->prepare (44100.0f, 2);
    for (int v = 0; v < Synth::kNumVoices; ++v)
        for (int i = 0; i < Voice::kNumTolerances; ++i)
        {
            EXPECT_EQ (synth->voice (v).getTolerances()[i], first[v][i]);
            EXPECT_EQ (other->voice (v).getTolerances()[i], first[v][i]);
        }

    // The first tolerance of voice 0, from its seed by hand.
    uint32_t x = 0x7F4A7C15u + 0x9E3779B9u;
    // Three xorshift steps on the seed; the addition above wraps modulo 2^32 because x is
    // uint32_t.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The signed 32-bit result divided by 2^31 lies in -1..1, and times 5 it spans the first
    // tolerance's limit.
    EXPECT_FLOAT_EQ (first[0][0], (float) (int32_t) x / 2147483648.0f * 5.0f);
}

TEST (Synth, TwoInstancesSoundAlike)
{
    juce::MidiMessageSequence chord;
    for (const int note : { 48, 55, 60, 64, 67 })
    {
        // Velocity 100, with onsets staggered by pitch: note 48 starts at 0.01 s and note 67 at
        // about 0.014 s. All notes end at 0.6 s.
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.01 * note / 48.0);
        chord.addEvent (juce::MidiMessage::noteOff (1, note), 0.6);
    }

    render::Settings s;
    s.seconds = 1.0;
    std::vector<juce::AudioBuffer<float>> outputs;
    for (int instance = 0; instance < 2; ++instance)
    {
        TaviProcessor p;
        // Full analogue drift, noise and a wide spread: every random-looking part must still
        // repeat exactly between processors.
        for (const auto& [index, raw] : { std::pair { pid::analogue, 100.0f }, { pid::noiseOn, 1.0f }, { pid::spread, 60.0f } })
        {
            // Raw values go through convertTo0to1 and the host-notifying setter, the same path a
            // host automation change takes.
            auto* param = p.parameters.getParameter (paramId (index));
            param->setValueNotifyingHost (param->convertTo0to1 (raw));
        }
        outputs.push_back (render::render (p, s, chord).audio);
    }

    // Without this guard, two silent renders would match trivially.
    ASSERT_GT (outputs[0].getMagnitude (0, outputs[0].getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < outputs[0].getNumSamples(); ++i)
            ASSERT_EQ (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (Synth, WithoutAnalogueEveryVoiceSlotSoundsTheSameApartFromItsSpreadSide)
{
    auto p = defaultSound();
    // With analogue at 0 the slot tolerances are switched out, so only the spread side can tell
    // slots apart.
    p.analogue = 0.0f;
    p.spread = 0.7f;
    constexpr int n = 24000; // long enough for several drift targets

    // The even slots must equal slot 0 sample for sample; slot 1, on the other spread side, must
    // give on its right channel what slot 0 gives on its left.
    const auto reference = LoneVoice (p, 0).play (57, n);
    for (int index = 2; index < Synth::kNumVoices; index += 2)
        EXPECT_EQ (LoneVoice (p, index).play (57, n), reference) << "voice " << index;

    // The other spread side mirrors the image.
    EXPECT_EQ (LoneVoice (p, 1).play (57, n, true), reference);

    // With the tolerances switched in, the slots differ.
    p.analogue = 1.0f;
    // Both voices are rendered with identical input, so any difference comes from the slot
    // tolerances.
    EXPECT_NE (LoneVoice (p, 2).play (57, n), LoneVoice (p, 0).play (57, n));
}

// A centred voice lets its right decimator rest and hands it the left's state once the
// image widens. Panned one way, the right side must then be the left side panned the
// other way, bit for bit, over the decimators' whole history span after the switch.
// (Later on the two drift apart by rounding: the engine does not compute the two pans
// as exact mirrors, with or without the resting decimator.)
TEST (Synth, AVoicePannedAfterACentredStretchMirrorsThePanTheOtherWay)
{
    for (const int factor : { 2, 4 })
    {
        std::vector<float> sides[2];
        for (int side = 0; side < 2; ++side)
        {
            auto p = defaultSound();
            LoneVoice lone (p, 0, factor);
            auto& v = *lone.voice;
            v.start (50, 0.8f, Voice::live, nullptr);
            std::vector<float> l (3000), r (3000);
            // Centred, both channels must match exactly before the pan changes.
            v.render (l.data(), r.data(), 3000, {}); // centred, long enough to settle
            EXPECT_EQ (l, r);

            // The voice reads p through the pointer given in LoneVoice, so this pan takes effect
            // on the next render without a restart.
            p.pan = side == 0 ? 0.6f : -0.6f;
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            v.render (l.data(), r.data(), 3000, {});
            // Panned right, the right channel is kept; panned left, the left. The two kept
            // channels should be the same signal.
            sides[side] = side == 0 ? r : l;
        }
        // Guards against two silent channels comparing equal.
        EXPECT_GT (peak (sides[0]), 0.1f);
        // Only the first 200 samples after the switch are compared, the span the comment above the
        // test requires to be exact.
        for (size_t i = 0; i < 200; ++i)
            ASSERT_EQ (sides[0][i], sides[1][i]) << "oversampling " << factor << ", sample " << i;
    }
}

TEST (Synth, PitchFollowsNoteBendAndOctaveExactly)
{
    struct Case
    {
        const char* what;
        // octaveChoice 1 is the A 440 reference, and each step doubles the pitch (0 gives 220, 3
        // gives 1760). bendRangeChoice 0, 1 and 2 give 2, 12 and 48 semitones in these cases.
        // wheel is the 14-bit pitch-wheel value with 0x2000 at centre.
        int octaveChoice, bendRangeChoice, wheel, note;
        double expectedHz;
    };
    // Worked bends: 0x3FFF is 8191 steps above centre, so it reaches 8191/8192 of 2 semitones.
    // 0x1000 is 4096 below centre, half of range 48, so -24 semitones and 440 / 4 = 110 Hz. Note
    // 81 bent fully down by 12 returns to A 440.
    const Case cases[] = {
        { "A 440", 1, 0, 0x2000, 69, 440.0 },
        { "32' octave", 0, 0, 0x2000, 69, 220.0 },
        { "8' octave", 2, 0, 0x2000, 69, 880.0 },
        { "4' octave", 3, 0, 0x2000, 69, 1760.0 },
        { "bend fully down, range 2", 1, 0, 0, 69, 440.0 * std::pow (2.0, -2.0 / 12.0) },
        { "bend fully up, range 2", 1, 0, 0x3FFF, 69, 440.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) },
        { "bend down, range 12", 1, 1, 0, 81, 440.0 },
        { "bend half down, range 48", 1, 2, 0x1000, 69, 440.0 / 4.0 },
        { "middle C", 1, 0, 0x2000, 60, 440.0 * std::pow (2.0, -9.0 / 12.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LivePlayer player;
        pureSine (player);
        player.set (oscParam (0, oscField::octave), (float) c.octaveChoice);
        player.set (pid::bendRange, (float) c.bendRangeChoice);
        // Both events sit at sample 0 with the wheel listed first, so the note starts already
        // bent.
        player.block ({ { 0, juce::MidiMessage::pitchWheel (1, c.wheel) }, { 0, LivePlayer::on (c.note) } });
        // After 1.2 s the last 0.2 s is measured by zero crossings and must lie within 0.1 cent.
        player.run (1.2);

        const double hz = test::zeroCrossingFrequency (player.tail (0.2), player.sampleRate);
        EXPECT_NEAR (cents (hz, c.expectedHz), 0.0, 0.1) << hz << " Hz";
    }
}

TEST (Synth, ALegatoSlideOntoAReleasedVoiceResumesAtDecayAndGlides)
{
    auto p = defaultSound();
    p.analogue = 0.0f;
    auto synth = std::make_unique<Synth>();
    synth->prepare (48000.0f, 1);
    synth->sharedParams() = p;
    std::vector<float> l (48000), r (48000);

    // A sequencer note with its own params: 0.25 s held, then 0.1 s into its release. The buffers
    // are reused and their audio is ignored.
    auto* v = synth->noteOn (60, 1.0f, Voice::sequencer, &p);
    synth->render (l.data(), r.data(), 12000);
    synth->noteOff (60, Voice::sequencer);
    synth->render (l.data(), r.data(), 4800);
    const float releasedLevel = v->envelope (Voice::ampEnvelope).getLevel();
    ASSERT_EQ (v->ampStage(), Envelope::release);

    // findSlideVoice matches on the track, so only track 2 finds this released voice.
    v->track = 2;
    ASSERT_EQ (synth->findSlideVoice (2), v);
    EXPECT_EQ (synth->findSlideVoice (1), nullptr) << "another track's voice";
    // Sliding from note 60 to 67 leaves glideOffset at the old note minus the new one, -7
    // semitones, with every envelope resumed at decay and the age reset.
    v->slide (67, 0.5f, p, 0.1f);
    for (int e = 0; e < Voice::numEnvelopes; ++e)
        EXPECT_EQ (v->envelope (e).getStage(), Envelope::decay);
    EXPECT_EQ (v->glideOffset, -7.0f);
    EXPECT_EQ (v->age, 0u);

    // Decay heads for the sustain from wherever the release left the level; an
    // attack would aim above full level.
    synth->render (l.data(), r.data(), 1);
    EXPECT_NE (v->ampStage(), Envelope::attack);
    EXPECT_GT (v->envelope (Voice::ampEnvelope).getLevel(), releasedLevel - 0.01f);
    EXPECT_LE (v->envelope (Voice::ampEnvelope).getLevel(), p.ampEnv.sustain);
    // Pitch is counted in semitones from note 69: 67 - 69 - 7 = -9, which is note 60.
    EXPECT_NEAR (v->getLastPitch(), 67.0f - 69.0f - 7.0f, 0.01f) << "starts from the old note";

    // 24000 samples is 0.5 s. After that glideOffset must be exactly 0, not merely small, and the
    // pitch must be 67 - 69 = -2.
    synth->render (l.data(), r.data(), 24000); // five glide time constants
    EXPECT_EQ (v->glideOffset, 0.0f);
    EXPECT_NEAR (v->getLastPitch(), -2.0f, 1.0e-4f);
    EXPECT_EQ (v->note, 67);
}

TEST (Synth, LiveAndSequencerNotesOfOnePitchTakeSeparateVoices)
{
    auto p = defaultSound();
    auto synth = std::make_unique<Synth>();
    synth->prepare (48000.0f, 1);
    synth->sharedParams() = p;

    // The live note carries no params and uses the shared ones; the sequencer note gets its own
    // from &p.
    auto* live = synth->noteOn (60, 1.0f, Voice::live, nullptr);
    auto* sequenced = synth->noteOn (60, 1.0f, Voice::sequencer, &p);
    EXPECT_NE (live, sequenced);
    // A second note-on of the same pitch and source returns the voice already playing it, so the
    // count stays at 2.
    EXPECT_EQ (synth->noteOn (60, 0.5f, Voice::sequencer, &p), sequenced);
    EXPECT_EQ (synth->noteOn (60, 0.5f, Voice::live, nullptr), live);
    EXPECT_EQ (synth->countActiveVoices(), 2);
    EXPECT_FALSE (live->hasOwnParams);
    EXPECT_TRUE (sequenced->hasOwnParams);
    // A voice not yet given a track holds -1.
    EXPECT_EQ (sequenced->track, -1);

    // The note-off names the live source, so the sequencer voice of the same pitch keeps sounding.
    synth->noteOff (60, Voice::live);
    EXPECT_EQ (live->ampStage(), Envelope::release);
    EXPECT_NE (sequenced->ampStage(), Envelope::release);
}

TEST (Synth, StealingAmongVoicesOfEqualAgeTakesTheHighestIndex)
{
    auto p = defaultSound();
    auto synth = std::make_unique<Synth>();
    synth->prepare (48000.0f, 1);
    synth->sharedParams() = p;
    // All slots fill from the lowest index; notes 40 + i land in slot i.
    for (int i = 0; i < Synth::kNumVoices; ++i)
        ASSERT_EQ (synth->noteOn (40 + i, 1.0f, Voice::live, nullptr), &synth->voice (i)) << "idle voices first, lowest index";

    // Every voice is held and none has rendered, so all ages are equal and the steal takes the
    // last slot.
    EXPECT_EQ (synth->noteOn (70, 1.0f, Voice::live, nullptr), &synth->voice (15));

    // Two released voices of equal age: the higher one goes first, before any held voice.
    synth->noteOff (43, Voice::live);
    synth->noteOff (46, Voice::live);
    EXPECT_EQ (synth->noteOn (71, 1.0f, Voice::live, nullptr), &synth->voice (6));
    EXPECT_EQ (synth->noteOn (72, 1.0f, Voice::live, nullptr), &synth->voice (3));
}

TEST (Synth, EveryMatrixSourceReachesTheVoice)
{
    struct Case
    {
        int source;
        float (*expected) (const Voice&);
    };
    // Slot 4 routes the source to blend at -50, so the matrix amount should be -0.5 times the
    // source value. Key 76 gives (76 - 60) / 12, about 1.33; aftertouch 90 and mod wheel 40 are
    // scaled by 127. The LFO cases have no closed-form value and only need to move the
    // destination.
    const Case cases[] = {
        { modSrc::envFilter, [] (const Voice& v) { return v.envelope (Voice::filterEnvelope).getLevel(); } },
        { modSrc::envAmp, [] (const Voice& v) { return v.envelope (Voice::ampEnvelope).getLevel(); } },
        { modSrc::env3, [] (const Voice& v) { return v.envelope (Voice::envelope3).getLevel(); } },
        { modSrc::velocity, [] (const Voice&) { return 100.0f / 127.0f; } },
        { modSrc::aftertouch, [] (const Voice&) { return 90.0f / 127.0f; } },
        { modSrc::modWheel, [] (const Voice&) { return 40.0f / 127.0f; } },
        { modSrc::key, [] (const Voice&) { return (76.0f - 60.0f) / 12.0f; } },
        { modSrc::random, [] (const Voice& v) { return v.getNoteRandom(); } },
        { modSrc::lfo1, nullptr },
        { modSrc::lfo2, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("source " + std::to_string (c.source));
        LivePlayer player;
        player.set (pid::envMS, 50.0f);
        player.set (modSrcParam (4), (float) c.source);
        player.set (modDstParam (4), (float) modDst::blend);
        player.set (modAmtParam (4), -50.0f);
        player.block ({ { 0, juce::MidiMessage::channelPressureChange (1, 90) },
                        { 0, juce::MidiMessage::controllerEvent (1, 1, 40) },
                        { 0, LivePlayer::on (76) } });
        player.run (0.1);

        const auto& v = player.voice (0);
        const float amount = v.getMatrix().amount (modDst::blend);
        if (c.expected != nullptr)
        {
            // A zero source would make the match trivial, so it is ruled out first.
            EXPECT_NE (c.expected (v), 0.0f);
            EXPECT_NEAR (amount, -0.5f * c.expected (v), 2.0e-3f);
        }
        else
        {
            EXPECT_GT (std::abs (amount), 1.0e-3f) << "the LFO moves the destination";
        }
        // The filters receive the matrix amount clamped to 0..1, bit for bit.
        EXPECT_EQ (v.getFilters().getBlend(), std::clamp (amount, 0.0f, 1.0f)) << "the filters see it";
    }
}

TEST (Synth, TheModWheelOnAmpCanSilenceAVoice)
{
    LivePlayer player;
    // Mod wheel at -100 on amp: at wheel 0 the voice sounds, and at full wheel it should be
    // silent.
    player.set (modSrcParam (0), (float) modSrc::modWheel);
    player.set (modDstParam (0), (float) modDst::amp);
    player.set (modAmtParam (0), -100.0f);
    player.block ({ { 0, LivePlayer::on (60) } });
    player.run (0.2);
    EXPECT_GT (peak (player.tail (0.1)), 0.01f);

    // Silent once the DC blocker has let go of the last offset (its corner is 5 Hz).
    player.block ({ { 0, juce::MidiMessage::controllerEvent (1, 1, 127) } });
    player.run (0.5);
    EXPECT_LT (peak (player.tail (0.45)), 1.0e-6f);
    // The note is still held, so the voice stays active while it is silent.
    EXPECT_EQ (player.processor.activeVoices.load(), 1) << "muted, not released";
}

// Abuse: the output stays finite and comes back to silence.
TEST (Synth, SurvivesFullResonanceWithDriveAndMinutesOfSilence)
{
    // A 512-sample block at 48 kHz; three notes spread over the keyboard with both filters at full
    // resonance and drive.
    LivePlayer player (48000.0, 512);
    for (const int index : { pid::fARes, pid::fBRes })
        player.set (index, 100.0f);
    for (const int index : { pid::fADrive, pid::fBDrive })
        player.set (index, 100.0f); // clamped to the top of the range
    player.set (pid::blend, 50.0f);
    player.set (pid::noiseOn, 1.0f);
    player.set (pid::analogue, 100.0f);

    player.block ({ { 0, LivePlayer::on (24) }, { 0, LivePlayer::on (60) }, { 0, LivePlayer::on (108) } });
    player.run (2.0);
    player.block ({ { 0, LivePlayer::off (24) }, { 0, LivePlayer::off (60) }, { 0, LivePlayer::off (108) } });
    // Two minutes after release, the last 100 s must be exactly zero and no voice may remain
    // active.
    player.run (120.0);

    EXPECT_TRUE (allFinite (player.left));
    EXPECT_TRUE (allFinite (player.right));
    EXPECT_GT (peak (player.left), 0.01f);
    EXPECT_EQ (peak (player.tail (100.0)), 0.0f);
    EXPECT_EQ (player.processor.activeVoices.load(), 0);

    // A note after the silence sounds normally.
    player.block ({ { 0, LivePlayer::on (60) } });
    player.run (0.2);
    EXPECT_GT (peak (player.tail (122.1)), 0.01f);
    EXPECT_TRUE (allFinite (player.tail (122.0)));
}

TEST (Synth, SurvivesEveryMatrixSlotAtFullScaleOnEveryDestination)
{
    // Every destination both stacked (all twelve slots on it) and spread (one slot each).
    struct Layout
    {
        bool stacked;
        int first;
    };
    std::vector<Layout> layouts;
    // One stacked layout for each destination from 1 up, then spread layouts whose starting points
    // step by the slot count, so every destination from 1 up is covered both ways.
    for (int d = 1; d < kNumModDestinations; ++d)
        layouts.push_back ({ true, d });
    for (int d = 1; d < kNumModDestinations; d += kNumModSlots)
        layouts.push_back ({ false, d });

    for (const float sign : { 1.0f, -1.0f })
    {
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE ((layout.stacked ? "stacked on " : "spread from ") + std::to_string (layout.first) + (sign > 0 ? " +" : " -"));
            LivePlayer player (48000.0, 256);
            // Accuracy 0, full resonance on filter A, and oscillator 2 on at full FM are added to
            // the matrix load.
            player.set (pid::accuracy, 0.0f);
            for (int slot = 0; slot < kNumModSlots; ++slot)
            {
                // Spread slots take consecutive destinations, wrapping within
                // 1..kNumModDestinations - 1: slot s gets 1 + (first - 1 + s) mod
                // (kNumModDestinations - 1).
                const int destination = layout.stacked ? layout.first : 1 + (layout.first - 1 + slot) % (kNumModDestinations - 1);
                // Sources cycle through 1..kNumModSources - 1 slot by slot.
                player.set (modSrcParam (slot), (float) (1 + slot % (kNumModSources - 1)));
                player.set (modDstParam (slot), (float) destination);
                player.set (modAmtParam (slot), sign * 100.0f);
            }
            player.set (pid::fARes, 100.0f);
            player.set (oscParam (2, oscField::on), 1.0f);
            player.set (oscParam (2, oscField::fm), 100.0f);

            // Mod wheel and aftertouch at maximum, and notes at both ends of the MIDI range plus
            // the middle, started at samples 0, 3 and 9.
            player.block ({ { 0, juce::MidiMessage::controllerEvent (1, 1, 127) },
                            { 0, juce::MidiMessage::channelPressureChange (1, 127) },
                            { 0, LivePlayer::on (0) },
                            { 3, LivePlayer::on (127) },
                            { 9, LivePlayer::on (64) } });
            player.run (0.1);
            player.block ({ { 0, LivePlayer::off (0) }, { 0, LivePlayer::off (127) }, { 0, LivePlayer::off (64) } });
            player.run (0.05);

            ASSERT_TRUE (allFinite (player.left));
            ASSERT_TRUE (allFinite (player.right));
            // A non-finite pitch in any of the three voices fails the test even if the audio is
            // still finite.
            for (int v = 0; v < 3; ++v)
                ASSERT_TRUE (std::isfinite (player.voice (v).getLastPitch()));
        }
    }
}

namespace
{

// The mean and the level of whole periods of f0 from `fromSeconds` on, for about a second.
struct DcAndLevel
{
    // Mean and RMS of the measured stretch.
    double dc, rms;
};

DcAndLevel measurePeriods (const std::vector<float>& x, double rate, double f0, double fromSeconds)
{
    // Period in samples. count spans floor(f0) whole periods, about one second. At 48 kHz and
    // 32.70 Hz the period is 1467.8 samples, and 32 periods give 46968 samples. Whole periods
    // cancel the tone, so the mean is the DC alone.
    const double period = rate / f0;
    const auto from = (size_t) (fromSeconds * rate);
    const auto count = (size_t) std::lround (std::floor (rate / period) * period);
    double sum = 0.0, squares = 0.0;
    // Samples past the end of x are skipped, but the sums are still divided by count.
    for (size_t i = from; i < from + count && i < x.size(); ++i)
    {
        sum += x[i];
        squares += (double) x[i] * x[i];
    }
    return { sum / (double) count, std::sqrt (squares / (double) count) };
}

// One oscillator of this wave and shape, both filters open, full sustain.
void openSingleOscillator (LivePlayer& player, int wave, float shape)
{
    // Starts from the one-oscillator, drift-free setup, then opens both filter cutoffs to 20 kHz
    // and zeroes the filter A resonance, envelope and key amounts and the velocity-to-amp amount.
    pureSine (player);
    player.set (oscParam (0, oscField::wave), (float) wave);
    player.set (oscParam (0, oscField::shape), shape);
    for (const int p : { pid::fACutoff, pid::fBCutoff })
        player.set (p, 20000.0f);
    for (const int p : { pid::fARes, pid::fAEnv, pid::fAKey, pid::velAmp })
        player.set (p, 0.0f);
    player.set (pid::envAS, 100.0f);
}

// Equal temperament with note 69 at 440 Hz; note 24 is about 32.70 Hz.
double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

} // namespace

// A pulse away from half width is mostly DC; what leaves the voices carries none, for
// every wave and shape, at every rate and accuracy.
TEST (Synth, TheVoiceSumCarriesNoDC)
{
    // Runs 1.7 s and measures from 0.6 s over about a second, which fits inside the render.
    const auto dcOf = [] (double rate, int accuracy, int wave, float shape, int note) {
        LivePlayer player (rate, 256);
        player.set (pid::accuracy, (float) accuracy);
        openSingleOscillator (player, wave, shape);
        player.block ({ { 0, LivePlayer::on (note) } });
        player.run (1.7);
        const auto m = measurePeriods (player.left, rate, noteHz (note), 0.6);
        // A silent output would show no DC, so a minimum level is required.
        EXPECT_GT (m.rms, 0.005) << "silent";
        return std::abs (m.dc);
    };

    // At 48 kHz and accuracy 1: three notes, eight waves and five shapes, 120 cases.
    for (const int note : { 24, 48, 96 })
        for (int wave = 0; wave < 8; ++wave)
            for (const float shape : { 0.0f, 10.0f, 50.0f, 90.0f, 100.0f })
                EXPECT_LT (dcOf (48000.0, 1, wave, shape, note), 0.001)
                    << "note " << note << ", wave " << wave << ", shape " << shape;

    // One setting is repeated at two other rates and at every accuracy.
    for (const double rate : { 44100.0, 96000.0 })
        for (const int accuracy : { 0, 1, 2 })
            EXPECT_LT (dcOf (rate, accuracy, 1, 10.0f, 48), 0.001) << rate << " Hz, accuracy " << accuracy;
}

// The DC blocker sits far below the bass: a 40 Hz saw keeps its level within 0.1 dB of
// the same voice heard without it.
TEST (Synth, TakingTheDCAwayLeavesA40HzSawAtItsLevel)
{
    LivePlayer player;
    openSingleOscillator (player, 0, 50.0f);
    player.set (oscParam (0, oscField::detune), 50.0f); // note 27 + 50 cents: 40.0 Hz
    player.block();
    // Captures the params after one block so that the two synths below share the same sound.
    const auto p = ProcessorTestAccess::sharedVoiceParams (player.processor);
    // noteHz (27) is about 38.89 Hz; raised by 50 cents it is about 40.03 Hz.
    const double rate = 48000.0, f0 = noteHz (27) * std::pow (2.0, 50.0 / 1200.0);
    const int n = 96000;

    auto synth = std::make_unique<Synth>();
    synth->prepare ((float) rate, 2);
    synth->sharedParams() = p;
    auto* voice = synth->noteOn (27, 1.0f, Voice::live, nullptr);
    std::vector<float> blocked ((size_t) n), blockedRight ((size_t) n);
    // Rendering through the Synth applies its DC blocker to the voice sum.
    synth->render (blocked.data(), blockedRight.data(), n);

    auto alone = std::make_unique<Synth>();
    alone->prepare ((float) rate, 2);
    alone->sharedParams() = p;
    auto* rawVoice = alone->noteOn (27, 1.0f, Voice::live, nullptr);
    // Both notes must land in the same slot, or different tolerances would change the level.
    ASSERT_EQ (rawVoice - &alone->voice (0), voice - &synth->voice (0));
    std::vector<float> raw ((size_t) n), rawRight ((size_t) n);
    // Rendering the voice directly skips the Synth's output stage, giving the level without the
    // blocker.
    rawVoice->render (raw.data(), rawRight.data(), n, alone->getPerformance());

    const auto with = measurePeriods (blocked, rate, f0, 0.5);
    const auto without = measurePeriods (raw, rate, f0, 0.5);
    ASSERT_GT (without.rms, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (with.rms / without.rms), 0.0, 0.1);
}

namespace
{

// A three-note chord with a glide, the performance controls moving between render calls
// of uneven length, then released: both channels, and whether some voice skipped its
// control side at some point.
struct ChordRun
{
    std::vector<float> audio;
    bool coasted = false;
};

ChordRun playChord (const VoiceParams& params, int factor, bool allowCoasting, const LoadedSample* sample = nullptr)
{
    // Sets the global switch for every voice; it is reset to true before returning.
    Voice::setCoastingAllowed (allowCoasting);
    auto synth = std::make_unique<Synth>();
    synth->prepare (48000.0f, factor);
    Voice* voices[3] {};
    const int notes[3] { 48, 55, 64 };
    for (int k = 0; k < 3; ++k)
    {
        // Velocities 0.3, 0.55 and 0.8. Each voice gets &params, which must outlive the run.
        voices[k] = synth->noteOn (notes[k], 0.3f + 0.25f * (float) k, Voice::live, &params);
        if (sample != nullptr)
        {
            PlaybackZone zone;
            zone.sample = sample;
            // Each chord voice also plays the sample when one is given.
            voices[k]->startSample (zone);
        }
    }

    ChordRun run;
    // Seven uneven stretch lengths repeat over 60 calls, so changes land at varied offsets.
    const int lengths[] { 256, 100, 37, 256, 512, 19, 256 };
    std::vector<float> l, r;
    // Script: call 4 slides the top note to 67, 14 moves the mod wheel, 18 resets it and adds
    // aftertouch and bend, 26 releases note 55, and 40 silences everything.
    for (int call = 0; call < 60; ++call)
    {
        if (call == 4)
            voices[2]->slide (67, 0.7f, params, 0.04f);
        if (call == 14)
            synth->setModWheel (0.4f);
        if (call == 18)
        {
            synth->setModWheel (0.0f);
            synth->setAftertouch (0.5f);
            synth->setPitchBend (0.3f);
        }
        if (call == 26)
            synth->noteOff (55, Voice::live);
        if (call == 40)
            synth->allSoundOff();

        const int n = lengths[call % 7];
        l.assign ((size_t) n, 0.0f);
        r.assign ((size_t) n, 0.0f);
        synth->render (l.data(), r.data(), n);
        // Each call appends its left stretch and then its right, so both runs must match stretch
        // for stretch.
        run.audio.insert (run.audio.end(), l.begin(), l.end());
        run.audio.insert (run.audio.end(), r.begin(), r.end());
        // Records whether any active voice coasted at the end of any stretch.
        for (int v = 0; v < Synth::kNumVoices; ++v)
            run.coasted = run.coasted || (synth->voice (v).isActive() && synth->voice (v).coastedAtLastStretchEnd());
    }
    Voice::setCoastingAllowed (true);
    return run;
}

// Builds the voice params from a full array of raw parameter values.
VoiceParams soundFrom (const float* values)
{
    VoiceParams p;
    buildVoiceParams (values, 120.0, p);
    return p;
}

} // namespace

// A voice whose control inputs all hold skips its control side; it must sound exactly,
// bit for bit, as a voice that computes every host sample, whatever holds or moves.
TEST (Synth, AVoiceThatSkipsItsHeldControlsSoundsExactlyAsOneThatComputesThem)
{
    std::vector<float> plain (kNumParams);
    for (int i = 0; i < kNumParams; ++i)
        plain[(size_t) i] = paramDefault (i);
    // Analogue off removes drift, which would stop coasting on its own (see the "drift" case).
    plain[pid::analogue] = 0.0f;

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> changes;
        // Whether a skipping run is expected to coast at some point; checking this keeps the
        // equality test from passing without ever taking the skipping path.
        bool coasts;
        bool sampled = false;
    };
    const Case cases[] {
        { "plain", {}, true },
        { "filter envelope decaying into sustain", { { pid::fAEnv, 40.0f }, { pid::fBEnv, -20.0f } }, true },
        { "velocity and the mod wheel in the matrix",
          { { modSrcParam (0), (float) modSrc::velocity }, { modDstParam (0), (float) modDst::filterACutoff },
            { modAmtParam (0), 30.0f }, { modSrcParam (1), (float) modSrc::modWheel },
            { modDstParam (1), (float) modDst::pan }, { modAmtParam (1), -50.0f } },
          true },
        { "amp envelope on the pan until it sustains",
          { { modSrcParam (0), (float) modSrc::envAmp }, { modDstParam (0), (float) modDst::pan },
            { modAmtParam (0), 60.0f }, { pid::envAD, 0.02f } },
          true },
        { "velocity deepens LFO 1", // the LFO is heard: never skips
          { { modSrcParam (0), (float) modSrc::velocity }, { modDstParam (0), (float) modDst::lfo1Depth },
            { modAmtParam (0), 40.0f }, { pid::lfo1Delay, 0.05f } },
          false },
        { "the mod wheel deepens LFO 1, which runs on unheard until then",
          { { modSrcParam (0), (float) modSrc::modWheel }, { modDstParam (0), (float) modDst::lfo1Depth },
            { modAmtParam (0), 50.0f }, { pid::lfo1Rate, 7.3f } },
          true },
        { "square, triangle, sine and a wavetable in runs",
          { { oscParam (0, oscField::wave), 1.0f }, { oscParam (1, oscField::wave), 2.0f },
            { oscParam (2, oscField::on), 1.0f }, { oscParam (2, oscField::wave), 3.0f },
            { oscParam (3, oscField::on), 1.0f }, { oscParam (3, oscField::wave), 5.0f } },
          true },
        { "drift", { { pid::analogue, 60.0f } }, false },
        { "a short sample panned left",
          { { pid::sampleOn, 1.0f }, { pid::sampleLevel, -6.0f }, { pid::samplePan, -70.0f } },
          true,
          true },
    };

    // Ends within the first few render calls; its pan makes the voices stereo until then.
    LoadedSample noise;
    // 300 mono frames of noise: the first 256-sample call nearly exhausts it.
    noise.sampleRate = 48000.0;
    noise.ready = true;
    noise.channels.assign (1, std::vector<float> (300));
    // Fixed seed, so both runs of a case hear the same sample.
    uint32_t seed = 1;
    for (auto& x : noise.channels[0])
        x = control::bipolar (control::xorshift (seed));

    for (const auto& c : cases)
        for (const int factor : { 1, 2, 4 })
        {
            SCOPED_TRACE (::testing::Message() << c.name << ", factor " << factor);
            auto values = plain;
            for (const auto& [index, value] : c.changes)
                values[(size_t) index] = value;
            const auto sound = soundFrom (values.data());
            const auto* sample = c.sampled ? &noise : nullptr;
            // The reference run never skips; the second may skip wherever its controls hold.
            const auto computed = playChord (sound, factor, false, sample);
            const auto skipping = playChord (sound, factor, true, sample);
            // With skipping disallowed, no voice may report having coasted.
            EXPECT_FALSE (computed.coasted);
            EXPECT_EQ (skipping.coasted, c.coasts);
            ASSERT_EQ (computed.audio.size(), skipping.audio.size());
            EXPECT_TRUE (computed.audio == skipping.audio);
        }

    // Factory sounds: filter envelopes, LFOs and matrices as musicians meet them.
    const auto bank = parseFactoryBank (PresetManager::compiledFactoryBankText());
    // Every fifth factory preset at factor 2, starting from the default values before the preset's
    // own are read.
    ASSERT_GT (bank.size(), 200u);
    int coasting = 0;
    for (size_t i = 0; i < bank.size(); i += 5)
    {
        SCOPED_TRACE (bank[i].name);
        std::vector<float> values (kNumParams);
        for (int k = 0; k < kNumParams; ++k)
            values[(size_t) k] = paramDefault (k);
        ASSERT_TRUE (readSoundFromFactory (bank[i].object, values.data()));
        const auto sound = soundFrom (values.data());
        const auto computed = playChord (sound, 2, false);
        const auto skipping = playChord (sound, 2, true);
        coasting += skipping.coasted ? 1 : 0;
        EXPECT_TRUE (computed.audio == skipping.audio);
    }
    // At least six presets must coast, so the preset comparison actually exercises the skipping
    // path.
    EXPECT_GT (coasting, 5);
}
