#include "Decimator.h"

namespace tavi
{

void Decimator::prepare (int newFactor) noexcept
{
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
        fourToTwo.push (in[0]);
        fourToTwo.push (in[1]);
        twoToOne.push (fourToTwo.output());
        fourToTwo.push (in[2]);
        fourToTwo.push (in[3]);
        twoToOne.push (fourToTwo.output());
        return twoToOne.output();
    }

    twoToOne.push (in[0]);
    twoToOne.push (in[1]);
    return twoToOne.output();
}

} // namespace tavi
