/*
 * Converts path names between the system's raw bytes and juce::String, and does the folder and
 * stat work that needs those bytes. Names coming in pass through fromSystemBytes(), which keeps
 * well-formed UTF-8 and escapes other bytes one at a time; names going out pass through
 * toSystemBytes(), which undoes exactly that. The stat, mkdir and rmdir calls here take their path
 * from systemPath(). makeFolders() also relies on the errno that statPath() leaves behind.
 */
#include "PathBytes.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace tarnix::render
{
namespace
{
constexpr juce::juce_wchar firstEscape = 0xdc80, lastEscape = 0xdcff;

bool isContinuation (unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `s` (shortest form, no
// surrogates, nothing past U+10FFFF), or 0 when there is none.
size_t sequenceLength (const unsigned char* s, size_t available)
{
    // `available` must be at least 1, since the lead byte is read before any length check. C0 and
    // C1 fall through to 0, because they could only start overlong forms.
    const auto lead = s[0];

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    // Only four leads narrow the second byte: E0 and F0 to refuse overlong forms, ED to refuse
    // surrogates, F4 to stay within U+10FFFF. Refusing surrogates also keeps the escapes
    // unambiguous: a name that really holds ED B3 A9 becomes three escapes, not one.
    unsigned char low = 0x80, high = 0xbf; // the second byte's range

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    if (available < length || s[1] < low || s[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (! isContinuation (s[i]))
            return 0;

    return length;
}
} // namespace

juce::String fromSystemBytes (const char* bytes, size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    std::string utf8;
    utf8.reserve (length);

    // A NUL ends the name even when `length` goes further.
    for (size_t i = 0; i < length && s[i] != 0;)
    {
        if (const auto n = sequenceLength (s + i, length - i); n > 0)
        {
            utf8.append (bytes + i, n);
            i += n;
            continue;
        }

        // U+DC00 + the byte, in the three bytes JUCE reads it back from.
        const auto c = (unsigned) firstEscape - 0x80 + s[i++];
        // Byte E9, for example, gives U+DCE9, stored as ED B3 A9.
        utf8 += (char) 0xed;
        utf8 += (char) (0x80 | ((c >> 6) & 0x3f));
        utf8 += (char) (0x80 | (c & 0x3f));
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String fromSystemBytes (const char* nulTerminated)
{
    return nulTerminated == nullptr ? juce::String() : fromSystemBytes (nulTerminated, std::strlen (nulTerminated));
}

int escapedByte (juce::juce_wchar c)
{
    return c >= firstEscape && c <= lastEscape ? (int) (c - firstEscape + 0x80) : -1;
}

std::string toSystemBytes (const juce::String& text)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto length = std::strlen (text.toRawUTF8());
    std::string bytes;
    bytes.reserve (length);

    for (size_t i = 0; i < length;)
    {
        // ED also leads ordinary characters up to U+D7FF. Those fail the escapedByte() test below
        // and are copied unchanged, a byte at a time.
        if (s[i] == 0xed && i + 2 < length && isContinuation (s[i + 1]) && isContinuation (s[i + 2]))
        {
            // ED B3 A9 gives 0xd000 | 0xcc0 | 0x29 = 0xdce9, which escapedByte() turns back into
            // E9.
            const auto c = (juce::juce_wchar) (0xd000 | ((s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f));

            if (const auto byte = escapedByte (c); byte >= 0)
            {
                bytes += (char) byte;
                i += 3;
                continue;
            }
        }

        bytes += (char) s[i++];
    }

    return bytes;
}

std::string systemPath (const juce::File& file)
{
    return toSystemBytes (file.getFullPathName());
}

juce::File currentDirectory()
{
    std::vector<char> buffer (4096);

    while (::getcwd (buffer.data(), buffer.size()) == nullptr)
    {
        // ERANGE alone means that the buffer was too small, so the loop doubles it and tries
        // again; any other error would repeat for ever, hence the way out through JUCE.
        if (errno != ERANGE)
            return juce::File::getCurrentWorkingDirectory();

        buffer.resize (buffer.size() * 2);
    }

    return juce::File (fromSystemBytes (buffer.data()));
}

juce::File resolvePath (const juce::String& path)
{
    // Not getChildFile(), which reads a name that starts with "~" as a home folder.
    return juce::File (path.startsWithChar ('/') ? path : juce::File::addTrailingSeparator (currentDirectory().getFullPathName()) + path);
}

juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

bool statPath (const juce::File& file, struct stat& info, bool followLinks)
{
    // The conversion comes before the system call, so that on failure errno still tells
    // makeFolders() what stat() or lstat() found.
    const auto path = systemPath (file);
    return (followLinks ? ::stat (path.c_str(), &info) : ::lstat (path.c_str(), &info)) == 0;
}

bool isFolder (const juce::File& file)
{
    struct stat info {};
    return statPath (file, info) && S_ISDIR (info.st_mode);
}

juce::String describeFileKind (mode_t mode)
{
    if (S_ISDIR (mode))
        return "it is a directory";
    // This can only match a mode from lstat(), as stat() reports the link's target.
    if (S_ISLNK (mode))
        return "it is a symbolic link, not a regular file";
    if (S_ISFIFO (mode))
        return "it is a named pipe (FIFO), not a regular file";
    if (S_ISCHR (mode))
        return "it is a character device, not a regular file";
    if (S_ISBLK (mode))
        return "it is a block device, not a regular file";
    if (S_ISSOCK (mode))
        return "it is a socket, not a regular file";

    return "it is not a regular file";
}

juce::Result makeFolders (const juce::File& folder, juce::Array<juce::File>* made)
{
    juce::Array<juce::File> missing;
    struct stat info {};

    // Climbs to the nearest ancestor that exists. With only /a present, /a/b/c leaves `missing` as
    // /a/b, /a/b/c, the order in which mkdir needs them. The root is its own parent, which ends
    // the climb.
    for (auto f = folder; ! statPath (f, info); f = f.getParentDirectory())
    {
        if (errno != ENOENT || f == f.getParentDirectory())
            return juce::Result::fail (std::strerror (errno));

        missing.insert (0, f);
    }

    for (const auto& f : missing)
    {
        if (::mkdir (systemPath (f).c_str(), 0777) == 0)
        {
            // Only folders this call created are listed, so one that another process made first is
            // left out. After a later failure the folders already made stay on disk and in the
            // list.
            if (made != nullptr)
                made->add (f);
        }
        else if (errno != EEXIST || ! isFolder (f))
        {
            return juce::Result::fail (std::strerror (errno));
        }
    }

    // Catches a `folder` that existed from the start as something else: the climb then stops at
    // once and nothing is made.
    if (! isFolder (folder))
        return juce::Result::fail ("\"" + folder.getFullPathName() + "\" is not a folder");

    return juce::Result::ok();
}

bool removeEmptyFolder (const juce::File& folder)
{
    // rmdir itself refuses a folder with anything in it, so no separate check is needed that could
    // go stale in between.
    return ::rmdir (systemPath (folder).c_str()) == 0;
}
} // namespace tarnix::render
