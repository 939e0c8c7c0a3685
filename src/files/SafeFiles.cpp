#include "SafeFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#if ! JUCE_WINDOWS
  #include <fcntl.h>
  #include <sys/stat.h>
  #include <unistd.h>
#endif

namespace tavi
{

namespace
{
juce::File hiddenSibling (const juce::File& target)
{
    // Unique within the process by the counter, across processes by the time.
    static std::atomic<juce::uint32> counter { 0 };
    const auto tag = juce::String::toHexString ((juce::int64) juce::Time::getHighResolutionTicks())
                   + juce::String::toHexString ((int) counter.fetch_add (1));
    return target.getSiblingFile ("." + target.getFileName() + "." + tag + ".saving");
}

juce::Result failure (const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail ("Could not write " + file.getFullPathName() + " (" + reason + ")");
}

#if ! JUCE_WINDOWS
juce::String systemReason (int error)
{
    return juce::String (std::strerror (error));
}

// Writes, counts and syncs; false with errno's reason in `reason`.
bool writeAllAndSync (const juce::File& temp, const char* data, size_t numBytes, juce::String& reason)
{
    const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        reason = systemReason (errno);
        return false;
    }

    bool ok = true;
    for (size_t done = 0; ok && done < numBytes;)
    {
        const auto n = ::write (fd, data + done, numBytes - done);
        if (n > 0)
            done += (size_t) n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            reason = n == 0 ? juce::String ("nothing more could be written") : systemReason (errno);
            ok = false;
        }
    }

    struct stat info {};
    if (ok && (::fstat (fd, &info) != 0 || (size_t) info.st_size != numBytes))
    {
        reason = "the file is shorter than what was written";
        ok = false;
    }
    if (ok && ::fsync (fd) != 0)
    {
        reason = systemReason (errno);
        ok = false;
    }
    // A network file system may report a failed write only here.
    if (::close (fd) != 0 && ok)
    {
        reason = systemReason (errno);
        ok = false;
    }
    return ok;
}

bool renameOver (const juce::File& temp, const juce::File& target, juce::String& reason)
{
    if (::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        reason = systemReason (errno);
        return false;
    }
    // The rename itself reaches the disk with the folder; where the folder cannot be
    // synced the file is still whole, only perhaps under its old contents after a crash.
    if (const int dir = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC); dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
    return true;
}
#else
// No descriptor to sync through the framework's stream here: the file is read back
// instead, which catches a short write as surely.
bool writeAllAndSync (const juce::File& temp, const char* data, size_t numBytes, juce::String& reason)
{
    {
        juce::FileOutputStream out (temp);
        if (! out.openedOk())
        {
            reason = out.getStatus().getErrorMessage();
            return false;
        }
        if (! out.write (data, numBytes))
            reason = "the write failed";
        out.flush();
        if (out.getStatus().failed())
            reason = out.getStatus().getErrorMessage();
        if (reason.isNotEmpty())
            return false;
    }
    juce::MemoryBlock back;
    if (! temp.loadFileAsData (back) || back.getSize() != numBytes || std::memcmp (back.getData(), data, numBytes) != 0)
    {
        reason = "the file reads back differently";
        return false;
    }
    return true;
}

bool renameOver (const juce::File& temp, const juce::File& target, juce::String& reason)
{
    if (temp.moveFileTo (target))
        return true;
    reason = "it could not replace the old file";
    return false;
}
#endif
} // namespace

juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return failure (target, "the folder " + folder.getFullPathName() + " does not exist");
    if (target.isDirectory())
        return failure (target, "a folder has that name");

    const auto temp = hiddenSibling (target);
    juce::String reason;
    if (writeAllAndSync (temp, static_cast<const char*> (data), numBytes, reason) && renameOver (temp, target, reason))
        return juce::Result::ok();

    temp.deleteFile();
    return failure (target, reason);
}

juce::Result replaceFileSafely (const juce::File& target, const juce::XmlElement& document)
{
    juce::MemoryOutputStream text;
    document.writeTo (text);
    return replaceFileSafely (target, text.getData(), text.getDataSize());
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName().toStdString();
    std::error_code error;
    if (! std::filesystem::is_regular_file (std::filesystem::path (std::u8string (path.begin(), path.end())), error)
        || file.getSize() > maxBytes)
        return std::nullopt;

    // Read to one byte past the limit, in case the file grew since its size was taken.
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || (juce::int64) in.readIntoMemoryBlock (bytes, maxBytes + 1) > maxBytes)
        return std::nullopt;
    return bytes;
}

} // namespace tavi
