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

// How many steps of a track start notes.
inline int trigsOn (const ProcessorLink& link, int track)
{
    int n = 0;
    link.readSequence ([&] (const SeqData& seq) {
        for (const auto& st : seq.tracks[track].steps)
            n += st.trig;
    });
    return n;
}

inline void clickStep (TaviEditor& ed, int slot)
{
    auto& row = ed.sequencer().getTrigRow();
    click (row, row.slotBounds (slot).getCentre());
}
} // namespace tavi::test
