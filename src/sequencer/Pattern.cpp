/*
 * Edits a step's parameter locks and formats track scale and pattern names. Locks live in the
 * first lockCount slots of two parallel arrays. Every read clamps that count, because it can come
 * from a stored byte image.
 */
#include "Pattern.h"

#include <algorithm>

namespace tavi
{

int Step::findLock (int param) const noexcept
{
    const int count = juce::jlimit (0, kMaxLocks, (int) lockCount);
    for (int i = 0; i < count; ++i)
        if (lockParam[i] == param)
            return i;
    return -1;
}

bool Step::setLock (int param, float value) noexcept
{
    if (const int i = findLock (param); i >= 0)
    {
        lockValue[i] = value;
        return true;
    }

    const int count = juce::jlimit (0, kMaxLocks, (int) lockCount);
    if (count >= kMaxLocks)
        return false;

    lockParam[count] = (int16_t) param;
    lockValue[count] = value;
    // A new lock always goes after the existing ones.
    lockCount = count + 1;
    return true;
}

bool Step::removeLock (int param) noexcept
{
    const int i = findLock (param);
    if (i < 0)
        return false;

    const int count = juce::jlimit (0, kMaxLocks, (int) lockCount);
    // Later entries move down by one slot, which keeps their order.
    std::copy (lockParam + i + 1, lockParam + count, lockParam + i);
    std::copy (lockValue + i + 1, lockValue + count, lockValue + i);
    // The freed slot holds zeros again, as an unused slot of a new step does.
    lockParam[count - 1] = 0;
    lockValue[count - 1] = 0.0f;
    lockCount = count - 1;
    return true;
}

juce::String scaleName (int scale)
{
    static const char* const names[] = { "1/8", "1/16", "1/32" };
    return names[juce::jlimit (0, 2, scale)];
}

juce::String patternName (int index)
{
    index = juce::jlimit (0, kNumPatterns - 1, index);
    // Bank letter, then the number within the bank: index 17 gives "B02".
    return juce::String::charToString ((juce::juce_wchar) ('A' + index / kPatternsPerBank))
         + juce::String (index % kPatternsPerBank + 1).paddedLeft ('0', 2);
}

} // namespace tavi
