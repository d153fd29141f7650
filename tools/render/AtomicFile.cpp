#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tarnix::render
{
juce::String lastSystemError()
{
    return juce::String (std::strerror (errno));
}

AtomicFile::AtomicFile (const juce::File& targetFile)
    : target (targetFile),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

AtomicFile::~AtomicFile()
{
    if (! committed)
        temporary.getFile().deleteFile();
}

juce::Result AtomicFile::openStream (std::unique_ptr<juce::FileOutputStream>& stream)
{
    stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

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
    std::unique_ptr<juce::FileOutputStream> stream;

    if (auto opened = openStream (stream); opened.failed())
        return opened;

    stream->write (data.getData(), data.getSize());
    stream->flush();

    if (stream->getStatus().failed())
        return stream->getStatus();

    return juce::Result::ok();
}

juce::Result AtomicFile::commit (bool replaceExisting)
{
    const auto from = temporary.getFile().getFullPathName();
    const auto to = target.getFullPathName();

#if JUCE_WINDOWS
    if (! replaceExisting && target.exists())
        return juce::Result::fail ("it already exists");

    if (! temporary.getFile().moveFileTo (target))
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
