#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tarnix::render
{
juce::String lastSystemError()
{
    return juce::String (std::strerror (errno));
}

namespace
{
// The temporary files alive, where a signal handler can find them without
// taking a lock or allocating: a slot is free (0), being filled (1) or holds
// a path (2).
struct LiveFile
{
    std::atomic<int> state { 0 };
    char path[4096];
};

constexpr int maxLiveFiles = 2 * 256 + 8; // a job's audio and state file, for the most jobs
LiveFile liveFiles[maxLiveFiles];

int registerLiveFile (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen (path);

    if (length >= sizeof (LiveFile::path))
        return -1;

    for (int i = 0; i < maxLiveFiles; ++i)
    {
        auto expected = 0;

        if (liveFiles[i].state.compare_exchange_strong (expected, 1))
        {
            std::memcpy (liveFiles[i].path, path, length + 1);
            liveFiles[i].state.store (2);
            return i;
        }
    }

    return -1;
}

// Bytes of `text`'s UTF-8 form, cut to at most `maxBytes` at a character boundary.
juce::String leadingBytes (const juce::String& text, size_t maxBytes)
{
    const auto* utf8 = text.toRawUTF8();
    auto length = std::strlen (utf8);

    if (length <= maxBytes)
        return text;

    length = maxBytes;

    while (length > 0 && (utf8[length] & 0xc0) == 0x80)
        --length;

    return juce::String::fromUTF8 (utf8, (int) length);
}
} // namespace

namespace
{
// Two buffers in turn, so the one a handler may be reading is never the one
// being rewritten.
char stopLines[2][8192];
std::atomic<int> stopLineLengths[2];
std::atomic<int> currentStopLine { -1 };
std::mutex stopLineLock;
} // namespace

void setStopAtOnceLine (const juce::String& line)
{
    const std::lock_guard<std::mutex> lock (stopLineLock);

    if (line.isEmpty())
    {
        currentStopLine.store (-1);
        return;
    }

    const auto next = currentStopLine.load() == 0 ? 1 : 0;
    const auto* utf8 = line.toRawUTF8();
    auto length = juce::jmin (std::strlen (utf8), sizeof (stopLines[next]) - 5);

    while (length > 0 && (utf8[length] & 0xc0) == 0x80)
        --length;

    std::memcpy (stopLines[next], utf8, length);

    if (length < std::strlen (utf8))
    {
        std::memcpy (stopLines[next] + length, "...", 3);
        length += 3;
    }

    stopLines[next][length++] = '\n';
    stopLineLengths[next].store ((int) length);
    currentStopLine.store (next);
}

bool writeStopAtOnceLine (int fileDescriptor) noexcept
{
#if JUCE_WINDOWS
    juce::ignoreUnused (fileDescriptor);
    return false;
#else
    const auto index = currentStopLine.load();

    if (index < 0)
        return false;

    [[maybe_unused]] const auto written = ::write (fileDescriptor, stopLines[index], (size_t) stopLineLengths[index].load());
    return true;
#endif
}

void removeTemporaryFilesNow() noexcept
{
#if ! JUCE_WINDOWS
    for (auto& file : liveFiles)
        if (file.state.load() == 2)
            ::unlink (file.path);
#endif
}

juce::String temporaryNameFor (const juce::String& targetName, juce::uint32 uniqueNumber)
{
    constexpr size_t longestName = 255;
    const auto suffix = "." + juce::String::toHexString ((juce::int64) uniqueNumber).paddedLeft ('0', 8) + ".tmp";
    return "." + leadingBytes (targetName, longestName - 1 - (size_t) suffix.getNumBytesAsUTF8()) + suffix;
}

// How far the writers got, kept apart from the stream, which is gone (and
// its last buffer flushed, unchecked) before the file can be measured.
struct AtomicFile::Tally
{
    juce::int64 end = 0; // the furthest byte written to the stream
    int error = 0;       // errno of the first failed write; -1 for a short one, which sets none
};

namespace
{
class TalliedStream final : public juce::FileOutputStream
{
public:
    TalliedStream (const juce::File& fileToWrite, std::shared_ptr<AtomicFile::Tally> tallyToUse)
        : juce::FileOutputStream (fileToWrite), tally (std::move (tallyToUse))
    {
    }

    bool write (const void* data, size_t numBytes) override
    {
        errno = 0;
        return note (juce::FileOutputStream::write (data, numBytes));
    }

    bool writeRepeatedByte (juce::uint8 byte, size_t numBytes) override
    {
        errno = 0;
        return note (juce::FileOutputStream::writeRepeatedByte (byte, numBytes));
    }

private:
    bool note (bool written)
    {
        if (! written && tally->error == 0)
            tally->error = errno != 0 ? errno : -1;

        tally->end = juce::jmax (tally->end, getPosition());
        return written;
    }

    std::shared_ptr<AtomicFile::Tally> tally;
};
} // namespace

AtomicFile::AtomicFile (const juce::File& targetFile) : target (targetFile)
{
    static std::atomic<juce::uint32> counter { 0 };
    const auto unique = (juce::uint32) juce::Random::getSystemRandom().nextInt() ^ (counter.fetch_add (1) * 0x9e3779b9u);
    temporary = target.getSiblingFile (temporaryNameFor (target.getFileName(), unique));
}

AtomicFile::~AtomicFile()
{
    if (created && ! committed)
        temporary.deleteFile();

    forget();
}

void AtomicFile::forget()
{
    if (registration >= 0)
        liveFiles[registration].state.store (0);

    registration = -1;
}

juce::Result AtomicFile::openStream (std::unique_ptr<juce::FileOutputStream>& stream)
{
    if (registration < 0)
        registration = registerLiveFile (temporary);

#if ! JUCE_WINDOWS
    // A name of our own, never a file that was already there.
    const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (fd < 0)
    {
        const auto reason = errno == EEXIST ? juce::String ("a temporary file of that name is in the way") : lastSystemError();
        forget();
        return juce::Result::fail (reason);
    }

    ::close (fd);
#endif
    created = true;

    tally = std::make_shared<Tally>();
    stream = std::make_unique<TalliedStream> (temporary, tally);

    if (stream->failedToOpen())
    {
        const auto reason = stream->getStatus().getErrorMessage();
        stream.reset();
        return juce::Result::fail (reason.isNotEmpty() ? reason : juce::String ("cannot create a file there"));
    }

    return juce::Result::ok();
}

juce::Result AtomicFile::writeData (const juce::MemoryBlock& data)
{
    {
        std::unique_ptr<juce::FileOutputStream> stream;

        if (auto opened = openStream (stream); opened.failed())
            return opened;

        stream->write (data.getData(), data.getSize());
    }

    return checkWritten();
}

juce::Result AtomicFile::checkWritten() const
{
    if (tally == nullptr)
        return juce::Result::fail ("nothing was written");

    const auto error = tally->error;

    if (error == 0 && temporary.getSize() == tally->end)
        return juce::Result::ok();

#if ! JUCE_WINDOWS
    if (error > 0 && error != ENOSPC && error != EFBIG && error != EDQUOT)
        return juce::Result::fail (juce::String (std::strerror (error)));
#endif

    return juce::Result::fail ("the disk is full or the file is too large");
}

juce::Result AtomicFile::commit (bool replaceExisting)
{
    const auto from = temporary.getFullPathName();
    const auto to = target.getFullPathName();

#if JUCE_WINDOWS
    if (! replaceExisting && target.exists())
        return juce::Result::fail ("it already exists");

    if (! temporary.moveFileTo (target))
        return juce::Result::fail ("cannot move the finished file into place");
#else
    if (replaceExisting)
    {
        if (::rename (from.toRawUTF8(), to.toRawUTF8()) != 0)
            return juce::Result::fail (lastSystemError());
    }
    else if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
    {
        // A hard link never replaces a file, even one created while we worked.
        ::unlink (from.toRawUTF8());
    }
    else if (errno == EEXIST)
    {
        return juce::Result::fail ("it already exists");
    }
    else
    {
        // File systems without hard links.
        if (target.exists())
            return juce::Result::fail ("it already exists");

        if (::rename (from.toRawUTF8(), to.toRawUTF8()) != 0)
            return juce::Result::fail (lastSystemError());
    }
#endif

    committed = true;
    forget();
    return juce::Result::ok();
}

bool isSameExistingFile (const juce::File& a, const juce::File& b)
{
    const auto identity = fileIdentity (a);
    return identity.isNotEmpty() && identity == fileIdentity (b);
}

juce::String fileIdentity (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.exists() ? file.getLinkedTarget().getFullPathName() : juce::String();
#else
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return juce::String ((juce::uint64) info.st_dev) + ":" + juce::String ((juce::uint64) info.st_ino);
#endif
}
} // namespace tarnix::render
