/*
 * Writes a file under a temporary name and moves it to its target once the result is checked. The
 * order is openStream(), writing, destroying the stream, checkWritten(), then commit();
 * writeData() covers all but the last. The stream and its AtomicFile share a Tally, through which
 * errors from the final flush survive the stream. Paths of live temporary files and the stop line
 * sit in fixed static storage published through atomics, so a signal handler can use them without
 * locks.
 */
#include "AtomicFile.h"

#include "PathBytes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnix::render
{
// Call it straight after the failed call, since later library calls may overwrite errno.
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

// Returns the slot taken, or -1 when the path with its terminator exceeds the slot or all slots
// are in use. openStream() goes on after -1; the file is then merely unknown to
// removeTemporaryFilesNow().
int registerLiveFile (const juce::File& file)
{
    const auto bytes = systemPath (file);
    const auto* path = bytes.c_str();
    const auto length = bytes.size();

    if (length >= sizeof (LiveFile::path))
        return -1;

    for (int i = 0; i < maxLiveFiles; ++i)
    {
        auto expected = 0;

        // Moving 0 to 1 in one step claims the slot for this thread alone, and a handler skips it
        // until the 2 below says the path is complete.
        if (liveFiles[i].state.compare_exchange_strong (expected, 1))
        {
            std::memcpy (liveFiles[i].path, path, length + 1);
            liveFiles[i].state.store (2);
            return i;
        }
    }

    return -1;
}

// The start of `text` that takes at most `maxBytes` on disk, cut between characters.
juce::String leadingBytes (const juce::String& text, size_t maxBytes)
{
    size_t bytes = 0;
    int length = 0;

    // The length is the index of the character being measured, so the cut drops the one that went
    // over: "abcé" with 4 bytes allowed reaches 5 at the é and gives "abc".
    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++length)
    {
        const auto ch = c.getAndAdvance();
        bytes += escapedByte (ch) >= 0 ? 1 : juce::CharPointer_UTF8::getBytesRequiredFor (ch);

        if (bytes > maxBytes)
            return text.substring (0, length);
    }

    return text;
}
} // namespace

namespace
{
// Two buffers in turn, so the one a handler may be reading is never the one
// being rewritten.
char stopLines[2][8192];
std::atomic<int> stopLineLengths[2];
std::atomic<int> currentStopLine { -1 };
// Serialises the callers of setStopAtOnceLine() only; a handler must not wait for a lock its own
// thread may hold.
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

    // Buffer 0 in use selects 1; buffer 1 or no line selects 0.
    const auto next = currentStopLine.load() == 0 ? 1 : 0;
    const auto* utf8 = line.toRawUTF8();
    // Leaves room for the three dots and the line feed: at most 8187 bytes of text, 8191 in all.
    auto length = juce::jmin (std::strlen (utf8), sizeof (stopLines[next]) - 5);

    // Steps back while the first byte left out is a UTF-8 continuation byte, so no character is
    // split. An uncut line has its terminator there and is not shortened.
    while (length > 0 && (utf8[length] & 0xc0) == 0x80)
        --length;

    std::memcpy (stopLines[next], utf8, length);

    if (length < std::strlen (utf8))
    {
        std::memcpy (stopLines[next] + length, "...", 3);
        length += 3;
    }

    stopLines[next][length++] = '\n';
    // The length goes in before the index, so a handler that sees the new index finds text and
    // length finished.
    stopLineLengths[next].store ((int) length);
    currentStopLine.store (next);
}

// True means a line was set, not that all of it reached the descriptor.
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
// Buffered writes through a descriptor of our own (JUCE's file streams
// would open the name's escaped form, not its bytes).
class TalliedStream final : public juce::OutputStream
{
public:
    // Takes over the descriptor, which the destructor closes.
    TalliedStream (int descriptor, std::shared_ptr<AtomicFile::Tally> tallyToUse) : fd (descriptor), tally (std::move (tallyToUse))
    {
        buffer.reserve (bufferSize);
    }

    ~TalliedStream() override
    {
        // A destructor cannot return a failure, so the tally carries it to checkWritten().
        flushBuffer();
        ::close (fd);
    }

    void flush() override { flushBuffer(); }

    // The member is the file offset of the buffer's first byte, so the buffered bytes are added.
    juce::int64 getPosition() override { return position + (juce::int64) buffer.size(); }

    bool setPosition (juce::int64 newPosition) override
    {
        // Buffered bytes belong at the old offset and must be out before it changes.
        if (! flushBuffer())
            return false;

        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        const auto* bytes = static_cast<const char*> (data);

        // With 60000 bytes buffered, 10000 more would pass 65536: the 60000 go out and the 10000
        // are buffered. A block of 65536 or more skips the buffer.
        if (buffer.size() + numBytes > bufferSize)
        {
            if (! flushBuffer())
                return false;

            if (numBytes >= bufferSize)
                return writeOut (bytes, numBytes);
        }

        buffer.insert (buffer.end(), bytes, bytes + numBytes);
        // Counts bytes still in the buffer too, so the size check expects them on disk.
        tally->end = juce::jmax (tally->end, getPosition());
        return true;
    }

private:
    bool flushBuffer()
    {
        if (buffer.empty())
            return tally->error == 0;

        const auto written = writeOut (buffer.data(), buffer.size());
        // Emptied after a failure as well; the error kept in the tally still makes checkWritten()
        // fail.
        buffer.clear();
        return written;
    }

    // Loops because pwrite() may take only part of the block. The position moves on only once the
    // whole block is written.
    bool writeOut (const char* bytes, size_t numBytes)
    {
        for (size_t done = 0; done < numBytes;)
        {
            const auto got = ::pwrite (fd, bytes + done, numBytes - done, (off_t) (position + (juce::int64) done));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                // A write that stops short (a file size limit) sets no errno.
                if (tally->error == 0)
                    tally->error = got < 0 ? errno : -1;

                return false;
            }

            done += (size_t) got;
        }

        position += (juce::int64) numBytes;
        // Going back to rewrite 44 bytes at the start of a 100000-byte file must leave the end at
        // 100000.
        tally->end = juce::jmax (tally->end, position);
        return true;
    }

    static constexpr size_t bufferSize = 64 * 1024;
    const int fd;
    std::shared_ptr<AtomicFile::Tally> tally;
    std::vector<char> buffer;
    juce::int64 position = 0;
};

// Reads up to the size measured when the file was opened, and owns the descriptor.
class DescriptorInput final : public juce::InputStream
{
public:
    DescriptorInput (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
    ~DescriptorInput() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, length, newPosition);
        return true;
    }

    int read (void* destination, int numBytes) override
    {
        // At position 90 of 100, a request for 64 bytes becomes 10; a negative request becomes 0.
        const auto wanted = (size_t) juce::jlimit<juce::int64> (0, juce::jmax (0, numBytes), length - position);
        ssize_t got;

        do
            got = ::pread (fd, destination, wanted, (off_t) position);
        while (got < 0 && errno == EINTR);

        // A failed read counts as 0 bytes and leaves the position alone.
        position += juce::jmax<ssize_t> (0, got);
        return (int) juce::jmax<ssize_t> (0, got);
    }

private:
    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
};
} // namespace

// Only picks the name; openStream() creates the file. A sibling shares the target's folder, which
// lets commit() link or rename it.
AtomicFile::AtomicFile (const juce::File& targetFile) : target (targetFile)
{
    static std::atomic<juce::uint32> counter { 0 };
    const auto unique = (juce::uint32) juce::Random::getSystemRandom().nextInt() ^ (counter.fetch_add (1) * 0x9e3779b9u);
    temporary = target.getSiblingFile (temporaryNameFor (target.getFileName(), unique));
}

AtomicFile::~AtomicFile()
{
    // Without the created flag, a name clash in openStream() would end in deleting somebody else's
    // file.
    if (created && ! committed)
        ::unlink (systemPath (temporary).c_str());

    forget();
}

void AtomicFile::forget()
{
    if (registration >= 0)
        liveFiles[registration].state.store (0);

    registration = -1;
}

juce::Result AtomicFile::openStream (std::unique_ptr<juce::OutputStream>& stream)
{
    // Listed before it is created, so a signal in between cannot leave a file the handler does not
    // know.
    if (registration < 0)
        registration = registerLiveFile (temporary);

    // A name of our own, never a file that was already there.
    const auto fd = ::open (systemPath (temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (fd < 0)
    {
        // The reason is taken before forget(), while errno is still that of open().
        const auto reason = errno == EEXIST ? juce::String ("a temporary file of that name is in the way") : lastSystemError();
        forget();
        return juce::Result::fail (reason);
    }

    created = true;
    tally = std::make_shared<Tally>();
    stream = std::make_unique<TalliedStream> (fd, tally);
    return juce::Result::ok();
}

// Call it after the stream is gone and before commit(): earlier, buffered bytes are missing;
// later, the temporary name no longer exists. Returns null when the file cannot be opened or
// measured.
std::unique_ptr<juce::InputStream> AtomicFile::readBack() const
{
    const auto fd = ::open (systemPath (temporary).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};

    if (fd < 0)
        return nullptr;

    if (::fstat (fd, &info) != 0)
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<DescriptorInput> (fd, (juce::int64) info.st_size);
}

juce::Result AtomicFile::writeData (const juce::MemoryBlock& data)
{
    {
        std::unique_ptr<juce::OutputStream> stream;

        if (auto opened = openStream (stream); opened.failed())
            return opened;

        // The result can be ignored because the tally records a failure. Leaving this scope
        // flushes and closes the stream, which checkWritten() relies on.
        stream->write (data.getData(), data.getSize());
    }

    return checkWritten();
}

juce::Result AtomicFile::checkWritten() const
{
    if (tally == nullptr)
        return juce::Result::fail ("nothing was written");

    const auto error = tally->error;
    struct stat info {};

    if (error == 0 && statPath (temporary, info) && (juce::int64) info.st_size == tally->end)
        return juce::Result::ok();

    // A short write (-1), a wrong size without an error, and the three codes named here share the
    // message below.
    if (error > 0 && error != ENOSPC && error != EFBIG && error != EDQUOT)
        return juce::Result::fail (juce::String (std::strerror (error)));

    return juce::Result::fail ("the disk is full or the file is too large");
}

juce::Result AtomicFile::commit (bool replaceExisting)
{
    const auto from = systemPath (temporary);
    const auto to = systemPath (target);

    if (replaceExisting)
    {
        struct stat old {};

        // lstat() does not follow links, so a symbolic link as target is refused, not replaced.
        if (::lstat (to.c_str(), &old) == 0)
        {
            // Only a regular file is replaced, and its permissions stay (the
            // set-ID bits do not: the new file's owner may be another).
            if (! S_ISREG (old.st_mode))
                return juce::Result::fail (describeFileKind (old.st_mode));

            // Set before the rename, so the target never appears with other permissions.
            if (::chmod (from.c_str(), old.st_mode & 0777) != 0)
                return juce::Result::fail (lastSystemError());
        }

        if (::rename (from.c_str(), to.c_str()) != 0)
            return juce::Result::fail (lastSystemError());
    }
    else if (::link (from.c_str(), to.c_str()) == 0)
    {
        // A hard link never replaces a file, even one created while we worked.
        ::unlink (from.c_str());
    }
    else if (errno == EEXIST)
    {
        return juce::Result::fail ("it already exists");
    }
    else
    {
        // File systems without hard links.
        struct stat existing {};

        if (::lstat (to.c_str(), &existing) == 0)
            return juce::Result::fail ("it already exists");

        if (::rename (from.c_str(), to.c_str()) != 0)
            return juce::Result::fail (lastSystemError());
    }

    // Reached only on success. After a failed commit the flag stays false and the destructor
    // deletes the temporary file.
    committed = true;
    forget();
    return juce::Result::ok();
}

bool isSameExistingFile (const juce::File& a, const juce::File& b)
{
    const auto identity = fileIdentity (a);
    // Two missing files both have an empty identity and must not count as the same.
    return identity.isNotEmpty() && identity == fileIdentity (b);
}

juce::String fileIdentity (const juce::File& file)
{
    struct stat info {};

    if (! statPath (file, info))
        return {};

    // Inode numbers repeat across file systems, so the device is part of the identity.
    return juce::String ((juce::uint64) info.st_dev) + ":" + juce::String ((juce::uint64) info.st_ino);
}
} // namespace tarnix::render
