#pragma once

// The top of the panel: the page keys, the subpage chips, the screen with its eight
// cells, the knobs mirroring the parameter cells and the action keys under the screen.
// It binds a subpage's cells (a parameter, or a field by its id), writes what the cells
// show, turns drags, wheel notches and typed text into parameter gestures or field
// movements, and opens a parameter's menu. Its views are children of the panel surface.
// Message thread only.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "editor/CellFields.h"
#include "editor/Pages.h"
#include "editor/panel/Key.h"
#include "editor/panel/Screen.h"
#include "ui/Knob.h"

namespace tavi::panel
{
// What one screen cell is bound to for the shown subpage: a parameter, or a field that
// takes whole units of movement, or an action.
struct CellBind
{
    juce::RangedAudioParameter* param = nullptr;
    int index = -1;
    std::function<void (float)> setter;
    float remainder = 0.0f;
    bool active = false;
};

class ScreenArea
{
public:
    ScreenArea (PanelContext& context, SequenceCommands& commands, SampleActions& samples, juce::Component& surface);
    ~ScreenArea();

    // The screen and its drawing; the sample actions draw in it.
    Screen& getScreen() noexcept { return screen; }

    void showPage (int page);
    void showSub (int sub);
    // A subpage by its page's and its own name, for the actions that end on one.
    void showSubpageNamed (const char* page, const char* sub);
    struct CurrentSub
    {
        const Subpage& subpage;
        int index;
    };
    CurrentSub currentSub() const;
    int currentPage() const noexcept { return page; }

    // Everything the cells show, again; repaints only what changed.
    void refresh();
    // What the header and footer show.
    void setStatus (const ProcessorLink::Display& d, bool playing);
    // The lock badges of the held step and the MIDI-learn mark, once per timer tick.
    void pollMarks (const ProcessorLink::Display& d);

    // A movement in units on a cell: stepped parameters and fields by whole steps (the
    // fraction kept for the next call), continuous parameters by 0.012 of their range per
    // unit (0.0015 fine). Callers begin and end the host gesture around it.
    void applyDetents (int cell, bool fine, float delta);
    // A press on a cell or on its key under the screen.
    void pressCell (int cell);
    const CellBind& getCellBind (int cell) const noexcept { return cells[(size_t) juce::jlimit (0, 7, cell)]; }

    // Typing a value (alt-click on a cell), and the parameter's menu (right click on a
    // cell or knob): MIDI learn, clearing a learned controller, removing a lock.
    void typeIntoCell (int cell);
    juce::AlertWindow* getTypingWindow() const noexcept { return typingWindow.get(); }
    bool setTypedValue (int index, const juce::String& label, const juce::String& text);
    juce::PopupMenu paramMenu (int index);

    std::vector<Key*> getPageKeys() const;
    std::vector<Key*> getChips() const;
    Knob* getKnob (int cell) const noexcept { return knobs[(size_t) cell].get(); }
    // The action key under a cell, while it is offered.
    Key* getCellKey (int cell) const noexcept
    {
        auto* key = cellKeys[(size_t) cell].get();
        return key != nullptr && key->isVisible() ? key : nullptr;
    }

    // New children were made (a subpage's knobs and keys): the window keeps its overlays
    // above them and its focus order.
    std::function<void()> onChildrenChanged;
    // The component the parameter menu appears against.
    juce::Component* menuTarget = nullptr;

private:
    void wireScreen();
    void bindCell (int cell, const Subpage& subpage);
    Screen::CellRecords cellRecords();
    float dragDivisor (int cell, bool fine) const;
    void showParamMenu (int index);
    void makeCellControls (const Subpage& subpage);
    bool syncCellKeys (const Screen::CellRecords& records);

    PanelContext& context;
    ProcessorLink& link;
    SequenceCommands& commands;
    SampleActions& samples;
    juce::Component& surface;

    Screen screen;
    std::vector<std::unique_ptr<Key>> pageKeys;
    std::vector<std::unique_ptr<Key>> chips;
    std::array<std::unique_ptr<Knob>, 8> knobs;
    std::array<std::unique_ptr<Key>, 8> cellKeys;
    std::array<CellBind, 8> cells;
    std::array<FieldBehaviour, 8> fields;
    int page = 0, subpage = 0;
    std::vector<int> subpageOfPage;
    int focusCell = -1;
    bool building = false; // a subpage's controls are being made
    std::array<bool, kNumParams> lockedParams {};
    std::array<bool, kNumParams> learnMark {};
    int shownMapFailures = -1; // the MIDI map's failed saves already told, -1 before the first tick
    std::unique_ptr<juce::AlertWindow> typingWindow;
    std::shared_ptr<bool> token = std::make_shared<bool> (true);
};
} // namespace tavi::panel
