#pragma once

// A named pipe in place of a file, for tests of readers that must never open one:
// opening a FIFO to read waits until some writer opens it. Should the reader under
// test open it after all, a watchdog opens the writing end after a few seconds, so
// the test fails on its time instead of hanging. POSIX only.

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_MAC
  #include <atomic>
  #include <chrono>
  #include <thread>

  #include <fcntl.h>
  #include <sys/stat.h>
  #include <unistd.h>

namespace tavi::test
{

struct FifoFile
{
    explicit FifoFile (const juce::File& where) : file (where)
    {
        created = mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
        watchdog = std::thread ([this] {
            const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (3);
            while (! finished.load())
            {
                // Succeeds only while a reader waits in open(), which it then releases.
                if (std::chrono::steady_clock::now() > giveUpAt)
                    if (const int fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                        close (fd);
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });
    }

    ~FifoFile()
    {
        finished = true;
        watchdog.join();
        file.deleteFile();
    }

    juce::File file;
    bool created = false;
    std::atomic<bool> finished { false };
    std::thread watchdog;
};

} // namespace tavi::test
#endif
