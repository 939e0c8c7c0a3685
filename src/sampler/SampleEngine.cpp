#include "SampleEngine.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace tavi
{

namespace
{
// Frames per byte of file at most: the exact figure for plain PCM, and for the
// compressed formats what their densest legal stream reaches (FLAC's constant
// blocks of silence pack about 250 frames into a byte; Vorbis and MP3 far fewer).
int64_t framesTheFileCanHold (const juce::AudioFormatReader& reader, int64_t fileBytes)
{
    const auto name = reader.getFormatName();
    const bool plainPcm = name.startsWith ("WAV") || name.startsWith ("AIFF");
    if (plainPcm && reader.bitsPerSample > 0)
        return fileBytes * 8 / ((int64_t) reader.bitsPerSample * reader.numChannels);
    constexpr int64_t kDensestCompression = 512;
    return fileBytes * kDensestCompression;
}

// One key per file, however a path spells it (dots, doubled slashes, links).
std::string cacheKey (const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical (std::filesystem::path (std::u8string (path.begin(), path.end())), error);
    if (error || canonical.empty())
        return path;
    const auto text = canonical.u8string();
    return { text.begin(), text.end() };
}
} // namespace

SampleRef SampleEngine::load (const std::string& path, const std::atomic<bool>* cancel) const
{
    auto result = std::make_shared<LoadedSample>();
    const auto fail = [&result] (const juce::String& message) {
        result->channels.clear();
        result->channels.shrink_to_fit();
        result->error = message.toStdString();
        return result;
    };

    const juce::String text (juce::CharPointer_UTF8 (path.c_str()));
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return fail ("File not found: " + text);

    const juce::File file (text);
    if (! file.existsAsFile())
        return fail ("File not found: " + text);

    // A FIFO or a device in a saved path would block the restore or never end.
    std::error_code error;
    if (! std::filesystem::is_regular_file (std::filesystem::path (std::u8string (path.begin(), path.end())), error))
        return fail ("Could not read " + file.getFileName() + " (not a regular file).");

    if (formats == nullptr)
        return fail ("Sample engine not prepared.");

    std::unique_ptr<juce::AudioFormatReader> reader;
    for (int i = 0; i < formats->getNumKnownFormats() && reader == nullptr; ++i)
        if (auto stream = file.createInputStream())
            reader.reset (formats->getKnownFormat (i)->createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return fail ("Could not read " + file.getFileName() + " (unsupported or corrupt file).");

    const auto claimed = reader->lengthInSamples;
    if (claimed < 1 || claimed > kMaxFrames || reader->numChannels < 1)
        return fail (file.getFileName() + " is empty or implausibly long.");
    // The header may claim far more than the file holds; the buffers are sized from
    // what it can hold.
    const auto frames = std::min<int64_t> (claimed, framesTheFileCanHold (*reader, file.getSize()));

    // Read straight into the channels, a block at a time: no second copy of a long file,
    // and a cancel is seen within a block.
    constexpr int64_t kBlock = 1 << 16;
    const int channels = (int) std::min (reader->numChannels, 2u);
    try
    {
        result->channels.resize ((size_t) channels);
        for (auto& channel : result->channels)
            channel.resize ((size_t) frames);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("Could not read " + file.getFileName() + " (not enough memory).");
    }
    for (int64_t pos = 0; pos < frames; pos += kBlock)
    {
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
            return fail ("Loading " + file.getFileName() + " was cancelled.");
        float* dest[2] = { result->channels[0].data() + pos, result->channels[(size_t) (channels - 1)].data() + pos };
        if (! reader->read (dest, channels, pos, (int) std::min<int64_t> (kBlock, frames - pos)))
            return fail ("Could not read " + file.getFileName() + " (unsupported or corrupt file).");
    }
    result->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    result->ready = true;
    return result;
}

SampleRef SampleEngine::loadForPreview (const std::string& path)
{
    const auto key = cacheKey (path);
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    auto sample = load (path);
    cache.emplace (key, sample);
    return sample;
}

SampleRef SampleEngine::cached (const std::string& path) const
{
    const auto found = cache.find (cacheKey (path));
    return found != cache.end() ? found->second : nullptr;
}

SampleRef SampleEngine::keep (const std::string& path, SampleRef decoded)
{
    if (decoded == nullptr)
        return loadForPreview (path);
    return cache.emplace (cacheKey (path), std::move (decoded)).first->second;
}

void SampleEngine::setZones (const std::vector<SampleZone>& zones)
{
    std::vector<SampleZone> full = zones;
    std::vector<ActiveZone> lookup;
    lookup.reserve (full.size());
    for (auto& zone : full)
    {
        zone.sample = loadForPreview (zone.path);
        PlaybackZone p;
        p.root = zone.root;
        p.tune = zone.tune;
        p.gain = zone.gain;
        p.pan = zone.pan;
        p.loopMode = zone.loopMode;
        p.loopStart = zone.loopStart;
        p.loopEnd = zone.loopEnd;
        p.crossfade = zone.crossfade;
        p.start = zone.start;
        p.end = zone.end;
        p.sample = zone.sample->ready ? zone.sample.get() : nullptr;
        lookup.push_back ({ zone.keyLow, zone.keyHigh, zone.velocityLow, zone.velocityHigh, p });
    }

    {
        const juce::SpinLock::ScopedLockType guard (lock);
        active.swap (lookup);
        activeFull.swap (full);
    }
    // The old lists are freed here, outside the lock, on this thread.
    releaseUnused();
}

void SampleEngine::releaseUnused()
{
    // Not in the active list (the cache holds the only reference), so no findZone can
    // count a new player; the count read after the swap sees every player taken before.
    std::erase_if (cache, [] (const auto& entry) {
        return entry.second.use_count() == 1 && entry.second->players.load (std::memory_order_acquire) <= 0;
    });
}

bool SampleEngine::findZone (int note, int velocity, PlaybackZone& zone) const noexcept
{
    const juce::SpinLock::ScopedLockType guard (lock);
    for (const auto& z : active)
    {
        if (z.playback.sample != nullptr && z.keyLow <= note && note <= z.keyHigh
            && z.velocityLow <= velocity && velocity <= z.velocityHigh)
        {
            z.playback.sample->players.fetch_add (1, std::memory_order_relaxed);
            zone = z.playback;
            return true;
        }
    }
    return false;
}

std::vector<SampleZone> SampleEngine::activeZones() const
{
    const juce::SpinLock::ScopedLockType guard (lock);
    return activeFull;
}

std::vector<int64_t> detectSlices (const LoadedSample& sample, int count)
{
    const int n = std::clamp (count, 2, 64);
    const auto length = (double) sample.numFrames();
    std::vector<int64_t> starts;
    for (int k = 0; k < n; ++k)
        starts.push_back ((int64_t) ((double) k * length / (double) n));
    return starts;
}

} // namespace tavi
