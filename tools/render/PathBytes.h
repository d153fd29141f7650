#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <sys/stat.h>

namespace tarnix::render
{
// A name on disk is bytes in no set encoding, while juce::String holds
// Unicode. Bytes that are not UTF-8 travel inside a juce::String as the code
// points U+DC80..U+DCFF, one per byte (the "surrogateescape" convention), so
// every name the file system takes comes back out byte for byte. JUCE's own
// file calls would hand those escapes to the system as they are: every system
// call on a path takes systemPath() instead.
juce::String fromSystemBytes (const char* bytes, size_t length);
juce::String fromSystemBytes (const char* nulTerminated);
std::string toSystemBytes (const juce::String& text);
std::string systemPath (const juce::File& file);

// The byte a code point from fromSystemBytes() stands for; -1 for any other.
int escapedByte (juce::juce_wchar c);

// The working directory, and a path as given on the command line made absolute.
juce::File currentDirectory();
juce::File resolvePath (const juce::String& path);

// `folder`/`name`, whatever the name's first character.
juce::File childOf (const juce::File& folder, const juce::String& name);

// stat(), or lstat() without `followLinks`; false when nothing is there.
bool statPath (const juce::File& file, struct stat& info, bool followLinks = true);
bool isFolder (const juce::File& file); // follows links

// "it is a symbolic link, not a regular file" and the like for any kind of
// file but a regular one ("it is a directory" for a directory).
juce::String describeFileKind (mode_t mode);

// Makes `folder` and the folders missing on the way to it. Those it made are
// appended to `made`, outermost first. A folder that another process makes
// at the same moment is as good as one made here.
juce::Result makeFolders (const juce::File& folder, juce::Array<juce::File>* made = nullptr);

// Removes `folder` when it is empty; true when it went.
bool removeEmptyFolder (const juce::File& folder);
} // namespace tarnix::render
