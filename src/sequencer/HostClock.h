#pragma once

namespace tavi
{

// The host transport as the processor reads it at the start of a block.
// A host without a play head, or one that leaves a field out, gives these defaults.
struct HostClock
{
    bool playing = false;
    double ppq = 0.0;   // position in quarter notes at the block's first sample
    double bpm = 120.0; // quarter notes per minute
};

} // namespace tavi
