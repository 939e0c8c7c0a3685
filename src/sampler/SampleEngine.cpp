#include "SampleEngine.h"

#include <algorithm>
#include <filesystem>

namespace tavi
{

SampleRef SampleEngine::load (const std::string& path) const
{
    auto result = std::make_shared<LoadedSample>();
    const auto fail = [&result] (const juce::String& message) {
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

    const auto frames = reader->lengthInSamples;
    if (frames < 1 || frames > kMaxFrames || reader->numChannels < 1)
        return fail (file.getFileName() + " is empty or implausibly long.");

    const int channels = (int) std::min (reader->numChannels, 2u);
    juce::AudioBuffer<float> buffer (channels, (int) frames);
    if (! reader->read (&buffer, 0, (int) frames, 0, true, channels > 1))
        return fail ("Could not read " + file.getFileName() + " (unsupported or corrupt file).");

    result->channels.resize ((size_t) channels);
    for (int ch = 0; ch < channels; ++ch)
        result->channels[(size_t) ch].assign (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + frames);
    result->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    result->ready = true;
    return result;
}

SampleRef SampleEngine::loadForPreview (const std::string& path)
{
    if (auto found = cache.find (path); found != cache.end())
        return found->second;

    auto sample = load (path);
    cache.emplace (path, sample);
    return sample;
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
}

bool SampleEngine::findZone (int note, int velocity, PlaybackZone& zone) const noexcept
{
    const juce::SpinLock::ScopedLockType guard (lock);
    for (const auto& z : active)
    {
        if (z.playback.sample != nullptr && z.keyLow <= note && note <= z.keyHigh
            && z.velocityLow <= velocity && velocity <= z.velocityHigh)
        {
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
