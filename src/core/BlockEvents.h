#pragma once

// The events of one audio block (sequencer notes, MIDI input, panel notes) in the
// order the voices must hear them. Lives on the audio thread's stack: fixed
// capacity, excess events are dropped.

#include <algorithm>
#include <cstdint>

namespace tavi
{

struct BlockEvent
{
    enum Kind : int32_t
    {
        seqNoteOn = 1, // a lock trig when note is below 0
        seqNoteOff = 2,
        liveNoteOn = 3,
        liveNoteOff = 4
    };

    int32_t offset = 0;
    int32_t kind = liveNoteOn;
    int32_t note = -1;
    float velocity = 0.0f;
    int32_t track = -1;
    int32_t step = -1;

    bool isNoteOff() const noexcept { return kind == seqNoteOff || kind == liveNoteOff; }
};

struct BlockEventList
{
    static constexpr int capacity = 512;

    BlockEvent events[capacity];
    int count = 0;

    bool full() const noexcept { return count >= capacity; }

    bool add (const BlockEvent& e) noexcept
    {
        if (full())
            return false;
        events[count++] = e;
        return true;
    }

    // By offset; at one offset every note-off comes first, so a note replayed at the
    // sample it ends on is not cut by its own note-off.
    void sort() noexcept
    {
        std::sort (events, events + count, [] (const BlockEvent& a, const BlockEvent& b) {
            if (a.offset != b.offset)
                return a.offset < b.offset;
            return a.isNoteOff() && ! b.isNoteOff();
        });
    }
};

} // namespace tavi
