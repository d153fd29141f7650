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
    if (! a.exists() || ! b.exists())
        return false;

    if (a == b)
        return true;

#if JUCE_WINDOWS
    return a.getLinkedTarget() == b.getLinkedTarget();
#else
    struct stat statA {}, statB {};

    if (::stat (a.getFullPathName().toRawUTF8(), &statA) != 0 || ::stat (b.getFullPathName().toRawUTF8(), &statB) != 0)
        return false;

    return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
#endif
}
} // namespace tarnix::render
