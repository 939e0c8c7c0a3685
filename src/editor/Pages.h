#pragma once

// The one table through which the panel reaches every value: six pages, each with its
// subpages, each subpage with eight cells A..H. A cell names a parameter, or a field of
// the sampler, the sequencer or the selected step by its id. Built once, read-only afterwards, so any thread may read it.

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

// A cell that is not a parameter: a field of the sampler, the armed track or the selected
// step, or an action. What each shows, how a movement changes it and what a press does
// are written together, by this id (CellFields).
enum class Field : int
{
    none,
    cleanVoice, sources,                                                            // SAMPLE SOURCE
    waveRoot, waveLoop, waveCrossfade, waveZone, sliceCount, sliceBase, replaceAll, slice, // SAMPLE WAVE
    mapZone, mapLow, mapHigh, mapRoot, mapGain, mapPan, addZone, removeZone,         // KEY MAP
    velZone, velLow, velHigh, velTune, replaceZone,                                  // ZONE VEL
    trackLength, trackScale, trackOn, clearTrack,                                    // SEQUENCER
    step, stepNote, stepVelocity, stepLength, stepSlide, stepAccent, stepClear,      // STEP
    stepChance, stepEvery, stepOf, stepMicro,                                        // STEP COND
    retrigRate, retrigHits, retrigDecay                                              // STEP RETRIG
};

struct Cell
{
    const char* label = "";
    int param = -1; // parameter index, -1 when the cell is not a parameter
    Field field = Field::none;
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
