#pragma once

// What every area of the panel shares: the armed track, the trig row's page, the
// selected step, lock mode, the FUNC latch, the row's mute and pattern views and the
// bank; the one level of undo; and the few things an area asks of the window (a hint,
// a refresh of the sequencer surface or of the screen). The rules on the selection are
// written here once, so every key and cell that selects or lets go of a step does it
// the same way. Message thread only.

#include <functional>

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

    // The one level of undo: a new command's restore replaces the last one's.
    void remember (const juce::String& label, std::function<void()> restore);
    // Runs the restore, says so on the hint line and forgets it; false when there was none.
    bool undo();
    bool hasUndo() const noexcept { return undoRestore != nullptr; }
    const juce::String& undoLabel() const noexcept { return undoText; }

private:
    void modesChanged() const;

    juce::String hintLine;
    juce::String undoText;
    std::function<void()> undoRestore;
};
} // namespace tavi::panel
