/*
 * Carries out the step edits declared beside it as plain field writes on one Step, and copies a
 * Track to and from its TrackImage. Each body clamps any note it writes to 0..127 and leaves every
 * field it does not name as it was, so the caller's lock and undo handling decide when a change is
 * seen.
 */
#include "editor/StepCommands.h"

namespace tavi::steps
{
namespace
{
// Shared by place and paint: a trig on one note, the other three note slots emptied to -1,
// velocity 100 and no accent. A note of 200 is stored as 127.
void trigOn (Step& s, int note) noexcept
{
    s.trig = 1;
    s.notes[0] = (int8_t) juce::jlimit (0, 127, note);
    s.notes[1] = s.notes[2] = s.notes[3] = -1;
    s.velocity = 100;
    s.accent = 0;
}
} // namespace

void place (Step& s, int note) noexcept
{
    trigOn (s, note);
}

bool paint (Step& s, int note) noexcept
{
    // Paint never overwrites: a step that holds anything is left as it is, and false tells the
    // caller nothing changed.
    if (! s.isEmpty())
        return false;
    trigOn (s, note);
    return true;
}

void clear (Step& s) noexcept
{
    s.trig = 0;
    s.lockTrig = 0;
    s.lockCount = 0;
}

void toggleAccent (Step& s) noexcept
{
    // Only a note trig carries an accent; on any other step this does nothing.
    if (s.trig == 1)
        s.accent = s.accent != 0 ? 0 : 1;
}

int nudge (Step& s, int direction, bool shift, bool alt) noexcept
{
    if (s.trig != 1 || direction == 0)
        return -1;
    if (alt)
    {
        // Alt moves only the velocity, held to 1..127: from 125, one notch up gives 127, not 129.
        s.velocity = (uint8_t) juce::jlimit (1, 127, s.velocity + 4 * direction);
        return -1;
    }
    const int by = direction * (shift ? 12 : 1);
    // Each note is clamped on its own, so a chord squeezes at the edges: notes 120 and 124 moved
    // up an octave both end at 127.
    for (auto& n : s.notes)
        if (n >= 0)
            n = (int8_t) juce::jlimit (0, 127, n + by);
    return s.notes[0];
}

void toggleTrig (Step& s, int lastNote) noexcept
{
    s.trig = s.trig != 0 ? 0 : 1;
    // Turning a trig on over a step with no first note gives it lastNote, clamped.
    if (s.trig == 1 && s.notes[0] < 0)
        s.notes[0] = (int8_t) juce::jlimit (0, 127, lastNote);
}

void toggleLockTrig (Step& s) noexcept
{
    s.lockTrig = s.lockTrig != 0 ? 0 : 1;
}

void setNote (Step& s, int note) noexcept
{
    const bool empty = s.isEmpty();
    s.notes[0] = (int8_t) juce::jlimit (0, 127, note);
    s.notes[1] = s.notes[2] = s.notes[3] = -1;
    // Only a step that was empty becomes a trig; otherwise the trig field keeps its value and only
    // the notes change.
    if (empty)
        s.trig = 1;
}
} // namespace tavi::steps

namespace tavi::panel
{
TrackImage TrackImage::of (const Track& t) noexcept
{
    TrackImage image;
    std::copy (std::begin (t.steps), std::end (t.steps), std::begin (image.steps));
    image.length = t.length;
    image.scale = t.scale;
    image.on = t.on;
    return image;
}

void TrackImage::writeTo (Track& t) const noexcept
{
    std::copy (std::begin (steps), std::end (steps), std::begin (t.steps));
    t.length = length;
    t.scale = scale;
    t.on = on;
}
} // namespace tavi::panel
