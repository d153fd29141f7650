#include "ClapTestHost.h"
#include "ProcessorHarness.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <set>
#include <thread>

using namespace tarnix::test::clap;

// The editor embedded in a window of the host's, as a DAW on X11 shows it,
// with JUCE's messages run from the host's timer only.
namespace
{
struct HostWindow
{
    Display* display = XOpenDisplay (nullptr);
    Window window = 0;

    HostWindow (int width, int height)
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0x202020);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    // A left click at (x, y) of the embedded window, as the X server sends it.
    void click (int x, int y) const
    {
        Window root = 0, parentOfWindow = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree (display, window, &root, &parentOfWindow, &children, &count);
        const auto target = count > 0 ? children[0] : window;
        if (children != nullptr)
            XFree (children);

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
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent (display, target, True, ButtonPressMask | ButtonReleaseMask, &event);
            XSync (display, False);
        }
    }

    // The window's pixels as the screen shows them.
    juce::Image capture (int width, int height) const
    {
        XSync (display, False);
        auto* ximage = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        juce::Image image (juce::Image::RGB, width, height, true);
        if (ximage == nullptr)
            return image;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = XGetPixel (ximage, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (ximage);
        return image;
    }
};

void runHostTimers (HostedPlugin& p, int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        p.fireTimers();
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
}
} // namespace

TEST (ClapEditor, EmbedsInTheHostsWindowAndDrawsFromTheHostsTimer)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    HostedPlugin p;
    ASSERT_NE (p.gui, nullptr);
    ASSERT_NE (p.timerSupport, nullptr);
    EXPECT_TRUE (p.gui->is_api_supported (p.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (p.gui->is_api_supported (p.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (p.gui->is_api_supported (p.plugin, CLAP_WINDOW_API_WAYLAND, false));

    ASSERT_TRUE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false)); // one at a time
    ASSERT_EQ (p.timers.size(), 1u);
    EXPECT_LE (p.timers[0].second, 33u); // 30 Hz or faster

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (p.gui->get_size (p.plugin, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_EQ (width * 2, height * 3); // the editor keeps 3:2

    HostWindow window ((int) width, (int) height);
    ASSERT_NE (window.display, nullptr);
    clap_window_t parent {};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window.window;
    ASSERT_TRUE (p.gui->set_parent (p.plugin, &parent));
    ASSERT_TRUE (p.gui->show (p.plugin));

    // Drawn: the artwork has many colours where the bare window has one. A
    // slow build (sanitizers, a busy machine) may need more of the host's
    // timer ticks before the first paint arrives.
    const auto coloursIn = [] (const juce::Image& image) {
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());
        return colours.size();
    };

    juce::Image shot;

    for (int attempt = 0; attempt < 20; ++attempt)
    {
        runHostTimers (p, 60);
        shot = window.capture ((int) width, (int) height);

        if (coloursIn (shot) > 50u)
            break;
    }

    const auto file = juce::File (TARNIX_SCREENSHOT_DIR).getChildFile ("clap-editor.png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    EXPECT_GT (coloursIn (shot), 50u) << "see " << file.getFullPathName();

    // A click on Mono, while the host processes, reaches the host as a gesture
    // around the new value in the next process call, and the audio from that
    // block on, as a host event at its start would; the host's own values are
    // never echoed back.
    ASSERT_TRUE (p.activate (44100.0));
    p.flush ({ { 0, 0x7101, 2.0 } });
    EXPECT_TRUE (p.outputEvents.empty());
    window.click (500, 590);
    runHostTimers (p, 10);
    EXPECT_GT (p.flushRequests, 0);

    auto clicked = tarnix::test::makeTestSignal (2, 2048, 44100.0, 0.5f);
    auto expected = clicked;
    renderInBlocks (p, clicked, 512);

    using E = HostedPlugin::OutputEvent;
    ASSERT_EQ (p.outputEvents.size(), 3u);
    EXPECT_EQ (p.outputEvents[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (p.outputEvents[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (p.outputEvents[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const E& e : p.outputEvents)
        EXPECT_EQ (e.id, 0x7108u);
    EXPECT_EQ (p.outputEvents[1].value, 1.0);
    EXPECT_EQ (p.value (0x7108), 1.0);

    HostedPlugin twin;
    ASSERT_TRUE (twin.activate (44100.0));
    twin.flush ({ { 0, 0x7101, 2.0 } });
    renderInBlocks (twin, expected, 512, [] (int start, int) { return start == 0 ? EventList { { 0, 0x7108, 1.0 } } : EventList {}; });
    EXPECT_TRUE (tarnix::test::bitIdentical (clicked, expected));

    p.gui->hide (p.plugin);
    p.gui->destroy (p.plugin);
    EXPECT_TRUE (p.timers.empty());
}

TEST (ClapEditor, ResizesWithinItsLimitsAndTheSizeIsSaved)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    juce::MemoryBlock saved;
    {
        HostedPlugin p;
        ASSERT_TRUE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE (p.gui->can_resize (p.plugin));

        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (p.gui->get_resize_hints (p.plugin, &hints));
        EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
        EXPECT_EQ (hints.aspect_ratio_width * 2, hints.aspect_ratio_height * 3);

        // Far too small and far too large come back inside the limits.
        uint32_t w = 10, h = 10;
        ASSERT_TRUE (p.gui->adjust_size (p.plugin, &w, &h));
        uint32_t bigW = 100000, bigH = 100000;
        ASSERT_TRUE (p.gui->adjust_size (p.plugin, &bigW, &bigH));
        EXPECT_GT (w, 10u);
        EXPECT_LT (bigW, 100000u);
        EXPECT_LT (w, bigW);

        // A size it can take is taken, and saved with the state.
        uint32_t width = 900, height = 600;
        ASSERT_TRUE (p.gui->adjust_size (p.plugin, &width, &height));
        ASSERT_TRUE (p.gui->set_size (p.plugin, width, height));
        uint32_t nowW = 0, nowH = 0;
        ASSERT_TRUE (p.gui->get_size (p.plugin, &nowW, &nowH));
        EXPECT_EQ (nowW, width);
        EXPECT_EQ (nowH, height);
        runHostTimers (p, 5);
        saved = p.save();
        p.gui->destroy (p.plugin);

        const auto vars = juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("Variables");
        EXPECT_EQ ((int) vars.getProperty ("width"), (int) width);
        EXPECT_EQ ((int) vars.getProperty ("height"), (int) height);
    }

    // A new instance with that state opens at that size.
    HostedPlugin q;
    ASSERT_TRUE (q.load (saved.getData(), saved.getSize()));
    ASSERT_TRUE (q.gui->create (q.plugin, CLAP_WINDOW_API_X11, false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE (q.gui->get_size (q.plugin, &w, &h));
    const auto vars = juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("Variables");
    EXPECT_EQ ((int) w, (int) vars.getProperty ("width"));
    EXPECT_EQ ((int) h, (int) vars.getProperty ("height"));
    q.gui->destroy (q.plugin);
}

// No timer, no message loop: the editor is refused rather than run from a thread of its own.
TEST (ClapEditor, AHostWithoutTimersGetsNoEditor)
{
    HostedPlugin p (false);
    EXPECT_FALSE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false));
    uint32_t w = 0, h = 0;
    EXPECT_FALSE (p.gui->get_size (p.plugin, &w, &h));
    // The other calls before create are refused, never a crash.
    clap_window_t parent {};
    parent.api = CLAP_WINDOW_API_X11;
    EXPECT_FALSE (p.gui->set_parent (p.plugin, &parent));
    EXPECT_FALSE (p.gui->show (p.plugin));
    p.gui->destroy (p.plugin);
}
