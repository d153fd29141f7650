#pragma once

#include <juce_graphics/juce_graphics.h>

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <vector>

// A minimal LV2 UI host: the plug-in's binary is dlopened as a host would,
// never linked, and its UI embedded in an X11 window of the host's.
struct _XDisplay;

namespace tarnix::test::lv2ui
{
using XWindow = unsigned long; // Xlib's Window, without Xlib's macros here

// The host's URIDs, shared by every UI it shows.
LV2_URID_Map* uridMap();
LV2_URID urid (const char* uri);

// The built bundle's binary, or a copy of the bundle elsewhere.
class UiLibrary
{
public:
    explicit UiLibrary (const std::string& bundleFolder);
    ~UiLibrary();

    // dlclose, once.
    void unload();

    std::string bundlePath; // with the trailing separator, as hosts pass it
    void* handle = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
};

// The bundle copied into a fresh temporary folder, deleted with this.
struct BundleCopy
{
    BundleCopy();
    ~BundleCopy();

    juce::File folder;
};

struct HostOptions
{
    // The features offered.
    bool parent = true;
    bool resize = true;
    bool touch = true;
    bool map = true;
};

class HostedUi
{
public:
    HostedUi (const UiLibrary& library, HostOptions options = {},
              const char* pluginUri = "https://kestro.audio/plugins/tarnix");
    ~HostedUi();

    bool isOpen() const noexcept { return handle != nullptr; }
    void close(); // cleanup, once

    // idle() called count times, as a host's timer at about 60 Hz would.
    void idle (int count = 1);
    // Idles until the editor has painted (its artwork shows many colours); false if it never did.
    bool idleUntilDrawn();

    void portEvent (std::uint32_t port, float value);
    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    // The plug-in's message on its notify port, as hosts pass it on (atom:eventTransfer).
    void notify (const std::vector<std::uint8_t>& atom);

    // The host's window with the editor in it, as drawn.
    juce::Image capture() const;
    juce::Rectangle<int> parentSize() const;
    juce::Rectangle<int> widgetBounds() const;
    std::vector<XWindow> childrenOfParent() const;
    XWindow parentWindow() const noexcept { return parent; }
    XWindow widgetWindow() const noexcept { return (XWindow) reinterpret_cast<std::uintptr_t> (widget); }

    // Mouse events as the X server sends them to the editor's window.
    void click (juce::Point<int> at) const;
    void drag (juce::Point<int> from, juce::Point<int> to) const;

    // A size asked through the UI's ui:resize interface: its answer, or -1 without one.
    int requestSize (int width, int height);

    struct Write
    {
        std::uint32_t port;
        float value;
        bool operator== (const Write& o) const { return port == o.port && value == o.value; }
    };

    struct Touch
    {
        std::uint32_t port;
        bool grabbed;
        bool operator== (const Touch& o) const { return port == o.port && grabbed == o.grabbed; }
    };

    struct Message
    {
        std::uint32_t port;
        std::vector<std::uint8_t> atom; // header and body
    };

    std::vector<Write> writes;
    std::vector<Message> messages; // written with atom:eventTransfer
    std::vector<Touch> touches;
    std::vector<juce::Point<int>> sizesAsked; // through the host's ui:resize feature
    int badWrites = 0;                        // of a size or protocol a port does not take

private:
    static void writeFunction (LV2UI_Controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* buffer);
    static int askForSize (LV2UI_Feature_Handle, int width, int height);
    static void touchFunction (LV2UI_Feature_Handle, std::uint32_t port, bool grabbed);
    void sendButton (int type, juce::Point<int> at, unsigned state) const;

    const UiLibrary& library;
    _XDisplay* display = nullptr;
    XWindow parent = 0;
    LV2UI_Resize resizeFeature {};
    LV2UI_Touch touchFeature {};
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* resizeInterface = nullptr;
};

// Threads of this process now.
int countThreads();

// The smallest rectangle holding every pixel that differs; empty when none does.
juce::Rectangle<int> changedArea (const juce::Image& before, const juce::Image& after);

// How many colours a sparse grid of the image shows: a bare window has one.
std::size_t coloursIn (const juce::Image& image);

void savePng (const juce::Image& image, const juce::String& name);
} // namespace tarnix::test::lv2ui
