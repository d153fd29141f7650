/*
 * Loads a plug-in's UI binary at run time, embeds its editor in an X11 window and records what the
 * editor sends back. A library must be loaded first and outlive the UIs made from it, because
 * their descriptor and code lie in the binary. The constructor creates the window, offers the
 * chosen features and instantiates the UI; after that the editor advances through the idle calls.
 * Port values go in through the descriptor, while the static callbacks find their object through
 * the pointer given at instantiation and append to its public lists. The image helpers compare and
 * count pixels of captured windows.
 */
#include "Lv2UiHost.h"

#include "Lv2Ports.h"
#include "UridTable.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <thread>

namespace tarnix::test::lv2ui
{
LV2_URID_Map* uridMap()
{
    // One table for the whole program: writeFunction recognises a protocol only because the UI got
    // its number from the same table.
    static tarnix::test::lv2::UridTable table;
    return &table.map;
}

LV2_URID urid (const char* uri) { return uridMap()->map (uridMap()->handle, uri); }

UiLibrary::UiLibrary (const std::string& bundleFolder) : bundlePath (bundleFolder + "/")
{
    const auto binary = bundlePath + TARNIX_LV2_BINARY_NAME;
    // RTLD_LOCAL keeps the binary's symbols out of the lookups of libraries loaded later, so two
    // copies of the bundle do not bind to each other. RTLD_NOW makes an unresolved symbol fail
    // here and not in the middle of a test.
    handle = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        ADD_FAILURE() << "cannot load " << binary << ": " << dlerror();
        return;
    }

    // Index 0 is the first UI the binary offers. Without the entry point the descriptor stays
    // null, and a HostedUi made from it never opens.
    if (auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (handle, "lv2ui_descriptor")))
        descriptor = entry (0);
}

UiLibrary::~UiLibrary() { unload(); }

// Close every UI of this library first, since their cleanup function is in the binary. Clearing
// the handle makes the destructor's call harmless after an explicit one.
void UiLibrary::unload()
{
    if (handle != nullptr)
        dlclose (handle);

    handle = nullptr;
    descriptor = nullptr;
}

BundleCopy::BundleCopy()
{
    const auto name = "tarnix-lv2ui-" + juce::String::toHexString (juce::Random().nextInt64());
    // dlopen returns the image it already has for the same file, so a second instance of the
    // binary needs a file of its own. The random folder lies around the bundle, which keeps its
    // usual name.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name).getChildFile ("Tarnix.lv2");
    folder.getParentDirectory().createDirectory();
    const auto copied = juce::File (TARNIX_LV2_BUNDLE).copyDirectoryTo (folder);
    EXPECT_TRUE (copied) << "cannot copy the bundle to " << folder.getFullPathName();
}

BundleCopy::~BundleCopy() { folder.getParentDirectory().deleteRecursively(); }

//==============================================================================
HostedUi::HostedUi (const UiLibrary& lib, HostOptions options, const char* pluginUri) : library (lib)
{
    display = XOpenDisplay (nullptr);

    // The object stays closed: with a null handle, idle and portEvent do nothing.
    if (display == nullptr || library.descriptor == nullptr)
        return;

    // Sized once the UI tells its size, as hosts do. Other tests share the
    // display: drawn off the screen, into a pixmap of its own, the window is
    // never covered by theirs nor entered by the pointer they move.
    parent = XCreateSimpleWindow (display, DefaultRootWindow (display), -20000, -20000, 100, 100, 0, 0, 0x202020);
    int compositeEvent = 0, compositeError = 0;
    // Redirected, the window keeps its pixels even off the screen. Without the extension there
    // would be nothing to read there, so it moves onto the screen for capture.
    if (XCompositeQueryExtension (display, &compositeEvent, &compositeError))
        XCompositeRedirectWindow (display, parent, CompositeRedirectAutomatic);
    else
        XMoveWindow (display, parent, 0, 0);
    XMapWindow (display, parent);
    // The UI receives only the window's id, not this connection, so the server must know the
    // window before instantiate.
    XSync (display, False);

    // These two structs are members because the UI calls through them long after the constructor's
    // local feature list is gone.
    resizeFeature = { this, askForSize };
    touchFeature = { this, touchFunction };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature resize { LV2_UI__resize, &resizeFeature };
    const LV2_Feature touch { LV2_UI__touch, &touchFeature };
    const LV2_Feature map { LV2_URID__map, uridMap() };

    std::vector<const LV2_Feature*> list;
    if (options.parent)
        list.push_back (&parentFeature);
    if (options.resize)
        list.push_back (&resize);
    if (options.touch)
        list.push_back (&touch);
    if (options.map)
        list.push_back (&map);
    list.push_back (nullptr);

    const auto* d = library.descriptor;
    // The UI may already call writeFunction and askForSize in here, while handle is still null;
    // display and parent must be set by now. A null result means that the UI refused.
    handle = d->instantiate (d, pluginUri, library.bundlePath.c_str(), writeFunction, this, &widget, list.data());

    if (handle != nullptr && d->extension_data != nullptr)
    {
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (d->extension_data (LV2_UI__idleInterface));
        resizeInterface = static_cast<const LV2UI_Resize*> (d->extension_data (LV2_UI__resize));
    }

    // Without ui:resize a host sizes its window from the widget's.
    if (handle != nullptr && ! options.resize)
    {
        const auto size = widgetBounds();
        // X rejects a window of zero width or height, hence at least 1.
        XResizeWindow (display, parent, (unsigned) std::max (1, size.getWidth()), (unsigned) std::max (1, size.getHeight()));
        XSync (display, False);
    }
}

HostedUi::~HostedUi()
{
    // The UI goes first: destroying the parent also destroys the editor's window inside it.
    close();

    if (display != nullptr)
    {
        if (parent != 0)
            XDestroyWindow (display, parent);

        XCloseDisplay (display);
    }
}

void HostedUi::close()
{
    if (handle != nullptr)
        library.descriptor->cleanup (handle);

    handle = nullptr;
    widget = nullptr;
}

void HostedUi::idle (int count)
{
    for (int i = 0; i < count && handle != nullptr; ++i)
    {
        if (idleInterface != nullptr)
        {
            EXPECT_EQ (idleInterface->idle (handle), 0);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
}

bool HostedUi::idleUntilDrawn()
{
    // A slow build (sanitizers, a busy machine) may need many calls before the first paint.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        // 20 attempts of 30 calls, 16 ms apart, wait at least 9.6 s before giving up.
        idle (30);

        if (coloursIn (capture()) > 50u)
        {
            idle (10); // the rest of the first paint
            return true;
        }
    }

    return false;
}

void HostedUi::portEvent (std::uint32_t port, float value) { portEvent (port, sizeof (value), 0, &value); }

void HostedUi::notify (const std::vector<std::uint8_t>& atom)
{
    // Kept 64-bit aligned, as a host's buffers are.
    std::vector<std::uint64_t> aligned (atom.size() / 8 + 1);
    // The extra word covers the remainder: 44 bytes take 6 words, or 48 bytes. The UI is still
    // told 44, and the copy lasts only for the call.
    std::memcpy (aligned.data(), atom.data(), atom.size());
    portEvent (tarnix::lv2::atomNotify, (std::uint32_t) atom.size(), urid (LV2_ATOM__eventTransfer), aligned.data());
}

// Passes everything on unchecked, so that tests can send wrong sizes, protocols and null buffers.
void HostedUi::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    if (handle != nullptr && library.descriptor->port_event != nullptr)
        library.descriptor->port_event (handle, port, size, format, buffer);
}

int HostedUi::requestSize (int width, int height)
{
    if (resizeInterface == nullptr || resizeInterface->ui_resize == nullptr)
        return -1;

    // As an interface, the UI's handle goes with the call.
    return resizeInterface->ui_resize (handle, width, height);
}

//==============================================================================
juce::Rectangle<int> HostedUi::parentSize() const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, parent, &attributes);
    return { attributes.width, attributes.height };
}

juce::Rectangle<int> HostedUi::widgetBounds() const
{
    // Waits until the server has handled this connection's requests, such as a resize just sent.
    // The position is relative to the parent.
    XSync (display, False);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, widgetWindow(), &attributes);
    return { attributes.x, attributes.y, attributes.width, attributes.height };
}

std::vector<XWindow> HostedUi::childrenOfParent() const
{
    ::Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree (display, parent, &root, &parentOfParent, &children, &count);
    // Copied because Xlib owns the array, which is null with a count of 0 when the window has no
    // children.
    std::vector<XWindow> list (children, children + count);

    if (children != nullptr)
        XFree (children);

    return list;
}

juce::Image HostedUi::capture() const
{
    XSync (display, False);
    const auto size = parentSize();
    juce::Image image (juce::Image::RGB, std::max (1, size.getWidth()), std::max (1, size.getHeight()), true);
    auto* ximage = XGetImage (display, parent, 0, 0, (unsigned) image.getWidth(), (unsigned) image.getHeight(), AllPlanes, ZPixmap);

    // The image was created cleared, so a failed read counts as a single colour in coloursIn.
    if (ximage == nullptr)
        return image;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: the window's
            // background 0x202020 gives 32, 32, 32.
            const auto pixel = XGetPixel (ximage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (ximage);
    return image;
}

// Sends the event straight to the editor's window, in that window's coordinates, without moving
// the real pointer. The position and state lie at the same place in X's motion event, so one
// filled structure serves both kinds.
void HostedUi::sendButton (int type, juce::Point<int> at, unsigned state) const
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = widgetWindow();
    event.xbutton.root = DefaultRootWindow (display);
    event.xbutton.x = at.x;
    event.xbutton.y = at.y;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    event.xbutton.state = state;
    const long mask = type == MotionNotify ? ButtonMotionMask | PointerMotionMask : ButtonPressMask | ButtonReleaseMask;
    XSendEvent (display, widgetWindow(), True, mask, &event);
    XSync (display, False);
}

void HostedUi::click (juce::Point<int> at) const
{
    // X reports the buttons held before the event: none at the press, the first one at the
    // release.
    sendButton (ButtonPress, at, 0);
    sendButton (ButtonRelease, at, Button1Mask);
}

void HostedUi::drag (juce::Point<int> from, juce::Point<int> to) const
{
    sendButton (ButtonPress, from, 0);

    for (int step = 1; step <= 8; ++step)
        sendButton (MotionNotify, from + (to - from) * step / 8, Button1Mask);

    sendButton (ButtonRelease, to, Button1Mask);
}

//==============================================================================
void HostedUi::writeFunction (LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* buffer)
{
    auto& self = *static_cast<HostedUi*> (controller);

    if (protocol != 0 && protocol == urid (LV2_ATOM__eventTransfer))
    {
        // One whole atom, as a host copies it into the port's sequence.
        const auto* atom = static_cast<const LV2_Atom*> (buffer);
        // The order matters: the atom's own size is read only once the buffer is known to hold a
        // header. A body of 16 bytes after the 8-byte header must come as 24.
        if (buffer == nullptr || size < sizeof (LV2_Atom) || size != sizeof (LV2_Atom) + atom->size)
        {
            ++self.badWrites;
            return;
        }
        const auto* bytes = static_cast<const std::uint8_t*> (buffer);
        self.messages.push_back ({ port, std::vector<std::uint8_t> (bytes, bytes + size) });
        return;
    }

    if (protocol != 0 || size != sizeof (float) || buffer == nullptr)
    {
        ++self.badWrites;
        return;
    }

    float value;
    std::memcpy (&value, buffer, sizeof (value));
    self.writes.push_back ({ port, value });
}

int HostedUi::askForSize (LV2UI_Feature_Handle h, int width, int height)
{
    auto& self = *static_cast<HostedUi*> (h);
    // Recorded even when it is not positive, so a test sees each request; only a positive size
    // reaches the window.
    self.sizesAsked.push_back ({ width, height });

    if (width > 0 && height > 0)
    {
        XResizeWindow (self.display, self.parent, (unsigned) width, (unsigned) height);
        XSync (self.display, False);
    }

    return 0;
}

void HostedUi::touchFunction (LV2UI_Feature_Handle h, std::uint32_t port, bool grabbed)
{
    static_cast<HostedUi*> (h)->touches.push_back ({ port, grabbed });
}

//==============================================================================
int countThreads()
{
    int count = 0;

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        // Linux lists one entry per thread here; the names skipped are the folder itself and its
        // parent. The count is 0 if the folder cannot be opened.
        while (auto* entry = readdir (tasks))
            if (entry->d_name[0] != '.')
                ++count;

        closedir (tasks);
    }

    return count;
}

juce::Rectangle<int> changedArea (const juce::Image& before, const juce::Image& after)
{
    juce::Rectangle<int> area;
    bool any = false;
    // Only the area common to both images is compared. Changes at 3, 5 and 10, 2 give a rectangle
    // at 3, 2 that is 8 wide and 4 high.
    const auto bounds = before.getBounds().getIntersection (after.getBounds());

    for (int y = 0; y < bounds.getHeight(); ++y)
        for (int x = 0; x < bounds.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                area = any ? area.getUnion (pixel) : pixel;
                any = true;
            }

    return area;
}

std::size_t coloursIn (const juce::Image& image)
{
    std::set<juce::uint32> colours;

    // Every seventh pixel each way: an image of 1050 by 700 is judged by 150 x 100 samples.
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return colours.size();
}

void savePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (TARNIX_SCREENSHOT_DIR).getChildFile (name);
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so an earlier picture must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace tarnix::test::lv2ui
