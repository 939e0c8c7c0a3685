#pragma once

// The sampler's data: decoded files, the key and velocity zones, and the lookup a
// voice makes at note on.
//
// Threads. Decoding (load, loadForPreview, setZones) runs on the message thread and
// may take long; the cache belongs to it alone. The audio thread only calls
// findZone, which walks the active list under the spin lock; setZones swaps that
// list under the same lock and frees the old one outside it. Voices keep a plain
// pointer to the decoded audio and count themselves on it (findZone counts, under the
// lock, the player lets go when its note ends), so the message thread frees a decode
// only when no list, no panel and no voice holds it, and the audio thread never does.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace tavi
{

struct LoadedSample
{
    std::vector<std::vector<float>> channels; // one or two
    double sampleRate = 44100.0;
    bool ready = false;
    std::string error;
    // The players sounding it: taken by findZone, given back by SamplePlayer.
    mutable std::atomic<int> players { 0 };

    int64_t numFrames() const noexcept { return channels.empty() ? 0 : (int64_t) channels[0].size(); }
};

using SampleRef = std::shared_ptr<const LoadedSample>;

// Stored as its number (the state's "loop" attribute), so the values are fixed.
enum class LoopMode : int32_t
{
    off = 0,
    forward = 1,
    pingPong = 2
};

struct SampleZone
{
    std::string path;
    int32_t keyLow = 0, keyHigh = 127;
    int32_t velocityLow = 0, velocityHigh = 127;
    int32_t root = 60;
    float tune = 0.0f; // cents
    float gain = 0.0f; // dB
    float pan = 0.0f;  // -1..1, added to the sampler's pan
    LoopMode loopMode = LoopMode::off;
    int64_t loopStart = 0, loopEnd = 0;
    int32_t crossfade = 0; // frames
    int64_t start = 0;
    int64_t end = -1; // -1: the end of the file
    std::string name;
    SampleRef sample;
};

// What a voice keeps of a zone for the life of its note: the numbers and the audio,
// no strings, so that taking it allocates nothing.
struct PlaybackZone
{
    int32_t root = 60;
    float tune = 0.0f, gain = 0.0f, pan = 0.0f;
    LoopMode loopMode = LoopMode::off;
    int64_t loopStart = 0, loopEnd = 0;
    int32_t crossfade = 0;
    int64_t start = 0, end = -1;
    const LoadedSample* sample = nullptr;
};

// What a state block may bring: the panel slices a file into at most 64 pieces, and
// a few thousand zones are far more than any key map needs. Anything beyond is dropped
// on reading, so a hostile block cannot fill memory with them.
inline constexpr int kMaxSliceMarkers = 64;
inline constexpr int kMaxZones = 4096;

// The editable side, held by the processor and saved with the state.
struct SampleData
{
    std::vector<SampleZone> zones;
    std::string sliceSourcePath;
    std::vector<int64_t> sliceMarkers;
    int32_t sliceBaseNote = 36;
};

class SampleEngine
{
public:
    // Files longer than this are refused rather than decoded.
    static constexpr int64_t kMaxFrames = 200000000;

    void setFormatManager (juce::AudioFormatManager* manager) noexcept { formats = manager; }

    // Decodes a file; the result carries its error when it could not be read (memory
    // for no more frames than the file can hold is taken, and running out of it is such
    // an error). It touches no cache, so it may run on any thread. A set `cancel` flag stops the read between
    // blocks (the result is then not ready).
    SampleRef load (const std::string& path, const std::atomic<bool>* cancel = nullptr) const;

    // The cached decode of a file, decoding it on a miss; failures are cached too. The
    // cache knows a file by its canonical path, so every spelling shares one decode.
    SampleRef loadForPreview (const std::string& path);
    // The cached decode of a path, or null when it was never decoded.
    SampleRef cached (const std::string& path) const;
    // Caches a decode made on another thread; a path cached meanwhile keeps its first
    // decode. Returns the one the cache holds.
    SampleRef keep (const std::string& path, SampleRef decoded);

    // Attaches the cached (or newly decoded) audio to each zone and makes the list
    // the one notes play from.
    void setZones (const std::vector<SampleZone>& zones);

    // Audio thread: the first active zone holding the note and velocity with a
    // ready sample. The zone found holds its sample for one player: hand it to
    // SamplePlayer::start, which gives it back when the note ends.
    bool findZone (int note, int velocity, PlaybackZone& zone) const noexcept;

    // Message thread: forgets the decodes nothing refers to any more (no zone, no
    // panel, no sounding voice). setZones calls it; the processor's timer calls it for
    // the voices that were still sounding then.
    void releaseUnused();

    // The active list as it is now, for the editor and tests (message thread).
    std::vector<SampleZone> activeZones() const;

private:
    juce::AudioFormatManager* formats = nullptr;
    std::unordered_map<std::string, SampleRef> cache;

    struct ActiveZone
    {
        int32_t keyLow, keyHigh, velocityLow, velocityHigh;
        PlaybackZone playback;
    };

    mutable juce::SpinLock lock;
    std::vector<ActiveZone> active;
    std::vector<SampleZone> activeFull; // the same list with names and references
};

// Start frames of `count` equal slices (2..64; more acts as 64), the first at 0.
std::vector<int64_t> detectSlices (const LoadedSample& sample, int count);

} // namespace tavi
