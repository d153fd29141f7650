/*
 * Opens regular files and reads them by position, turning each way this can fail into one short
 * phrase for the user. InputFile::open() checks the kind of file before and after opening and
 * fixes the length that all later reads are measured against. read() and setPosition() work on a
 * position kept in the object, and a read that falls short leaves a lasting failure mark.
 * readSmallFile() builds on both, while the describe functions look at the path alone.
 */
#include "InputFile.h"
#include "PathBytes.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnix::render
{
namespace
{
juce::String describeOpenError (const juce::File& file, int error)
{
    if (error == ENOENT || error == ENOTDIR)
    {
        // Both errors can come from a folder on the way rather than the file, and naming that
        // folder helps more.
        if (const auto broken = describeBrokenPath (file); broken.isNotEmpty())
            return broken;

        return "no such file";
    }

    return juce::String (std::strerror (error));
}
} // namespace

juce::String describeBrokenPath (const juce::File& file)
{
    // The nearest folder on the way that exists in some form tells what is wrong.
    for (auto folder = file.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
    {
        struct stat info {};

        if (! statPath (folder, info))
            continue;

        // For /a/b/c.wav with /a there but no b, the walk stops at /a and names /a/b as missing.
        // If the direct parent exists, the folders are fine and the result is empty.
        if (S_ISDIR (info.st_mode))
            return folder == file.getParentDirectory() ? juce::String() : "the folder \"" + file.getParentDirectory().getFullPathName() + "\" does not exist";

        return "\"" + folder.getFullPathName() + "\" is a file, not a folder";
    }

    return {};
}

juce::String describeSpecialFile (const juce::File& file)
{
    struct stat info {};

    // A path that cannot be examined also gives an empty result, so empty does not mean that the
    // file exists.
    if (! statPath (file, info) || S_ISREG (info.st_mode) || S_ISDIR (info.st_mode))
        return {};

    return describeFileKind (info.st_mode);
}

InputFile::~InputFile()
{
    ::close (fd);
}

juce::Result InputFile::open (const juce::File& file, std::unique_ptr<InputFile>& stream)
{
    const auto bytes = systemPath (file);
    const auto path = bytes.c_str();
    struct stat info {};

    // Look before opening: opening a FIFO blocks until a writer comes.
    if (::stat (path, &info) != 0)
        return juce::Result::fail (describeOpenError (file, errno));

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail (describeFileKind (info.st_mode));

    // Non-blocking, in case the name was swapped for a FIFO in between; the
    // descriptor's own kind is checked again.
    const auto fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return juce::Result::fail (describeOpenError (file, errno));

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return juce::Result::fail (describeFileKind (info.st_mode));
    }

    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    // The constructor is private, which rules out make_unique. `stream` is left alone on every
    // failure path above.
    stream.reset (new InputFile (fd, (juce::int64) info.st_size));
    return juce::Result::ok();
}

int InputFile::read (void* destination, int numBytes)
{
    // Limits the request to what is left: 64 bytes asked at position 90 of 100 become 10. A
    // negative request, or one at the end, reads nothing and is no failure.
    const auto wanted = (int) juce::jlimit<juce::int64> (0, juce::jmax (0, numBytes), length - position);
    auto* bytes = static_cast<char*> (destination);
    int done = 0;

    while (done < wanted)
    {
        // pread() takes the offset explicitly, so the descriptor's own file position plays no
        // part.
        const auto got = ::pread (fd, bytes + done, (size_t) (wanted - done), (off_t) (position + done));

        if (got < 0 && errno == EINTR)
            continue;

        // Getting 0 bytes is an error here too, because `wanted` lies within the length found at
        // opening. The first reason is kept if later reads fail as well.
        if (got <= 0)
        {
            if (! failed)
            {
                failed = true;
                failure = got < 0 ? juce::String (std::strerror (errno))
                                  : "the file shrank while it was read (it ends after " + juce::String (position + done) + " of its " + juce::String (length) + " bytes)";
            }

            break;
        }

        done += (int) got;
    }

    // Bytes read before a failure still count and are returned, so callers need hasFailed() to
    // tell the cases apart.
    position += done;
    return done;
}

bool InputFile::setPosition (juce::int64 newPosition)
{
    // An offset out of range moves to the nearest end and returns false. The end itself is a valid
    // position.
    position = juce::jlimit<juce::int64> (0, length, newPosition);
    return position == newPosition;
}

juce::Result readSmallFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data, bool& tooLarge)
{
    tooLarge = false;
    std::unique_ptr<InputFile> stream;

    if (auto opened = InputFile::open (file, stream); opened.failed())
        return opened;

    // The flag lets a caller tell this refusal from a file that cannot be opened or read.
    if (stream->getTotalLength() > maxBytes)
    {
        tooLarge = true;
        return juce::Result::fail ("too large");
    }

    data.setSize ((size_t) stream->getTotalLength());

    // The size is passed as an int, so `maxBytes` must stay within that range. An empty file
    // succeeds with an empty block.
    if (stream->read (data.getData(), (int) data.getSize()) != (int) data.getSize() || stream->hasFailed())
        return juce::Result::fail (stream->getFailure());

    return juce::Result::ok();
}
} // namespace tarnix::render
