#pragma once

// What the panel does to one step of the armed track: place, paint, clear, nudge and the
// step menu's toggles. Each is a body applied to a step the caller holds under seqLock;
// none allocates or takes a lock itself. The track image the clipboard and the undo
// keep lives beside them. Message thread only.

#include "sequencer/Pattern.h"

namespace tavi::steps
{
// A click on an empty step: a trig on note n (0..127).
void place (Step& s, int note) noexcept;
// A drag across the row: only an empty step becomes a trig on the track's paint note.
bool paint (Step& s, int note) noexcept;
// Trig, lock trig and locks go; notes, velocity, length, conditions and retrig stay.
void clear (Step& s) noexcept;
void toggleAccent (Step& s) noexcept;
// The wheel: with alt the velocity by 4 per notch, else every note by a semitone (an
// octave with shift). Returns the new first note, or -1 when there is none or nothing moved.
int nudge (Step& s, int direction, bool shift, bool alt) noexcept;
void toggleTrig (Step& s, int lastNote) noexcept;
void toggleLockTrig (Step& s) noexcept;
void setNote (Step& s, int note) noexcept;
} // namespace tavi::steps

namespace tavi::panel
{
// A track as its clipboard and its undo keep it: the steps, length, scale and on flag.
struct TrackImage
{
    Step steps[kNumSteps];
    int32_t length = 16;
    int32_t scale = 1;
    uint8_t on = 1;

    static TrackImage of (const Track& t) noexcept;
    void writeTo (Track& t) const noexcept;
};
} // namespace tavi::panel
