#pragma once

// The one table through which the panel reaches every value: six pages, each with its
// subpages, each subpage with eight cells A..H. A cell names a parameter, or is a
// field of the sampler, the sequencer or the selected step that the editor binds by
// the subpage's kind. Built once, read-only afterwards, so any thread may read it.

#include <array>
#include <vector>

namespace tavi::panel
{
enum class SubpageKind : int
{
    plain = 0,
    envelopes = 1,
    wave = 2,
    zones = 3,
    sequencer = 4,
    keyMap = 5,
    step = 6
};

struct Cell
{
    const char* label = "";
    int param = -1; // parameter index, -1 when the cell is not a parameter
};

struct Subpage
{
    const char* name = "";
    std::array<Cell, 8> cells {};
    SubpageKind kind = SubpageKind::plain;
};

struct Page
{
    const char* name = "";
    std::vector<Subpage> subpages;
};

const std::vector<Page>& pages();
} // namespace tavi::panel
