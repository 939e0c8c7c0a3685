#pragma once

namespace tavi
{

// What a played note does to the armed track's pattern: nothing (grid: patterns are
// built with the mouse), lands on the nearest step while the sequencer runs (live),
// or fills the step under the cursor, which moves on (step). Live recording also
// writes knob moves as locks on the playing step.
enum class RecordMode : int
{
    grid = 0,
    live = 1,
    step = 2
};

} // namespace tavi
