/*
 * Exercises the sample engine on audio files written into a per-fixture temporary folder. It
 * checks decoding of each format to float channels at the file's own rate and pitch, and the exact
 * error text for unreadable, empty, missing and non-regular files. It checks that a WAV yields
 * only the data it holds and that every spelling of a path shares one decode. Zone tests cover
 * first-match lookup by key and velocity, and decodes that outlive deleted files. A decode is
 * freed only at a setZones call once no zone, outside pointer or sounding player holds it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "FifoFile.h"
#include "LyingWav.h"
#include "sampler/AudioFormats.h"
#include "sampler/SamplePlayer.h"
#include "sampler/SampleEngine.h"

using namespace tavi;

namespace
{

// A scratch folder of audio files written by the test itself.
struct SampleFolder
{
    // Formats are registered before the engine is given the manager, and the folder exists before
    // tone() writes into it.
    SampleFolder()
    {
        registerSampleFormats (formats);
        engine.setFormatManager (&formats);
        dir.createDirectory();
    }
    // Removes every file a test wrote, links and FIFOs included, when the fixture goes out of
    // scope.
    ~SampleFolder() { dir.deleteRecursively(); }

    // A 440 Hz tone of `frames` frames, written with JUCE's writer for the extension.
    juce::File tone (const juce::String& name, int channels, double rate, int bits, int frames = 22050)
    {
        // The writer is chosen by extension, so the name decides the format; the default 22050
        // frames at 44100 Hz last half a second.
        auto file = dir.getChildFile (name);
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 440.0 * i / rate));

        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
        const auto options = format->getQualityOptions();
        // The last of the format's quality options is used, or index 0 when the format offers
        // none.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), rate, (unsigned) channels, bits, {}, options.isEmpty() ? 0 : options.size() - 1));
        // On failure the stream still belongs to the unique_ptr and is closed here; the empty File
        // returned makes the caller's existsAsFile check fail.
        if (writer == nullptr)
            return {};
        // Once the writer exists it owns the stream, so the unique_ptr must let go of it or the
        // stream would be deleted twice.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        // The writer is destroyed on return, which finishes the file before anything reads it.
        return file;
    }

    // A random 64-bit hex suffix keeps concurrent fixtures from sharing a folder.
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-samples-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    juce::AudioFormatManager formats;
    SampleEngine engine;
};

// From the upward zero crossings of the middle half (coded files have a quiet,
// noisy lead-in and tail).
double toneFrequency (const LoadedSample& s)
{
    const auto& x = s.channels[0];
    int crossings = 0;
    size_t first = 0, last = 0;
    // Starting at size / 4 also keeps i - 1 in range; for 22050 frames the scan covers frames 5512
    // to 16536.
    for (size_t i = x.size() / 4; i < 3 * x.size() / 4; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Records the index of the first crossing; each later crossing only moves last.
            first = crossings++ == 0 ? i : first;
            last = i;
        }
    // N crossings span N - 1 whole cycles: 110 crossings over 10925 frames at 44100 Hz give 109 ×
    // 44100 / 10925 ≈ 440 Hz. Fewer than two crossings give 0, which fails any pitch check.
    return crossings < 2 ? 0.0 : (crossings - 1) * s.sampleRate / (double) (last - first);
}

// Builds a zone for an absolute path; velocities default to the full 0 to 127 range, and root and
// the other fields keep SampleZone's defaults.
SampleZone zone (const juce::File& file, int keyLow, int keyHigh, int velocityLow = 0, int velocityHigh = 127)
{
    SampleZone z;
    z.path = file.getFullPathName().toStdString();
    z.keyLow = keyLow;
    z.keyHigh = keyHigh;
    z.velocityLow = velocityLow;
    z.velocityHigh = velocityHigh;
    return z;
}

} // namespace

// Each file is written at the given channel count, rate and bit depth, and must decode with
// exactly that channel count and rate and a 440 Hz tone within 2 Hz.
TEST (SampleEngine, EveryFormatDecodesToFloatAtItsOwnRate)
{
    SampleFolder f;
    struct Case
    {
        juce::File file;
        int channels;
        double rate;
    };
    std::vector<Case> cases = {
        { f.tone ("a.wav", 2, 44100.0, 16), 2, 44100.0 },
        { f.tone ("b.aiff", 1, 48000.0, 24), 1, 48000.0 },
        { f.tone ("c.flac", 2, 96000.0, 16), 2, 96000.0 },
        { f.tone ("d.ogg", 2, 44100.0, 16), 2, 44100.0 },
        { f.tone ("e.wav", 1, 22050.0, 32), 1, 22050.0 },
    };

    // MP3 through the encoder the setup script installs.
    const auto wav = f.tone ("source.wav", 1, 44100.0, 16, 44100);
    const auto mp3 = f.dir.getChildFile ("f.mp3");
    juce::ChildProcess lame;
    // The MP3 comes from an external encoder fed a one-second WAV; the test stops if the program
    // cannot be started, and waits up to 30 seconds for it.
    ASSERT_TRUE (lame.start (juce::StringArray { "lame", "--quiet", "-b", "128", wav.getFullPathName(), mp3.getFullPathName() }));
    lame.waitForProcessToFinish (30000);
    // An encoder that failed or timed out leaves no MP3, and the test stops here.
    ASSERT_TRUE (mp3.existsAsFile());
    cases.push_back ({ mp3, 1, 44100.0 });

    for (const auto& c : cases)
    {
        // An empty File from tone() means no writer could be made, which fails here rather than
        // inside load.
        ASSERT_TRUE (c.file.existsAsFile()) << c.file.getFileName();
        const auto s = f.engine.load (c.file.getFullPathName().toStdString());
        ASSERT_TRUE (s->ready) << c.file.getFileName() << ": " << s->error;
        EXPECT_EQ ((int) s->channels.size(), c.channels) << c.file.getFileName();
        // Compared exactly: the decode must keep the file's own rate.
        EXPECT_EQ (s->sampleRate, c.rate) << c.file.getFileName();
        EXPECT_NEAR (toneFrequency (*s), 440.0, 2.0) << c.file.getFileName();
    }
}

TEST (SampleEngine, BadFilesFailWithAMessageAndStayFailedInTheCache)
{
    SampleFolder f;
    const auto good = f.tone ("good.wav", 1, 44100.0, 16);

    auto truncated = f.dir.getChildFile ("truncated.wav");
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    // Keeps only the first 30 bytes, cutting the WAV inside its header.
    truncated.replaceWithData (bytes.getData(), 30);
    f.dir.getChildFile ("text.wav").replaceWithText ("not audio at all");
    f.dir.getChildFile ("empty.wav").create();
    // A valid header with zero frames, which gets its own message rather than the corrupt-file
    // one.
    const auto silent = f.tone ("zero.wav", 1, 44100.0, 16, 0);

    struct Case
    {
        juce::String name;
        std::string message;
    };
    // Messages name only the file, except for a missing file, whose full path is quoted.
    const Case cases[] = {
        { "truncated.wav", "Could not read truncated.wav (unsupported or corrupt file)." },
        { "text.wav", "Could not read text.wav (unsupported or corrupt file)." },
        { "empty.wav", "Could not read empty.wav (unsupported or corrupt file)." },
        { "zero.wav", "zero.wav is empty or implausibly long." },
        { "missing.wav", "File not found: " + f.dir.getChildFile ("missing.wav").getFullPathName().toStdString() },
    };
    for (const auto& c : cases)
    {
        const auto s = f.engine.loadForPreview (f.dir.getChildFile (c.name).getFullPathName().toStdString());
        EXPECT_FALSE (s->ready) << c.name;
        EXPECT_EQ (s->error, c.message) << c.name;
    }
    // An empty path counts as missing, leaving nothing after the prefix.
    EXPECT_EQ (f.engine.load ("")->error, "File not found: ");

    // Restoring the missing file does not help this instance: the failure is cached.
    good.copyFileTo (f.dir.getChildFile ("missing.wav"));
    EXPECT_FALSE (f.engine.loadForPreview (f.dir.getChildFile ("missing.wav").getFullPathName().toStdString())->ready);

    // With no format manager set, a load fails before the file is looked at.
    SampleEngine unprepared;
    EXPECT_EQ (unprepared.load (good.getFullPathName().toStdString())->error, "Sample engine not prepared.");
}

#if JUCE_LINUX || JUCE_MAC
// Opening a FIFO waits for a writer, and a device may never end: only regular files are opened.
TEST (SampleEngine, AFifoOrADeviceIsRefusedUnopened)
{
    SampleFolder f;
    const test::FifoFile fifo (f.dir.getChildFile ("fifo.wav"));
    ASSERT_TRUE (fifo.created);

    // Both loads together must finish within a second, so neither may block on opening the file.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto fromFifo = f.engine.load (fifo.file.getFullPathName().toStdString());
    const auto fromDevice = f.engine.load ("/dev/zero");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);

    EXPECT_FALSE (fromFifo->ready);
    EXPECT_EQ (fromFifo->error, "Could not read fifo.wav (not a regular file).");
    EXPECT_FALSE (fromDevice->ready);
    // The message uses the file name, which for /dev/zero is "zero".
    EXPECT_EQ (fromDevice->error, "Could not read zero (not a regular file).");
}
#endif

TEST (SampleEngine, AHeaderClaimingMoreThanTheFileHoldsReadsOnlyWhatIsThere)
{
    // 176 KB claiming 200 million stereo frames: the old reader zero-filled 1.6 GB.
    SampleFolder f;
    const auto liar = f.dir.getChildFile ("liar.wav");
    ASSERT_TRUE (test::writeLyingWav (liar, 200000000u));
    const auto s = f.engine.load (liar.getFullPathName().toStdString());
    ASSERT_TRUE (s->ready) << s->error;
    // At least 44000 frames, and no more than the file's size allows at four bytes a frame, so the
    // 200 million claimed frames are not produced.
    EXPECT_GE (s->numFrames(), 44000);
    EXPECT_LE (s->numFrames(), liar.getSize() / 4);
    // A nonzero sample at frame 1000 shows real audio was read there rather than filler.
    EXPECT_NE (s->channels[0][1000], 0.0f);
}

TEST (SampleEngine, EverySpellingOfAPathSharesOneDecode)
{
    SampleFolder f;
    const auto a = f.tone ("a.wav", 1, 44100.0, 16);
    const auto dir = f.dir.getFullPathName().toStdString();
    ASSERT_TRUE (a.createSymbolicLink (f.dir.getChildFile ("link.wav"), true));
    const auto first = f.engine.loadForPreview (dir + "/a.wav");
    // A "." segment, a doubled slash, a ".." back into the folder and a symbolic link must each
    // return the very same LoadedSample object.
    for (const auto& spelling : { dir + "/./a.wav", dir + "//a.wav", dir + "/../" + f.dir.getFileName().toStdString() + "/a.wav", dir + "/link.wav" })
        EXPECT_EQ (f.engine.loadForPreview (spelling).get(), first.get()) << spelling;

    // Zones naming it in another spelling play the same audio.
    f.engine.setZones ({ zone (f.dir.getChildFile ("link.wav"), 0, 127) });
    EXPECT_EQ (f.engine.activeZones()[0].sample.get(), first.get());
}

TEST (SampleEngine, ZonesAnswerTheirKeysAndVelocitiesFirstMatchFirst)
{
    SampleFolder f;
    const auto a = f.tone ("a.wav", 1, 44100.0, 16);
    const auto b = f.tone ("b.wav", 1, 48000.0, 16);
    const auto broken = f.dir.getChildFile ("broken.wav");
    broken.replaceWithText ("x");

    auto only36 = zone (a, 36, 36);
    only36.root = 36;
    // The broken file covers every key and is listed first; its failed decode lets lookup fall
    // through to the later zones.
    f.engine.setZones ({ zone (broken, 0, 127), only36, zone (b, 30, 40, 0, 63), zone (a, 30, 40, 64, 127) });

    struct Case
    {
        int note, velocity;
        const char* file; // nullptr: no sample
        int root;
    };
    // Key 36 matches only36 ahead of the a.wav zone and reports its root 36; key 35 falls to the
    // velocity split of b.wav (0 to 63) and a.wav (64 to 127) with root 60; key 41 lies outside
    // every readable zone.
    const Case cases[] = {
        { 36, 100, "a.wav", 36 },
        { 35, 10, "b.wav", 60 },
        { 35, 100, "a.wav", 60 },
        { 41, 100, nullptr, 0 },
    };
    for (const auto& c : cases)
    {
        PlaybackZone z;
        const bool found = f.engine.findZone (c.note, c.velocity, z);
        ASSERT_EQ (found, c.file != nullptr) << c.note;
        if (found)
        {
            EXPECT_EQ (z.root, c.root);
            // Compared with the engine's cached decode, so the zone must point at that same
            // object.
            EXPECT_EQ (z.sample, f.engine.loadForPreview (f.dir.getChildFile (c.file).getFullPathName().toStdString()).get());
        }
    }
    EXPECT_EQ (f.engine.activeZones().size(), 4u); // the broken one stays listed
}

TEST (SampleEngine, AZoneKeepsPlayingFromTheCacheWhenItsFileIsDeleted)
{
    SampleFolder f;
    const auto a = f.tone ("a.wav", 2, 44100.0, 16);
    f.engine.setZones ({ zone (a, 0, 127) });
    ASSERT_TRUE (a.deleteFile());
    // This setZones runs after the file is gone, so it must reuse the decode cached by the first
    // call instead of reading the path again.
    f.engine.setZones ({ zone (a, 0, 127) });

    PlaybackZone z;
    ASSERT_TRUE (f.engine.findZone (60, 100, z));
    // 22050 frames is the whole half second written, so the cached decode is intact.
    EXPECT_EQ (z.sample->numFrames(), 22050);
}

TEST (SampleEngine, ADecodeIsFreedOnceNoZoneNoPanelAndNoSoundingNoteHoldsIt)
{
    SampleFolder f;
    const auto a = f.tone ("a.wav", 1, 44100.0, 16).getFullPathName().toStdString();
    const auto b = f.tone ("b.wav", 1, 44100.0, 16).getFullPathName().toStdString();
    f.engine.setZones ({ zone (juce::File (a), 0, 127) });

    // A note that still sounds keeps its audio after its zone is replaced...
    PlaybackZone found;
    ASSERT_TRUE (f.engine.findZone (60, 100, found));
    SamplePlayer player;
    player.prepare (48000.0f, 1);
    // Starting the player on the found zone is what keeps a.wav cached after its zone is replaced.
    player.start (found, 0.0f);
    f.engine.setZones ({ zone (juce::File (b), 0, 127) });
    // cached() gives the engine's shared pointer for a path, or null once that decode has been
    // freed.
    EXPECT_NE (f.engine.cached (a), nullptr);

    // ... until it stops; then the next change of the list frees it.
    player.stop();
    auto shown = f.engine.cached (b); // as the panel's waveform holds it
    // Freeing happens during setZones: a.wav, held by nothing after stop(), is dropped, while
    // b.wav survives through the copy in shown.
    f.engine.setZones ({});
    EXPECT_EQ (f.engine.cached (a), nullptr);
    EXPECT_NE (f.engine.cached (b), nullptr);
    shown.reset();
    f.engine.setZones ({});
    EXPECT_EQ (f.engine.cached (b), nullptr);
}

TEST (SampleEngine, SlicesAreEqualCutsFromZero)
{
    LoadedSample s;
    s.channels.assign (1, std::vector<float> (1000));
    // Equal cuts: 1000 frames in four give starts 0, 250, 500 and 750.
    EXPECT_EQ (detectSlices (s, 4), (std::vector<int64_t> { 0, 250, 500, 750 }));
    // A request for 200 slices yields 64 starts.
    EXPECT_EQ (detectSlices (s, 200).size(), 64u);
    s.channels[0].resize (16 * 11025);
    // 16 × 11025 frames in 16 slices puts the cuts 11025 frames apart, the last at 15 × 11025.
    const auto beats = detectSlices (s, 16);
    EXPECT_EQ (beats[1], 11025);
    EXPECT_EQ (beats.back(), 15 * 11025);
}
