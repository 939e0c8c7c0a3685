#pragma once

// The whole panel driven as a musician does: opened on a processor, a transport key
// pressed, a step of the trig row clicked.

#include <memory>

#include "PanelMouse.h"
#include "core/PluginProcessor.h"
#include "editor/TaviEditor.h"

namespace tavi::test
{
inline std::unique_ptr<TaviEditor> openOn (TaviProcessor& p)
{
    return std::unique_ptr<TaviEditor> (dynamic_cast<TaviEditor*> (p.createEditor()));
}

inline void pressTransport (TaviEditor& ed, int key)
{
    auto& t = ed.sequencer().getTransport();
    click (t, t.keyBounds (key).getCentre());
}

inline void clickStep (TaviEditor& ed, int slot)
{
    auto& row = ed.sequencer().getTrigRow();
    click (row, row.slotBounds (slot).getCentre());
}
} // namespace tavi::test
