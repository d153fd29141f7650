#pragma once

#include "ClapTestHost.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

// A window of the host's for the editor to embed in, made with this
// platform's window system (X11 on Linux, Win32 on Windows) as a DAW makes it.
namespace tarnix::test::clap
{
class HostWindow
{
public:
    // A client area of width x height, shown.
    HostWindow (int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    // False where no window could be made (no display).
    bool isOpen() const noexcept;

    // The window as the gui extension's set_parent takes it.
    clap_window_t parent() const noexcept;

    // A left click at (x, y) of the embedded editor's window, as the window
    // system delivers it (not through the display's pointer).
    void click (int x, int y) const;

    // The size of the embedded editor's window, (0, 0) while there is none.
    juce::Point<int> embeddedSize() const;

    // The client area's pixels as the screen shows them.
    juce::Image capture (int width, int height) const;

private:
    struct Native;
    std::unique_ptr<Native> native;
};

// The host's main thread between its other work, for `frames` frames of
// about 16 ms: on Linux it fires the plug-in's timers, on Windows it runs
// its message loop.
void runHost (HostedPlugin& plugin, int frames);
} // namespace tarnix::test::clap
