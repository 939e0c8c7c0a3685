#pragma once

// Lets posted messages, async calls and timers run for a while inside a test. The
// build forbids modal loops, so the message manager's own loop-until is not there;
// this drives the platform queue directly (the framework's Linux entry point).

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace tavi::test
{
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}
} // namespace tavi::test
