/*
 * Converts sequence and kit images from older saved layouts into the current structures. kLayouts
 * pairs each known version with its exact payload size, per-track stride, per-step size and
 * whether a 12-byte track trailer follows the steps. convertLegacySequence checks the header and
 * chooses a layout, then rebuilds each track step by step through convertStep. Every multi-byte
 * field is read with memcpy in host byte order.
 */
#include "LegacyState.h"

#include <algorithm>
#include <cstring>

namespace tavi
{

namespace
{
int32_t readInt (const char* p)
{
    // memcpy avoids an unaligned read, since the fields sit at arbitrary byte offsets.
    int32_t v;
    std::memcpy (&v, p, 4);
    return v;
}

struct Layout
{
    int version;
    // In every layout with a trailer, stride minus 64 × stepBytes is 12: length, scale and the on
    // flag. For version 1, 64 × 304 = 19456 is the whole stride.
    size_t payload, stride, stepBytes;
    bool trailer;
};

constexpr Layout kLayouts[] = {
    { 5, sizeof (SeqData), sizeof (Track), sizeof (Step), false },
    { 4, 159840, 19980, 312, true },
    { 3, 157792, 19724, 308, true },
    { 2, 155744, 19468, 304, true },
    { 1, 155648, 19456, 304, false },
};

// Old step images: the fields up to `slide` (or `accent`) are where they are now;
// length, lock count and the locks follow at fixed places.
void convertStep (const char* old, int version, Step& step)
{
    step = Step {};
    if (version == 4)
    {
        // Version 4 steps already match the current Step layout, so the step is copied whole.
        std::memcpy (&step, old, sizeof (Step));
        return;
    }

    const size_t head = version == 3 ? 9 : 8; // trig .. slide, or trig .. accent
    const size_t lengthAt = version == 3 ? 12 : 8;
    // For version 3 the 9-byte head is followed by padding, so the length sits at 12. Older steps
    // have no slide byte, so the length sits at 8.
    std::memcpy (&step, old, head);
    std::memcpy (&step.length, old + lengthAt, 4);
    std::memcpy (&step.lockCount, old + lengthAt + 4, 4);
    std::memcpy (step.lockParam, old + lengthAt + 8, sizeof (step.lockParam));
    std::memcpy (step.lockValue, old + lengthAt + 8 + sizeof (step.lockParam), sizeof (step.lockValue));
    // Versions without the slide or accent field get 0, rather than whatever byte the head copy
    // brought in.
    if (version <= 2)
        step.slide = 0;
    if (version == 1)
        step.accent = 0;
}
} // namespace

bool convertLegacySequence (const juce::MemoryBlock& data, int seqLength, int seqScale, SeqData& seq)
{
    if (data.getSize() < 8)
        return false;

    const auto* bytes = static_cast<const char*> (data.getData());
    const int version = readInt (bytes);
    const auto payloadSize = (size_t) (uint32_t) readInt (bytes + 4);
    // The stated payload size must equal the bytes that follow the 8-byte header, so a truncated
    // or padded block is refused before it is indexed.
    if (data.getSize() - 8 != payloadSize)
        return false;

    const auto* layout = std::find_if (std::begin (kLayouts), std::end (kLayouts),
                                       [&] (const Layout& l) { return l.version == version && l.payload == payloadSize; });
    if (layout == std::end (kLayouts))
        return false;

    const char* payload = bytes + 8;
    // Version 5 is the current SeqData image and is copied as it is.
    if (version == 5)
    {
        std::memcpy (&seq, payload, sizeof (SeqData));
        return true;
    }

    static constexpr int32_t lengths[] = { 16, 32, 48, 64 };
    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& track = seq.tracks[t];
        // Each track is reset first, so any field an old layout lacks keeps its current default.
        track = Track {};
        const char* old = payload + (size_t) t * layout->stride;
        for (int s = 0; s < 64; ++s)
            convertStep (old + (size_t) s * layout->stepBytes, version, track.steps[s]);

        if (layout->trailer)
        {
            const char* trailer = old + 64 * layout->stepBytes;
            std::memcpy (&track.length, trailer, 4);
            std::memcpy (&track.scale, trailer + 4, 4);
            std::memcpy (&track.on, trailer + 8, 1);
        }
        else
        {
            // Version 1 kept length and scale for the whole sequence, so each track gets them. The
            // clamps keep a bad stored choice inside the 16/32/48/64 table and inside scale 0..2.
            track.length = lengths[std::clamp (seqLength, 0, 3)];
            track.scale = std::clamp (seqScale, 0, 2);
            track.on = 1;
        }
    }
    return true;
}

bool readLegacyKit (const juce::MemoryBlock& data, KitImage& kit)
{
    for (auto& row : kit)
        std::fill (std::begin (row), std::end (row), 0.0f);

    // The kit is zeroed before this check, so a refused kit still leaves a zeroed image.
    if (data.getSize() < 12)
        return false;

    const auto* bytes = static_cast<const char*> (data.getData());
    const int32_t n = readInt (bytes + 8);
    if (readInt (bytes) != 1 || readInt (bytes + 4) != kNumTracks || n < 1
        || (int64_t) data.getSize() != 12 + 32 * (int64_t) n)
        return false;

    for (int t = 0; t < kNumTracks; ++t)
        std::memcpy (kit[t], bytes + 12 + (size_t) t * (size_t) n * 4, (size_t) std::min (n, kNumParams) * 4);
    return true;
}

} // namespace tavi
