#include "BareServerErrors.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD

 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>

 #include <X11/Xproto.h>
 #include <dlfcn.h>

namespace tarnix::x11
{
namespace
{
using WireToError = Bool (*) (::Display*, XErrorEvent*, xError*);
using SetWireToError = WireToError (*) (::Display*, int, WireToError);

// What Xlib did with BadAtom on the guarded connection before (its own
// conversion, which reports the error).
WireToError previousConversion = nullptr;

// Xlib calls this for every BadAtom on the connection; False drops the error.
// Atom 0 names nothing: only a lookup that found no such atom sends it.
Bool convertBadAtom (::Display* display, XErrorEvent* event, xError* wire)
{
    if (wire->resourceID == None)
        return False;

    return previousConversion != nullptr ? previousConversion (display, event, wire) : True;
}
} // namespace

void dropWindowManagerAtomErrors()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    // The library JUCE loaded for its connection; not loaded means no X here.
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

    if (xlib == nullptr)
        return;

    if (auto* setWireToError = reinterpret_cast<SetWireToError> (dlsym (xlib, "XESetWireToError")))
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto previous = setWireToError (display, BadAtom, convertBadAtom);

        // Already in place on this connection: keep the first one's predecessor.
        if (previous != convertBadAtom)
            previousConversion = previous;
    }

    dlclose (xlib);
}
} // namespace tarnix::x11

#else

namespace tarnix::x11
{
void dropWindowManagerAtomErrors() {}
} // namespace tarnix::x11

#endif
