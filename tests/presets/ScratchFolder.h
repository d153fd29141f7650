#pragma once

#include <juce_core/juce_core.h>

// A folder of its own per test, removed afterwards (read-only parts included).
struct ScratchFolder
{
    juce::TemporaryFile scratch { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::File root = scratch.getFile();

    ScratchFolder() { root.createDirectory(); }
    ~ScratchFolder()
    {
        root.setReadOnly (false, true);
        root.deleteRecursively();
    }

    // Every file below the folder, as paths relative to it, sorted.
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
            names.add (entry.getFile().getRelativePathFrom (root));
        names.sort (true);
        return names;
    }
};
