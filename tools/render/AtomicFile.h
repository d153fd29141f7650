#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tarnix::render
{
// Writes a file through a hidden temporary sibling that becomes the target
// only on commit, so a failed or interrupted write leaves no partial file and
// whatever the target held before stays intact. An uncommitted temporary file
// is deleted with this object, or by removeTemporaryFilesNow() when the
// program must end at once. Its name fits wherever the target's name fits.
class AtomicFile
{
public:
    explicit AtomicFile (const juce::File& target);
    ~AtomicFile();

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    // A new stream on the temporary file; fails with the system's reason.
    juce::Result openStream (std::unique_ptr<juce::OutputStream>& stream);

    // The temporary file, read from the start (to check what was written).
    std::unique_ptr<juce::InputStream> readBack() const;

    // Writes the whole block to the temporary file.
    juce::Result writeData (const juce::MemoryBlock& data);

    // Once the stream from openStream() is gone: fails when the file on disk
    // holds less than was written to the stream, or a write failed. A short
    // write (a disk filling up, a file size limit) is not reported by JUCE's
    // stream, so the size is what tells.
    juce::Result checkWritten() const;

    // Moves the temporary file into place. Without `replaceExisting` it fails,
    // changing nothing, when the target exists by then. With it, only a
    // regular file is replaced, and the new one keeps its permission bits.
    juce::Result commit (bool replaceExisting);

    struct Tally;

private:
    void forget();

    juce::File target;
    juce::File temporary;
    int registration = -1;
    bool created = false, committed = false;
    std::shared_ptr<Tally> tally;

    JUCE_DECLARE_NON_COPYABLE (AtomicFile)
};

// Deletes every temporary file of an AtomicFile alive in the program. Safe to
// call from a signal handler, which then ends the program.
void removeTemporaryFilesNow() noexcept;

// The line a second signal writes to stderr as it ends the program at once,
// kept up to date by whoever knows what will be left undone; empty: none.
// writeStopAtOnceLine() is safe to call from a signal handler.
void setStopAtOnceLine (const juce::String& line);
bool writeStopAtOnceLine (int fileDescriptor) noexcept;

// A hidden name for a temporary sibling of a file called `targetName`, never
// longer on disk than the longest name a folder takes: a 250-byte target name
// fits.
juce::String temporaryNameFor (const juce::String& targetName, juce::uint32 uniqueNumber);

// True when both names lead to the same file on disk (through links, "..",
// different spellings); false when either does not exist.
bool isSameExistingFile (const juce::File& a, const juce::File& b);

// What tells a file on disk apart from every other, whatever its name
// ("device:inode"); empty when it does not exist.
juce::String fileIdentity (const juce::File& file);

// The system's text for the last error, e.g. "Permission denied".
juce::String lastSystemError();
} // namespace tarnix::render
