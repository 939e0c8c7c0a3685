#pragma once

// A 16-bit stereo WAV file of `realFrames` frames of a tone whose header claims
// `claimedFrames`: what a truncated download or a hostile file looks like to a reader
// that trusts the header.

#include <cmath>
#include <cstdint>

#include <juce_core/juce_core.h>

namespace tavi::test
{

inline bool writeLyingWav (const juce::File& file, uint32_t claimedFrames, int realFrames = 44000)
{
    juce::MemoryOutputStream out;
    const auto claimedBytes = (uint32_t) std::min<uint64_t> ((uint64_t) claimedFrames * 4u, 0xffffffffu - 36u);
    out.write ("RIFF", 4);
    out.writeInt ((int) (claimedBytes + 36u));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);     // PCM
    out.writeShort (2);     // channels
    out.writeInt (44100);   // rate
    out.writeInt (44100 * 4);
    out.writeShort (4);     // bytes per frame
    out.writeShort (16);    // bits
    out.write ("data", 4);
    out.writeInt ((int) claimedBytes);
    for (int i = 0; i < realFrames; ++i)
    {
        const auto s = (short) (8000.0 * std::sin (i * 0.0627));
        out.writeShort (s);
        out.writeShort (s);
    }
    return file.replaceWithData (out.getData(), out.getDataSize());
}

} // namespace tavi::test
