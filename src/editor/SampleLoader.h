#pragma once

// Decodes sample files on a worker thread, so a long file neither freezes the panel nor
// makes the audio thread wait: the message thread only starts the job and, when it is
// done, takes the decoded audio into the sampler's cache and applies it. Only the newest
// request is answered; an older decode still running is cancelled. Destroying the
// loader cancels the decode and waits for the worker; an answer already posted to the
// message thread is then dropped.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <juce_events/juce_events.h>

#include "sampler/SampleEngine.h"

namespace tavi::panel
{
class SampleLoader
{
public:
    // Worker thread: decodes a path, stopping between blocks once cancel is set.
    using Decode = std::function<SampleRef (const std::string& path, const std::atomic<bool>& cancel)>;
    // Message thread: caches a finished decode and returns the cached one.
    using Keep = std::function<SampleRef (const std::string& path, SampleRef decoded)>;

    SampleLoader (Decode decode, Keep keep);
    ~SampleLoader();

    // Decodes `path` on the worker and calls `done` on the message thread with the cached
    // result, unless a newer request came first or the loader is gone by then.
    void load (const std::string& path, std::function<void (SampleRef)> done);
    // A request is waiting for its answer.
    bool isBusy() const noexcept { return state->pending > 0; }

private:
    struct State
    {
        SampleLoader* owner = nullptr; // null once the loader is gone (message thread only)
        std::atomic<int> pending { 0 };
        int latest = 0;
    };

    Decode decode;
    Keep keep;
    std::shared_ptr<State> state = std::make_shared<State>();
    std::shared_ptr<std::atomic<bool>> cancelCurrent;
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_NON_COPYABLE (SampleLoader)
};
} // namespace tavi::panel
