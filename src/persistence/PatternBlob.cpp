#include "PatternBlob.h"

#include <bit>
#include <cstring>

namespace tavi
{

static_assert (std::endian::native == std::endian::little, "the stored images are little-endian");
static_assert (kPatternRecordBytes == 326244);

namespace
{
constexpr uint32_t kBlobVersion = 1;

void putU32 (juce::MemoryOutputStream& out, uint32_t v)
{
    out.writeInt ((int) v); // little-endian
}

uint32_t getU32 (const char* p)
{
    uint32_t v;
    std::memcpy (&v, p, 4);
    return v;
}
} // namespace

juce::MemoryBlock encodePatternBlob (const PatternSlots& slots)
{
    uint32_t count = 0;
    for (const auto& slot : slots)
        count += slot != nullptr ? 1u : 0u;

    juce::MemoryOutputStream out (kPatternBlobHeaderBytes + count * kPatternRecordBytes);
    putU32 (out, kBlobVersion);
    putU32 (out, count);
    putU32 (out, (uint32_t) sizeof (SeqData));
    putU32 (out, (uint32_t) kNumTracks);
    putU32 (out, (uint32_t) kNumParams);

    for (uint32_t i = 0; i < (uint32_t) kNumPatterns; ++i)
    {
        if (const auto& slot = slots[i])
        {
            putU32 (out, i);
            out.write (&slot->seq, sizeof (SeqData));
            out.write (&slot->kit, sizeof (KitImage));
        }
    }
    return out.getMemoryBlock();
}

bool decodePatternBlob (const juce::MemoryBlock& blob, PatternSlots& slots)
{
    for (auto& slot : slots)
        slot.reset();

    const auto* bytes = static_cast<const char*> (blob.getData());
    if (blob.getSize() < kPatternBlobHeaderBytes)
        return false;

    const uint32_t count = getU32 (bytes + 4);
    if (getU32 (bytes) != kBlobVersion || count == 0
        || getU32 (bytes + 8) != sizeof (SeqData) || getU32 (bytes + 12) != (uint32_t) kNumTracks
        || getU32 (bytes + 16) != (uint32_t) kNumParams
        || blob.getSize() < kPatternBlobHeaderBytes + (size_t) count * kPatternRecordBytes)
        return false;

    for (uint32_t r = 0; r < count; ++r)
    {
        const char* record = bytes + kPatternBlobHeaderBytes + (size_t) r * kPatternRecordBytes;
        const uint32_t index = getU32 (record);
        if (index >= (uint32_t) kNumPatterns)
            continue;

        auto slot = std::make_unique<PatternSlot>();
        std::memcpy (&slot->seq, record + 4, sizeof (SeqData));
        std::memcpy (&slot->kit, record + 4 + sizeof (SeqData), sizeof (KitImage));
        slots[index] = std::move (slot); // a later record for the same index wins
    }
    return true;
}

juce::MemoryBlock compressPatternBlob (const juce::MemoryBlock& blob)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zip (compressed, 9);
        zip.write (blob.getData(), blob.getSize());
        zip.flush();
    }
    return compressed.getMemoryBlock();
}

bool inflatePatternBlob (const juce::MemoryBlock& compressed, juce::int64 raw, juce::MemoryBlock& blob)
{
    if (raw > (juce::int64) kMaxPatternBlobBytes)
        return false;

    const auto limit = raw > 0 ? (size_t) raw : kMaxPatternBlobBytes;
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream zip (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryOutputStream out;
    char buffer[65536];
    while (out.getDataSize() < limit)
    {
        const int wanted = (int) std::min (sizeof (buffer), limit - out.getDataSize());
        const int got = zip.read (buffer, wanted);
        if (got <= 0)
            break;
        out.write (buffer, (size_t) got);
    }

    // Without a stated size, a stream that goes on past the largest real blob is hostile.
    if (raw <= 0 && out.getDataSize() >= limit && zip.read (buffer, 1) > 0)
        return false;

    blob = out.getMemoryBlock();
    return true;
}

} // namespace tavi
