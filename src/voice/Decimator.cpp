/*
 * Runs one or both half-band stages per host sample, according to the factor set in prepare(),
 * which also clears both histories.
 */
#include "Decimator.h"

namespace tavi
{

void Decimator::prepare (int newFactor) noexcept
{
    // For example, 3 becomes 4, and 0 or a negative becomes 1.
    factor = newFactor >= 3 ? 4 : (newFactor == 2 ? 2 : 1);
    reset();
}

void Decimator::reset() noexcept
{
    fourToTwo.reset();
    twoToOne.reset();
}

float Decimator::process (const float* in) noexcept
{
    if (factor == 1)
        return in[0];

    if (factor == 4)
    {
        const float first = fourToTwo.process (in[0], in[1]);
        const float second = fourToTwo.process (in[2], in[3]);
        return twoToOne.process (first, second);
    }

    return twoToOne.process (in[0], in[1]);
}

} // namespace tavi
