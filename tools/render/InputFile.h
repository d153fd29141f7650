#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tarnix::render
{
// A regular file opened for reading, never anything that could block or
// stream without end: a FIFO, a device or a socket is refused before a byte is
// read. Reads stop at the length the file had when it was opened, whatever a
// header inside it claims; a read that comes up short of that length (the
// file shrank, or the disk failed) marks the stream as failed instead of
// passing on fewer bytes as if the file ended there.
class InputFile : public juce::InputStream
{
public:
    ~InputFile() override;

    // Opens `file`. On failure the reason is one phrase: "no such file", "it is
    // a directory", "it is a named pipe (FIFO), not a regular file", ...
    static juce::Result open (const juce::File& file, std::unique_ptr<InputFile>& stream);

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destination, int numBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    // True once a read came up short of the length known at opening.
    bool hasFailed() const noexcept { return failed; }
    const juce::String& getFailure() const noexcept { return failure; }

private:
    InputFile (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}

    int fd;
    juce::int64 length;
    juce::int64 position = 0;
    bool failed = false;
    juce::String failure;
};

// Why `file` cannot be opened or created when the path itself is wrong: a
// folder on the way is missing, or is a file. Empty when the path's folders
// are all there.
juce::String describeBrokenPath (const juce::File& file);

// "it is a named pipe (FIFO), not a regular file" and the like for anything on
// disk that is neither a regular file nor a directory; empty otherwise.
juce::String describeSpecialFile (const juce::File& file);

// Reads the whole of a small regular file, refusing one larger than `maxBytes`
// without reading past that. The reason on failure is one phrase as for open().
juce::Result readSmallFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data, bool& tooLarge);
} // namespace tarnix::render
