/*
 * Packs the filled pattern slots into one little-endian binary block, unpacks it, and compresses
 * or inflates it for the saved state. The block is a header of five 32-bit words (version, record
 * count, SeqData size, track count, parameter count), then one record per filled slot: its 4-byte
 * index, its sequence and its kit. The encoder takes the caller's locks only while it counts or
 * copies one slot. The decoder accepts a block only when the header matches the current sizes.
 */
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

// Takes whichever of the two locks are given, in order.
struct RecordGuard
{
    // The locks are released in reverse order, in the destructor.
    RecordGuard (juce::SpinLock* a, juce::SpinLock* b) : first (a), second (b)
    {
        if (first != nullptr)
            first->enter();
        if (second != nullptr)
            second->enter();
    }

    ~RecordGuard()
    {
        if (second != nullptr)
            second->exit();
        if (first != nullptr)
            first->exit();
    }

    juce::SpinLock* first;
    juce::SpinLock* second;
};

uint32_t getU32 (const char* p)
{
    uint32_t v;
    std::memcpy (&v, p, 4);
    return v;
}
} // namespace

juce::MemoryBlock encodePatternBlob (const PatternSlots& slots, juce::SpinLock* firstLock, juce::SpinLock* secondLock)
{
    uint32_t count = 0;
    {
        // The first pass only counts the filled slots, which sizes the buffer before any copying
        // starts.
        const RecordGuard guard (firstLock, secondLock);
        for (const auto& slot : slots)
            count += slot != nullptr ? 1u : 0u;
    }

    // Zeroed here, so that its pages are touched before any lock is taken.
    juce::MemoryBlock blob (kPatternBlobHeaderBytes + count * kPatternRecordBytes, true);
    auto* records = static_cast<char*> (blob.getData()) + kPatternBlobHeaderBytes;
    uint32_t written = 0;
    // The locks are taken again for each slot, so they are never held across the whole copy. The
    // written < count test stops a slot filled since the count from overflowing the buffer.
    for (uint32_t i = 0; i < (uint32_t) kNumPatterns && written < count; ++i)
    {
        const RecordGuard guard (firstLock, secondLock);
        if (const auto* slot = slots[i].get())
        {
            auto* out = records + written * kPatternRecordBytes;
            std::memcpy (out, &i, 4);
            std::memcpy (out + 4, &slot->seq, sizeof (SeqData));
            std::memcpy (out + 4 + sizeof (SeqData), &slot->kit, sizeof (KitImage));
            ++written;
        }
    }

    const uint32_t header[] = { kBlobVersion, written, (uint32_t) sizeof (SeqData), (uint32_t) kNumTracks, (uint32_t) kNumParams };
    static_assert (sizeof (header) == kPatternBlobHeaderBytes);
    std::memcpy (blob.getData(), header, sizeof (header));
    // If slots emptied between the two passes, the block is trimmed to the records actually
    // written.
    blob.setSize (kPatternBlobHeaderBytes + written * kPatternRecordBytes);
    return blob;
}

bool decodePatternBlob (const juce::MemoryBlock& blob, PatternSlots& slots)
{
    // Every slot is emptied first, so a refused blob leaves no patterns rather than the old ones.
    for (auto& slot : slots)
        slot.reset();

    const auto* bytes = static_cast<const char*> (blob.getData());
    if (blob.getSize() < kPatternBlobHeaderBytes)
        return false;

    // A count of 0 is refused, and so is a block shorter than count records. Bytes beyond the last
    // record are ignored.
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
        // Records with an index outside the slot array are skipped, not treated as an error.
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
        // The compressor is destroyed at the end of this scope, which finishes the stream before
        // the bytes are taken.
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

    // A raw size of 0 or less means unknown, and the largest allowed blob becomes the limit.
    const auto limit = raw > 0 ? (size_t) raw : kMaxPatternBlobBytes;
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream zip (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryOutputStream out;
    char buffer[65536];
    // Output is read in 64 KiB chunks and never past the limit. A read of 0 or less ends the loop,
    // so a stream shorter than raw still returns true with what it gave.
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
