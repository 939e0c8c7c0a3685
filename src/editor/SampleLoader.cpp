/*
 * Runs each load as a job on the one-thread pool and posts the decoded result back to the message
 * thread. The shared State decides there whether the result still counts; the jobs hold their own
 * copy of the pointer, so an answer posted after the loader is gone finds owner null instead of a
 * freed loader.
 */
#include "editor/SampleLoader.h"

namespace tavi::panel
{
SampleLoader::SampleLoader (Decode d, Keep k) : decode (std::move (d)), keep (std::move (k))
{
    state->owner = this;
}

SampleLoader::~SampleLoader()
{
    state->owner = nullptr;
    if (cancelCurrent != nullptr)
        cancelCurrent->store (true);
    pool.removeAllJobs (true, -1);
}

void SampleLoader::load (const std::string& path, std::function<void (SampleRef)> done)
{
    // Setting the previous flag stops that decode between blocks and also makes its posted answer
    // return at the cancel check.
    if (cancelCurrent != nullptr)
        cancelCurrent->store (true);
    auto cancel = std::make_shared<std::atomic<bool>> (false);
    cancelCurrent = cancel;
    const int request = ++state->latest;
    ++state->pending;

    pool.addJob ([decodeFn = decode, s = state, cancel, path, request, done = std::move (done)] {
        auto decoded = decodeFn (path, *cancel);
        juce::MessageManager::callAsync ([s, cancel, path, request, done, decoded = std::move (decoded)] {
            --s->pending;
            // A cancelled decode is incomplete: it never reaches the cache.
            if (s->owner == nullptr || cancel->load())
                return;
            auto kept = s->owner->keep (path, decoded);
            if (request == s->latest && done)
                done (std::move (kept));
        });
    });
}
} // namespace tavi::panel
