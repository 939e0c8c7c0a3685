#include "editor/PanelContext.h"

namespace tavi::panel
{
void PanelContext::hint (const juce::String& text)
{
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
    const int s = juce::jlimit (0, kNumSteps - 1, step);
    selectedStep = s;
    trigPage = s / 16;
    if (lockOn)
    {
        link.leaveLockMode();
        link.enterLockMode (s);
    }
    refreshSeq();
    refreshScreen();
}

void PanelContext::deselect()
{
    link.leaveLockMode();
    selectedStep = -1;
}

void PanelContext::setLock (bool on)
{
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

void PanelContext::remember (const juce::String& label, std::function<void()> restore)
{
    undoText = label;
    undoRestore = std::move (restore);
}

bool PanelContext::undo()
{
    if (undoRestore == nullptr)
        return false;
    const auto restore = std::move (undoRestore);
    undoRestore = nullptr;
    restore();
    hint ("undone: " + undoText.toLowerCase());
    refreshSeq();
    refreshScreen();
    return true;
}
} // namespace tavi::panel
