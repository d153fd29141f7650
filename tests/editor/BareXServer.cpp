// A bare X server (xvfb without a window manager) has not yet interned the
// window-manager atoms that JUCE looks up without creating them, and JUCE then
// sets window properties with atom 0, which the server rejects. Creating them
// before JUCE opens its display lets real windows open there as on a desktop.

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
::Display* internWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return nullptr;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return nullptr;

    const char* names[] = {
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_PING",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_CLOSE",
        "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_RESIZE",
        "_NET_WM_ACTION_FULLSCREEN",
    };

    for (auto* name : names)
        XInternAtom (display, name, False);

    // Kept open: when its last client leaves, the server resets and forgets its atoms.
    XSync (display, False);
    return display;
}
} // namespace

// Runs before main, so before JUCE connects to the display. A global, so that
// the open connection stays reachable.
::Display* editorTestsAtomKeeper = internWindowManagerAtoms();
