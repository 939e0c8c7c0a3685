/*
 * Keeps, per voice, a list of the slots that contribute and sums source times amount into the
 * destination amounts once per host sample. process() first checks whether the slot set changed
 * (bitwise against the copy from the last rebuild, unless the caller says it did not) and rebuilds
 * the list through takeSlots(). It then zeroes only the active slots' destinations and adds in
 * slot order.
 */
#include "ModMatrix.h"

#include "dsp/ControlMath.h"
#include "dsp/Thresholds.h"

#include <cmath>
#include <cstring>

namespace tavi
{

void ModMatrix::reset() noexcept
{
    amounts.fill (0.0f);
    slotsValid = false;
}

void ModMatrix::takeSlots (const Slots& slots) noexcept
{
    std::memcpy (&lastSlots, &slots, sizeof (slots));
    slotsValid = true;
    numActive = 0;
    readSources = 0;
    for (int i = 0; i < static_cast<int> (std::extent_v<Slots>); ++i)
    {
        const auto& slot = slots[i];
        // A NaN amount fails the >= test and is skipped, as is an amount whose magnitude is below
        // kSameValue.
        if (slot.source <= modSrc::off || slot.source >= kNumModSources
            || slot.destination <= modDst::off || slot.destination >= kNumModDestinations
            || ! (std::abs (slot.amount) >= kSameValue)) // an amount of 0, or NaN
            continue;
        activeSlots[static_cast<std::size_t> (numActive++)] = static_cast<int8_t> (i);
        readSources |= 1u << slot.source;
    }
    // Destinations a dropped slot fed must read 0 from now on.
    amounts.fill (0.0f);
}

void ModMatrix::process (const Slots& slots, const ModSourceValues& sources, bool slotsUnchanged) noexcept
{
    // Until the first call, or after reset(), the slots are always taken; otherwise a
    // caller-declared unchanged set skips the bitwise compare.
    if (! slotsValid || (! slotsUnchanged && ! control::sameBits (slots, lastSlots)))
        takeSlots (slots);

    // Only the active slots' destinations can be non-zero: clear those, then sum.
    for (int k = 0; k < numActive; ++k)
        amounts[static_cast<std::size_t> (slots[activeSlots[static_cast<std::size_t> (k)]].destination)] = 0.0f;

    for (int k = 0; k < numActive; ++k)
    {
        const auto& slot = slots[activeSlots[static_cast<std::size_t> (k)]];
        // Slots sharing a destination add up, which is why the clearing loop finishes before any
        // sum starts.
        amounts[static_cast<std::size_t> (slot.destination)] += sources[static_cast<std::size_t> (slot.source)] * slot.amount;
    }
}

} // namespace tavi
