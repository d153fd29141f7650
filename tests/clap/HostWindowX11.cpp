/*
 * Gives the tests a real X11 window to embed the editor in, over an Xlib connection of its own
 * that lives as long as the object. The editor's window is never stored: clicks and size queries
 * look it up in the window tree each time, so it may come and go between calls. With no display
 * the connection stays null and isOpen() is false; click, embeddedSize and capture use it
 * unchecked, so they need an open window. Timers are fired separately, by runHost.
 */
#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace tarnix::test::clap
{
struct HostWindow::Native
{
    Display* display = nullptr;
    Window window = 0;
};

HostWindow::HostWindow (int width, int height) : native (std::make_unique<Native>())
{
    native->display = XOpenDisplay (nullptr);

    if (native->display == nullptr)
        return;

    native->window = XCreateSimpleWindow (native->display, DefaultRootWindow (native->display), 0, 0, (unsigned) width,
                                          (unsigned) height, 0, 0, 0x202020);
    XMapWindow (native->display, native->window);
    // Xlib buffers requests: without this wait, parent() could hand out an id the server has not
    // created yet for a client on another connection.
    XSync (native->display, False);
}

HostWindow::~HostWindow()
{
    if (native->display == nullptr)
        return;

    // Destroying a window takes its subwindows with it, an editor still embedded included.
    XDestroyWindow (native->display, native->window);
    XCloseDisplay (native->display);
}

bool HostWindow::isOpen() const noexcept { return native->display != nullptr; }

clap_window_t HostWindow::parent() const noexcept
{
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = native->window;
    return window;
}

namespace
{
// The editor's window: the first child of ours, or ours while there is none.
Window embedded (Display* display, Window window, Window& root)
{
    // Xlib allocates the child list, hence the XFree; it stays null when there are no children.
    Window parentOfWindow = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree (display, window, &root, &parentOfWindow, &children, &count);
    const auto child = count > 0 ? children[0] : window;
    if (children != nullptr)
        XFree (children);
    return child;
}
} // namespace

juce::Point<int> HostWindow::embeddedSize() const
{
    XSync (native->display, False);
    Window root = 0;
    const auto child = embedded (native->display, native->window, root);
    XWindowAttributes attributes {};
    // Getting our own window back means that nothing is embedded, so its size must not pass for
    // the editor's.
    if (child == native->window || XGetWindowAttributes (native->display, child, &attributes) == 0)
        return {};
    return { attributes.width, attributes.height };
}

void HostWindow::click (int x, int y) const
{
    auto* display = native->display;
    Window root = 0;
    const auto target = embedded (display, native->window, root);

    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = target;
        event.xbutton.root = root;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        // X reports the buttons held just before the event: none for the press, the left one for
        // the release.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        XSendEvent (display, target, True, ButtonPressMask | ButtonReleaseMask, &event);
        XSync (display, False);
    }
}

juce::Image HostWindow::capture (int width, int height) const
{
    // The suites share one X server: another test's window may have been
    // put over this one, and what lies under it reads back as undefined.
    // Raised, the editor is asked to repaint what was hidden, which the
    // callers' polling then sees.
    XRaiseWindow (native->display, native->window);
    XSync (native->display, False);
    auto* ximage = XGetImage (native->display, native->window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    juce::Image image (juce::Image::RGB, width, height, true);
    // The image was created cleared, so a failed read gives black at the requested size.
    if (ximage == nullptr)
        return image;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Red is taken from bits 16 to 23, green from 8 to 15, blue from 0 to 7: 0xff8000
            // gives 255, 128, 0.
            const auto pixel = XGetPixel (ximage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (ximage);
    return image;
}

// JUCE's messages in the plug-in run from the host's timer only.
void runHost (HostedPlugin& plugin, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        plugin.fireTimers();
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
}
} // namespace tarnix::test::clap
