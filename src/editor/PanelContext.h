#pragma once

// What every area of the panel shares: the armed track, the trig row's page, the
// selected step, lock mode, the FUNC latch, the row's mute and pattern views and the
// bank; the undo history; and the few things an area asks of the window (a hint,
// a refresh of the sequencer surface or of the screen). The rules on the selection are
// written here once, so every key and cell that selects or lets go of a step does it
// the same way. Message thread only.

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

#include "editor/ProcessorLink.h"

namespace tavi::panel
{
class PanelContext
{
public:
    explicit PanelContext (ProcessorLink& processorLink) noexcept : link (processorLink) {}

    ProcessorLink& link;

    // What the window answers: the hint line changed, and the two refreshes.
    std::function<void()> onHint;
    std::function<void()> onRefreshSeq, onRefreshScreen;
    // The band's FUNC, LOCK, MUTE and PTN keys show the modes again.
    std::function<void()> onModesChanged;

    // The one line of help above the screen.
    void hint (const juce::String& text);
    const juce::String& hintText() const noexcept { return hintLine; }
    void refreshSeq() const;
    void refreshScreen() const;

    // The armed track, always a valid index.
    int track() const noexcept { return juce::jlimit (0, kNumTracks - 1, armedTrack); }

    int armedTrack = 0;
    int trigPage = 0;
    int selectedStep = -1;
    bool lockOn = false;
    bool functionLatched = false;
    bool muteMode = false, patternMode = false;
    int bank = 0;
    // The armed track's length and scale, as the last refresh of the surface read them.
    int armedLength = 16, armedScale = 1;

    // Shows the step's page and selects it; in lock mode the step is held for locks.
    void selectStep (int step);
    // Lock mode ends and no step stays selected: what track, pattern and undo commands
    // do before they act.
    void deselect();
    // Turning lock mode off lets go of the selected step.
    void setLock (bool on);
    void setFunction (bool latched);
    // The two views of the trig row exclude each other.
    void setMuteMode (bool on);
    void setPatternMode (bool on);

    // Undo and redo of what the host cannot undo, kUndoLevels deep. A change is kept as
    // a swap: running it exchanges what it holds with what is live, so one entry serves
    // as the undo and, once undone, as the redo. A new change forgets the redos.
    static constexpr int kUndoLevels = 64;
    // Returns the entry's number, for extending it.
    int remember (const juce::String& label, std::function<void()> swap);
    int lastId() const noexcept { return undos.empty() ? 0 : undos.back().id; }
    // Whether entry `id` is still the newest undo and was made or extended within the
    // last `ms` milliseconds: a run of edits on one thing becomes one entry.
    bool canExtend (int id, int ms) const;
    void extend (int id, const juce::String& label);
    // Runs the newest swap, says so on the hint line ("undone: ...", "redone: ...") and
    // moves it to the other list; false when there was none.
    bool undo();
    bool redo();
    bool hasUndo() const noexcept { return ! undos.empty(); }
    bool hasRedo() const noexcept { return ! redos.empty(); }
    int undoDepth() const noexcept { return (int) undos.size(); }
    juce::String undoLabel() const { return undos.empty() ? juce::String() : undos.back().label; }
    juce::String redoLabel() const { return redos.empty() ? juce::String() : redos.back().label; }
    void forgetHistory();
    // A state, a preset or another pattern slot was loaded since the last tick: what the
    // history would put back belongs to what was there before, so it is forgotten.
    void followLoads (const ProcessorLink::Display& d);

private:
    void modesChanged() const;

    int seenLoads = -1, seenPattern = -1;
    juce::String hintLine;
    struct Change
    {
        juce::String label;
        std::function<void()> swap;
        int id = 0;
        juce::uint32 time = 0;
    };
    bool travel (std::vector<Change>& from, std::vector<Change>& to, const char* done);

    std::vector<Change> undos, redos;
    int nextId = 1;
};
} // namespace tavi::panel
