/*
 * Writes one JSON object per rendered file to a manifest opened for appending. Manifest::open()
 * hands out an object once the descriptor is known to be a regular file; setSettings() then
 * supplies the JSON repeated in each entry, which is "{}" until then. append() has line() build
 * the text and sends it with its newline in one write. The helpers above them escape strings and
 * format numbers and parameter values.
 */
#include "Manifest.h"

#include "AtomicFile.h"
#include "ParameterGrid.h"
#include "PathBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnix::render
{
namespace
{
// Six characters and the terminator fit in the buffer, because the mask limits the value to four
// hex digits.
juce::String hex4 (unsigned value)
{
    char text[8];
    std::snprintf (text, sizeof (text), "\\u%04x", value & 0xffffu);
    return text;
}

// Short, and the same on every machine (no locale).
juce::String jsonNumber (double value)
{
    // Six significant digits: 48000 stays "48000", and 0.123456789 becomes "0.123457".
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}
} // namespace

juce::String jsonString (const juce::String& text)
{
    juce::String json;
    // Room for the text and its two quotes; escapes can make the string grow further.
    json.preallocateBytes (text.getNumBytesAsUTF8() + 2);
    json << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"': json << "\\\""; break;
            case '\\': json << "\\\\"; break;
            case '\b': json << "\\b"; break;
            case '\f': json << "\\f"; break;
            case '\n': json << "\\n"; break;
            case '\r': json << "\\r"; break;
            case '\t': json << "\\t"; break;
            default:
                if (const auto byte = escapedByte (c); byte >= 0)
                    json << hex4 (0xdc00u + (unsigned) byte);
                else if (c < 0x20 || c == 0x7f || c == 0x2028 || c == 0x2029)
                    json << hex4 ((unsigned) c); // the last two end a line in JavaScript
                else
                    json << juce::String::charToString (c);
        }
    }

    return json << '"';
}

juce::String settingsJson (const NormalisedValues& values)
{
    juce::StringArray members;

    for (const auto& row : KestroParameters::parameterTable)
    {
        const auto value = values[(size_t) row.param];
        // Values arrive normalised. A switch is true from 0.5 upwards; other parameters go through
        // plainOf() to their own units. The members follow the order of the table.
        members.add (jsonString (row.id) + ":"
                     + (row.isSwitch() ? juce::String (value >= 0.5f ? "true" : "false") : jsonNumber (KestroParameters::plainOf (row, value))));
    }

    return "{" + members.joinIntoString (",") + "}";
}

Manifest::~Manifest()
{
    ::close (fd);
}

juce::Result Manifest::open (const juce::File& file, std::unique_ptr<Manifest>& manifest)
{
    // Non-blocking, so that a FIFO in its place is refused, not waited on.
    const auto fd = ::open (systemPath (file).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    struct stat info {};

    if (fd < 0)
    {
        if (errno == EISDIR)
            return juce::Result::fail ("it is a directory");

        // Opening a FIFO for writing without blocking fails with ENXIO when nobody reads from it.
        // The path is then examined to say what it is.
        if (errno == ENXIO && statPath (file, info))
            return juce::Result::fail (describeFileKind (info.st_mode));

        return juce::Result::fail (lastSystemError());
    }

    // A FIFO that does have a reader opens without error, as a device can, so the kind is checked
    // on the descriptor as well.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return juce::Result::fail (describeFileKind (info.st_mode));
    }

    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    // From here the object owns the descriptor, and its destructor closes it.
    manifest.reset (new Manifest (fd));
    return juce::Result::ok();
}

juce::String Manifest::line (const ManifestEntry& entry) const
{
    // With negative `frames` the rate and peak are null too, whatever the entry holds. A render of
    // 0 frames still counts as rendered and writes 0.
    const auto rendered = entry.frames >= 0;
    juce::String json;
    // `settings` goes in as it is, without escaping, so it must already be valid JSON.
    json << "{\"input\":" << jsonString (entry.input) << ",\"output\":" << jsonString (entry.output) << ",\"settings\":" << settings
         << ",\"frames\":" << (rendered ? juce::String (entry.frames) : "null")
         << ",\"rate\":" << (rendered && entry.sampleRate > 0.0 ? jsonNumber (entry.sampleRate) : "null")
         << ",\"peak\":" << (rendered && entry.peak >= 0.0f ? jsonNumber (entry.peak) : "null") << ",\"status\":" << jsonString (entry.status)
         << ",\"message\":" << jsonString (entry.message) << "}";
    return json;
}

juce::Result Manifest::append (const ManifestEntry& entry)
{
    // Escaped as it is, the line is plain UTF-8.
    const auto text = line (entry) + "\n";
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);

    // One write() for the whole line: a second one could land after another
    // process's line. Nothing is written when it is interrupted.
    ssize_t written;

    // Repeats after an interruption alone, where nothing has been written yet and the line can go
    // out whole.
    do
        written = ::write (fd, bytes, size);
    while (written < 0 && errno == EINTR);

    if (written < 0)
        return juce::Result::fail (lastSystemError());

    // The rest of a short write is not sent afterwards, since another process may have added its
    // own line by then.
    if ((size_t) written != size)
        return juce::Result::fail ("the disk is full or the file is too large (the last line is cut short)");

    return juce::Result::ok();
}
} // namespace tarnix::render
