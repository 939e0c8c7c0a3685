/*
 * Drives SamplePlayer directly on sines built in memory, then whole notes through the processor.
 * The direct tests check where playback starts and stops, forward and ping-pong loops, the
 * playback increment from file rate, oversampling, key tracking and tune, and that a crossfade
 * smooths a loop join whose length breaks the sine's phase. The last test writes a 440 Hz tone in
 * each format plus an MP3, plays keys through a LivePlayer with the oscillators off, and measures
 * the pitch by zero crossings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/LivePlayer.h"
#include "sampler/SamplePlayer.h"
#include "voice/SignalAnalysis.h"

using namespace tavi;

namespace
{
// Builds a ready LoadedSample without any engine; every channel holds the same 0.5-amplitude sine.
std::shared_ptr<LoadedSample> sineSample (double hz, double rate, int frames, int channels = 1)
{
    auto s = std::make_shared<LoadedSample>();
    s->sampleRate = rate;
    s->ready = true;
    s->channels.assign ((size_t) channels, std::vector<float> ((size_t) frames));
    for (int i = 0; i < frames; ++i)
        for (auto& ch : s->channels)
            ch[(size_t) i] = 0.5f * (float) std::sin (2.0 * std::numbers::pi * hz * i / rate);
    return s;
}

// Processes one frame at a time, calling setControl before each so the base frequency and key
// tracking hold on every frame; only the left output is kept.
std::vector<float> play (SamplePlayer& player, int samples, float baseHz = 440.0f, bool keyTrack = true)
{
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
    {
        player.setControl (baseHz, keyTrack, 1.0f, 0.0f, 0.0f, 20000.0f);
        float l = 0.0f, r = 0.0f;
        player.process (l, r);
        out.push_back (l);
    }
    return out;
}
} // namespace

TEST (SamplePlayback, StartLoopAndEndFollowTheZone)
{
    const auto sample = sineSample (441.0, 44100.0, 4000);
    PlaybackZone zone;
    zone.sample = sample.get();
    zone.start = 1000;
    zone.end = 3000;

    SamplePlayer player;
    player.prepare (44100.0f, 1);
    // The second argument places the start within the zone: 0.5 between frames 1000 and 3000 gives
    // position 2000.
    player.start (zone, 0.5f);
    EXPECT_DOUBLE_EQ (player.getPosition(), 2000.0);
    // Without key tracking, and with file and player both at 44100 Hz, the increment is 1, so 999
    // frames reach 2999, one short of the end.
    play (player, 999, 440.0f, false);
    EXPECT_TRUE (player.isPlaying());
    play (player, 2);
    EXPECT_FALSE (player.isPlaying()); // reached the zone's end

    zone.start = 0;
    // An end of -1 plays to the end of the file, here frame 4000.
    zone.end = -1;
    zone.loopMode = LoopMode::forward;
    zone.loopStart = 1000;
    zone.loopEnd = 3000;
    player.start (zone, 0.0f);
    // 20000 frames run far past frame 3000, so only the loop keeps the player going with its
    // position inside 1000 to 3000.
    play (player, 20000, 440.0f, false);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_GE (player.getPosition(), 1000.0);
    EXPECT_LT (player.getPosition(), 3000.0);

    zone.loopEnd = 5000; // beyond the file: no loop
    player.start (zone, 0.0f);
    // With the loop dropped, 4001 frames from frame 0 pass the end of the 4000-frame file.
    play (player, 4001, 440.0f, false);
    EXPECT_FALSE (player.isPlaying());

    zone.loopMode = LoopMode::pingPong; // turns at both ends
    zone.loopEnd = 3000;
    player.start (zone, 0.0f);
    // 3000 frames reach the loop end and the other 500 run backwards to about 2500, between 2000
    // and 3000.
    play (player, 3500, 440.0f, false);
    EXPECT_LT (player.getPosition(), 3000.0);
    EXPECT_GT (player.getPosition(), 2000.0);
}

TEST (SamplePlayback, TheRateFollowsFileRateOversamplingAndKeyTracking)
{
    const auto sample = sineSample (440.0, 96000.0, 1000);
    PlaybackZone zone;
    zone.sample = sample.get();
    // Root 69 is the key of 440 Hz, so a base of 440 Hz reads at the root's rate and 880 Hz at
    // twice it.
    zone.root = 69;

    SamplePlayer player;
    // 48000 Hz with an oversampling factor of 2 runs at 96000 Hz inside, the file's own rate, so
    // the root reads one frame per step.
    player.prepare (48000.0f, 2);
    player.start (zone, 0.0f);
    player.setControl (440.0f, true, 1.0f, 0.0f, 0.0f, 20000.0f);
    EXPECT_DOUBLE_EQ (player.getIncrement(), 1.0);
    player.setControl (880.0f, true, 1.0f, 0.0f, 0.0f, 20000.0f);
    EXPECT_NEAR (player.getIncrement(), 2.0, 1e-9);
    // With key tracking off the base frequency is ignored and the increment stays 1.
    player.setControl (880.0f, false, 1.0f, 0.0f, 0.0f, 20000.0f);
    EXPECT_DOUBLE_EQ (player.getIncrement(), 1.0);

    zone.tune = 100.0f; // a semitone up at the root: the note plays a semitone lower
    player.start (zone, 0.0f);
    player.setControl (440.0f, true, 1.0f, 0.0f, 0.0f, 20000.0f);
    // 100 cents is one semitone, so the increment becomes 2^(-1/12) ≈ 0.944.
    EXPECT_NEAR (player.getIncrement(), std::exp2 (-1.0 / 12.0), 1e-6);
}

TEST (SamplePlayback, ACrossfadedLoopJoinsWithoutAClick)
{
    // 441 Hz at 44.1 kHz is 100 frames a cycle; a loop of 1037 frames breaks the phase.
    const auto sample = sineSample (441.0, 44100.0, 6000);
    // Plays 20000 frames through a forward loop from 2000 to 3037 and returns the largest step
    // between neighbouring outputs from frame 4000 on, after the first pass through the loop.
    const auto largestJump = [&] (int crossfade) {
        PlaybackZone zone;
        zone.sample = sample.get();
        zone.loopMode = LoopMode::forward;
        zone.loopStart = 2000;
        zone.loopEnd = 3037;
        zone.crossfade = crossfade;
        SamplePlayer player;
        player.prepare (44100.0f, 1);
        player.start (zone, 0.0f);
        const auto out = play (player, 20000, 440.0f, false);
        double jump = 0.0;
        for (size_t i = 4000; i < out.size(); ++i)
            jump = std::max (jump, (double) std::abs (out[i] - out[i - 1]));
        return jump;
    };

    // The steepest step of 0.5·sin(2π·441·n/44100) is 0.5 × 2π × 441 / 44100 ≈ 0.0314 per frame;
    // the bare loop must jump over four times that, the crossfaded ones stay under 1.3 times.
    const double smooth = 0.5 * 2.0 * std::numbers::pi * 441.0 / 44100.0; // a sine's own steepest step
    EXPECT_GT (largestJump (0), 4.0 * smooth);
    EXPECT_LT (largestJump (300), 1.3 * smooth);
    EXPECT_LT (largestJump (100000), 1.3 * smooth); // shortened to half the loop
}

TEST (SamplePlayback, EveryFormatPlaysThroughTheProcessorAtTheKeysPitch)
{
    // A random hex suffix gives each run its own temporary folder.
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kolt-play-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    dir.createDirectory();

    // A 440 Hz tone in each format: JUCE's writers, and the MP3 encoder the setup installs.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::StringArray files;
    for (const auto* name : { "a440.wav", "a440.aiff", "a440.flac", "a440.ogg" })
    {
        const auto file = dir.getChildFile (name);
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        ASSERT_NE (format, nullptr) << name;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        const auto quality = format->getQualityOptions();
        // Two channels at 44100 Hz and 16 bits with the last quality option; the stream is
        // released only once the writer exists to own it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), 44100.0, 2, 16, {}, quality.isEmpty() ? 0 : quality.size() - 1));
        ASSERT_NE (writer, nullptr) << name;
        stream.release();
        juce::AudioBuffer<float> b (2, 88200);
        for (int i = 0; i < 88200; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 440.0 * i / 44100.0));
        // Two seconds of 440 Hz in both channels.
        writer->writeFromAudioSampleBuffer (b, 0, 88200);
        files.add (file.getFullPathName());
    }
    const auto mp3 = dir.getChildFile ("a440.mp3");
    juce::ChildProcess lame;
    // The MP3 is encoded at 192 kbit/s from the WAV just written.
    ASSERT_TRUE (lame.start (juce::StringArray { "lame", "--quiet", "-b", "192", dir.getChildFile ("a440.wav").getFullPathName(), mp3.getFullPathName() }));
    lame.waitForProcessToFinish (30000);
    files.add (mp3.getFullPathName());

    struct Case
    {
        bool keyTrack;
        int note;
        double hz;
    };
    for (const auto& path : files)
    {
        // With root 69 and key tracking, key 81 is twelve semitones up at 880 Hz and key 57 twelve
        // down at 220 Hz; without key tracking key 81 still sounds 440 Hz.
        for (const auto& c : { Case { true, 81, 880.0 }, Case { true, 57, 220.0 }, Case { false, 81, 440.0 } })
        {
            test::LivePlayer s (48000.0, 256);
            // All four oscillators are switched off so only the sample reaches the output.
            for (int osc = 0; osc < 4; ++osc)
                s.set (oscParam (osc, oscField::on), 0.0f);
            s.set (pid::sampleOn, 1.0f);
            s.set (pid::sampleKeyTrack, c.keyTrack ? 1.0f : 0.0f);
            // The filter cutoff goes to the top of its range so the filter leaves the tone
            // untouched.
            s.set (pid::fACutoff, s.processor.parameters.getParameterRange ("fACutoff").end);
            SampleZone zone;
            zone.path = path.toStdString();
            zone.root = 69;
            s.processor.sampleData.zones = { zone };
            // refreshSampleZones must follow each change to sampleData.zones before the engine
            // sees the new zone.
            s.processor.refreshSampleZones();

            s.block ({ { 0, test::LivePlayer::on (c.note) } });
            // Half a second is run and the last 0.2 seconds measured, allowing 1% of the expected
            // pitch.
            s.run (0.5);
            EXPECT_NEAR (test::zeroCrossingFrequency (s.tail (0.2), 48000.0), c.hz, c.hz * 0.01) << path << " note " << c.note;
        }
    }

    // A file that cannot be read plays nothing, and its zone stays listed.
    dir.getChildFile ("bad.wav").replaceWithText ("not audio");
    test::LivePlayer s (48000.0, 256);
    for (int osc = 0; osc < 4; ++osc)
        s.set (oscParam (osc, oscField::on), 0.0f);
    s.set (pid::sampleOn, 1.0f);
    SampleZone bad;
    bad.path = dir.getChildFile ("bad.wav").getFullPathName().toStdString();
    s.processor.sampleData.zones = { bad };
    s.processor.refreshSampleZones();
    s.block ({ { 0, test::LivePlayer::on (60) } });
    s.run (0.2);
    // An RMS under 1e-6 means the note produced silence.
    EXPECT_LT (test::rms (s.tail (0.0)), 1e-6);
    EXPECT_EQ (ProcessorTestAccess::sampleEngine (s.processor).activeZones().size(), 1u);

    dir.deleteRecursively();
}
