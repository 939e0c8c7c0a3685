/*
 * Holds the state the panel areas share and reports changes to the window through optional
 * callbacks. A callback that was never set is skipped. Selection and lock changes go through the
 * link into the processor. Undo entries are swap functions kept in two vectors, and travel moves
 * the newest entry between them. followLoads clears both vectors once the processor reports a new
 * load or a new pattern.
 */
#include "editor/PanelContext.h"

namespace tavi::panel
{
void PanelContext::hint (const juce::String& text)
{
    // An unchanged text returns early, so the window gets no onHint call and no repaint.
    if (hintLine == text)
        return;
    hintLine = text;
    if (onHint)
        onHint();
}

void PanelContext::refreshSeq() const
{
    if (onRefreshSeq)
        onRefreshSeq();
}

void PanelContext::refreshScreen() const
{
    if (onRefreshScreen)
        onRefreshScreen();
}

void PanelContext::modesChanged() const
{
    if (onModesChanged)
        onModesChanged();
}

void PanelContext::selectStep (int step)
{
    // The step is clamped first, then its page is derived from it: step 40, if in range, gives
    // trigPage 40 / 16 = 2.
    const int s = juce::jlimit (0, kNumSteps - 1, step);
    selectedStep = s;
    trigPage = s / 16;
    if (lockOn)
    {
        // Lock mode is left and entered again with the clamped step, so the processor's lock
        // follows the new selection.
        link.leaveLockMode();
        link.enterLockMode (s);
    }
    refreshSeq();
    refreshScreen();
}

void PanelContext::deselect()
{
    // Leaves lock mode in the processor even when lockOn is already false, and leaves lockOn
    // itself unchanged. It does not refresh, so the caller has to.
    link.leaveLockMode();
    selectedStep = -1;
}

void PanelContext::setLock (bool on)
{
    // Setting the current state does nothing, so it fires no callbacks and no refreshes.
    if (on == lockOn)
        return;
    lockOn = on;
    modesChanged();
    if (! lockOn)
        deselect();
    refreshSeq();
    refreshScreen();
}

void PanelContext::setFunction (bool latched)
{
    functionLatched = latched;
    modesChanged();
}

void PanelContext::setMuteMode (bool on)
{
    muteMode = on;
    // Only switching a view on clears the other one; switching it off leaves the other as it was.
    if (on)
        patternMode = false;
    modesChanged();
}

void PanelContext::setPatternMode (bool on)
{
    patternMode = on;
    if (on)
        muteMode = false;
    modesChanged();
}

int PanelContext::remember (const juce::String& label, std::function<void()> swap)
{
    // A new change makes every redo unreachable. At kUndoLevels entries the oldest is dropped
    // before the push, so the list stays at 64.
    redos.clear();
    if ((int) undos.size() >= kUndoLevels)
        undos.erase (undos.begin());
    undos.push_back ({ label, std::move (swap), nextId, juce::Time::getMillisecondCounter() });
    // Ids start at 1, so lastId's 0 can only mean an empty history.
    return nextId++;
}

bool PanelContext::canExtend (int id, int ms) const
{
    // The subtraction is unsigned, so it stays right across a counter wrap. An entry stamped at
    // 1000 and checked at 1400 with ms 500 gives 400 <= 500, so it can be extended.
    return ! undos.empty() && undos.back().id == id && juce::Time::getMillisecondCounter() - undos.back().time <= (juce::uint32) ms;
}

void PanelContext::extend (int id, const juce::String& label)
{
    if (undos.empty() || undos.back().id != id)
        return;
    // Updating the stamp lets a run of edits keep extending the entry for as long as each edit
    // arrives within the window.
    undos.back().label = label;
    undos.back().time = juce::Time::getMillisecondCounter();
    redos.clear();
}

bool PanelContext::travel (std::vector<Change>& from, std::vector<Change>& to, const char* done)
{
    if (from.empty())
        return false;
    // The entry leaves its list before its swap runs, then lands on the other list. "Paste sound"
    // shows as "undone: paste sound".
    auto change = std::move (from.back());
    from.pop_back();
    change.swap();
    hint (juce::String (done) + change.label.toLowerCase());
    to.push_back (std::move (change));
    refreshSeq();
    refreshScreen();
    return true;
}

bool PanelContext::undo()
{
    return travel (undos, redos, "undone: ");
}

bool PanelContext::redo()
{
    return travel (redos, undos, "redone: ");
}

void PanelContext::forgetHistory()
{
    undos.clear();
    redos.clear();
}

void PanelContext::followLoads (const ProcessorLink::Display& d)
{
    // seenLoads starts at -1, so the first call only records the counts. After that, any change in
    // the load count or in the pattern clears the history.
    if (seenLoads >= 0 && (d.patternLoads != seenLoads || d.currentPattern != seenPattern))
        forgetHistory();
    seenLoads = d.patternLoads;
    seenPattern = d.currentPattern;
}
} // namespace tavi::panel
