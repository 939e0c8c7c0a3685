#pragma once

// The screen's cells that are not parameters, by their id in the page table: for each,
// what its cell shows, how a movement in whole units changes it, and what a press does.
// Sequencer fields are read and written under seqLock for the shortest span; zone edits
// go through the link's zone rebuild. Message thread only.

#include <functional>

#include "editor/Pages.h"
#include "editor/SampleActions.h"
#include "editor/SequenceCommands.h"
#include "editor/panel/Screen.h"

namespace tavi::panel
{
struct FieldBehaviour
{
    using Show = std::function<void (Screen::CellRecord&)>;
    FieldBehaviour() = default;
    FieldBehaviour (Show shows, std::function<void (float)> moves = {}, std::function<void()> presses = {}, bool hasKey = false)
        : show (std::move (shows)), move (std::move (moves)), press (std::move (presses)), key (hasKey)
    {
    }

    // Fills the cell's record; its label is already there.
    std::function<void (Screen::CellRecord&)> show;
    // A movement of whole units (the switches and the loop mode take only its sign);
    // empty when the field does not move.
    std::function<void (float units)> move;
    // What a press on the cell does; empty when it does nothing.
    std::function<void()> press;
    // The press is the field's whole point: a key under the screen offers it while the
    // cell shows something.
    bool key = false;
};

FieldBehaviour fieldBehaviour (Field field, PanelContext& context, SequenceCommands& commands, SampleActions& samples);
} // namespace tavi::panel
