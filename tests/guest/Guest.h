#pragma once

// A plug-in library as a host sees it: loaded from a path, asked for an audio
// instance and an editor, then unloaded. One implementation per format, each
// speaking only the format's C interface to a dlopened copy of the binary.

#include <memory>
#include <string>
#include <vector>

// Xlib's types without its macros, which clash with GoogleTest's names.
struct _XDisplay;

namespace tarnix::guest
{
using XDisplay = ::_XDisplay;
using XWindow = unsigned long;

// Sample rate and block of every render here.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

class AudioInstance
{
public:
    virtual ~AudioInstance() = default;

    // Stereo, in place of nothing: the fixed test signal (tests/guest's
    // testSignal) through the instance at its defaults, blocks of blockSize.
    // Left then right, frames samples each.
    virtual std::vector<float> render (int frames) = 0;
};

class Editor
{
public:
    virtual ~Editor() = default;

    // One pass of the host's UI loop: the plug-in's pending messages and events.
    virtual void idle() = 0;
};

class Library
{
public:
    // Unloads: everything made from the library must be gone by then.
    virtual ~Library() = default;

    virtual std::unique_ptr<AudioInstance> instantiate() = 0;

    // The editor embedded in parent (an X11 window of the host's), shown.
    virtual std::unique_ptr<Editor> openEditor (XDisplay* display, XWindow parent) = 0;
};

// dlopens binaryPath (RTLD_NOW | RTLD_LOCAL) and does what the format asks
// before anything else; fails the current test and returns nullptr when
// that does not work.
std::unique_ptr<Library> loadClap (const std::string& binaryPath);
std::unique_ptr<Library> loadLv2 (const std::string& binaryPath);
std::unique_ptr<Library> loadVst3 (const std::string& binaryPath);

// The left and right input of every render: deterministic, not silent.
float testSignal (int channel, int frame);
} // namespace tarnix::guest
