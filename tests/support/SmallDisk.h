#pragma once

// A 64 KiB file system of the test's own (tmpfs), to fill the disk under a writer.
// Mounting needs the superuser, as the tests have in CI; elsewhere `mounted` is false
// and the test skips, saying why. Linux only.

#include <juce_core/juce_core.h>

#if JUCE_LINUX
  #include <fcntl.h>
  #include <sys/mount.h>
  #include <unistd.h>
#endif

namespace tavi::test
{

struct SmallDisk
{
    SmallDisk()
    {
        dir.createDirectory();
#if JUCE_LINUX
        mounted = ::mount ("tmpfs", dir.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") == 0;
#endif
    }

    ~SmallDisk()
    {
#if JUCE_LINUX
        if (mounted)
            ::umount2 (dir.getFullPathName().toRawUTF8(), MNT_DETACH);
#endif
        dir.deleteRecursively();
    }

    // Fills the disk with a file of its own until only `bytes` (whole pages) are free.
    bool leaveFree (size_t bytes)
    {
#if JUCE_LINUX
        const int fd = ::open (filler().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        char page[4096] = {};
        off_t size = 0;
        for (ssize_t n; (n = ::write (fd, page, sizeof (page))) > 0;)
            size += n;
        const bool ok = size >= (off_t) bytes && ::ftruncate (fd, size - (off_t) bytes) == 0;
        ::close (fd);
        return ok;
#else
        juce::ignoreUnused (bytes);
        return false;
#endif
    }

    juce::File filler() const { return dir.getChildFile (".filler"); }

    // Everything in the folder but the filler, hidden files included.
    juce::Array<juce::File> files() const
    {
        auto all = dir.findChildFiles (juce::File::findFiles, false, "*");
        all.removeAllInstancesOf (filler());
        return all;
    }

    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-disk-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    bool mounted = false;
};

} // namespace tavi::test

#define KOLT_SKIP_WITHOUT_SMALL_DISK(disk) \
    if (! (disk).mounted)                  \
    GTEST_SKIP() << "a 64 KiB tmpfs could not be mounted (needs the superuser): the full-disk case is not checked here"
