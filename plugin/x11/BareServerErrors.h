#pragma once

namespace tarnix::x11
{
// On an X server with no window manager, the window-manager atoms JUCE looks
// up without creating them do not exist, and JUCE then sets and reads
// properties named by atom 0. The server answers each with a BadAtom error,
// which Xlib hands to the process's error handler: in a host that keeps
// Xlib's default one, the whole host exits. This drops exactly those errors,
// on JUCE's own connection only, and leaves every other error (JUCE's own
// checks, the host's) to whoever handles it now.
//
// Call on the message thread before the editor's window is created; calling
// again is harmless. Does nothing where JUCE has no X connection.
void dropWindowManagerAtomErrors();
} // namespace tarnix::x11
