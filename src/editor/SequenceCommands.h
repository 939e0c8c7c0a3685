#pragma once

// The step and track commands on the armed track: edits of one step, clearing, the
// step and track clipboards, RAND, the transport keys' second functions, picking a
// pattern slot, the step and track menus, and the undo each command leaves. No views:
// the commands read and write the sequence through the link (under seqLock only
// around the edit itself) and ask the window to refresh. Message thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PanelContext.h"
#include "editor/StepCommands.h"

namespace tavi::panel
{
class SequenceCommands
{
public:
    explicit SequenceCommands (PanelContext& context);

    // One step of the armed track (0..127), edited under seqLock; the surface refreshes.
    void editStep (int step, const std::function<void (Step&)>& edit);
    void editArmedTrack (const std::function<void (Track&)>& edit);
    // The selected step (step 1 when none is selected); an empty step first becomes a
    // trig on the last key played.
    void editSelectedStep (const std::function<void (Step&)>& edit);

    // Slot 0..15 of the shown trig page.
    void trigClear (int slot);
    void copyStep (int step);
    void pasteStep (int step);
    bool hasStepClipboard() const noexcept { return stepClipboard.has_value(); }
    void copyTrack();
    void pasteTrack();
    void clearTrack();
    bool hasTrackClipboard() const noexcept { return trackClipboard != nullptr; }
    void undoLast() { context.undo(); }
    void redoLast() { context.redo(); }

    // RAND: a new pattern, or with oneTrack only the armed track, undoable as "RANDOM".
    void randomise (bool oneTrack);
    // Throws become repeatable (the editor seeds randomly when it opens).
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // PLAY, STOP and REC with FUNC: clear, paste and copy the selected step or the track.
    void secondFunction (int transportKey);
    void pickPatternSlot (int slot);

    // The note a drag across the trig row paints on each track.
    int paintNote (int track) const noexcept { return paintNotes[(size_t) juce::jlimit (0, kNumTracks - 1, track)]; }
    void setPaintNote (int track, int note) noexcept { paintNotes[(size_t) juce::jlimit (0, kNumTracks - 1, track)] = note; }

    // Replaces a track's sound (a sound loaded onto it); the old one is kept for the
    // undo when `change` works.
    void changeSound (int track, const juce::String& label, const std::function<bool()>& change);

    // The right-click menus; each item carries what choosing it does.
    juce::PopupMenu stepMenu (int step);
    juce::PopupMenu trackMenu (int track);

private:
    struct StepState
    {
        int track = 0, step = 0;
        Step state;
    };
    struct TrackSettings
    {
        int32_t length = 16, scale = 1;
        uint8_t on = 1;
        bool operator== (const TrackSettings&) const = default;
    };

    void rememberStep (int track, int step, const Step& before);
    void snapshotTrack (int track, const char* label);
    void copySoundFrom (int track);
    void pasteSoundOnto (int track);

    PanelContext& context;
    ProcessorLink& link;
    juce::Random random;
    std::optional<Step> stepClipboard;
    std::unique_ptr<TrackImage> trackClipboard;
    std::array<int, kNumTracks> paintNotes { 60, 60, 60, 60, 60, 60, 60, 60 };
    int soundSource = -1;
    // The newest run of step edits and of track settings, while they may still grow.
    std::shared_ptr<std::vector<StepState>> stepRun;
    int stepRunId = 0, trackRunId = 0, trackRunTrack = -1;
};
} // namespace tavi::panel
