#include "ModMatrix.h"

#include <cmath>

namespace tavi
{

void ModMatrix::reset() noexcept
{
    amounts.fill (0.0f);
}

void ModMatrix::process (const Slots& slots, const ModSourceValues& sources) noexcept
{
    amounts.fill (0.0f);

    for (const auto& slot : slots)
    {
        if (slot.source <= modSrc::off || slot.source >= kNumModSources
            || slot.destination <= modDst::off || slot.destination >= kNumModDestinations
            || ! (std::abs (slot.amount) >= 1.0e-6f))
            continue;

        amounts[static_cast<std::size_t> (slot.destination)] += sources[static_cast<std::size_t> (slot.source)] * slot.amount;
    }
}

} // namespace tavi
