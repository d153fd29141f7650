#include "ClapTestHost.h"
#include "HostWindow.h"
#include "ProcessorHarness.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <set>

using namespace tarnix::test::clap;

// The editor embedded in a window of the host's, as a DAW shows it: on Linux
// in an X11 window with JUCE's messages run from the host's timer only, on
// Windows in an HWND with JUCE's messages delivered by the host's message loop.
namespace
{
#ifdef _WIN32
constexpr const char* otherWindowApi = CLAP_WINDOW_API_X11;
#else
constexpr const char* otherWindowApi = CLAP_WINDOW_API_WIN32;
#endif

// Kept under the build folder for a look; the path, for a failure's message.
juce::String keep (const juce::Image& shot, const char* name)
{
    const auto file = juce::File (TARNIX_SCREENSHOT_DIR).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (shot, out);
    return file.getFullPathName();
}

bool hasDisplay()
{
#ifdef _WIN32
    return true;
#else
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
#endif
}
} // namespace

TEST (ClapEditor, EmbedsInTheHostsWindowAndDrawsOnTheHostsMainThread)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

#ifdef _WIN32
    // No timer from the host: its message loop is all JUCE needs here, so
    // the plug-in neither offers timer-support nor asks for a timer.
    HostedPlugin p (false);
    EXPECT_EQ (p.timerSupport, nullptr);
#else
    HostedPlugin p;
    ASSERT_NE (p.timerSupport, nullptr);
#endif
    ASSERT_NE (p.gui, nullptr);
    EXPECT_TRUE (p.gui->is_api_supported (p.plugin, windowApi, false));
    EXPECT_FALSE (p.gui->is_api_supported (p.plugin, windowApi, true));
    EXPECT_FALSE (p.gui->is_api_supported (p.plugin, otherWindowApi, false));
    EXPECT_FALSE (p.gui->is_api_supported (p.plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE (p.gui->get_preferred_api (p.plugin, &preferred, &floating));
    EXPECT_STREQ (preferred, windowApi);
    EXPECT_FALSE (floating);

    EXPECT_FALSE (p.gui->create (p.plugin, otherWindowApi, false));
    ASSERT_TRUE (p.gui->create (p.plugin, windowApi, false));
    EXPECT_FALSE (p.gui->create (p.plugin, windowApi, false)); // one at a time
#ifdef _WIN32
    EXPECT_TRUE (p.timers.empty());
#else
    ASSERT_EQ (p.timers.size(), 1u);
    EXPECT_LE (p.timers[0].second, 33u); // 30 Hz or faster
#endif

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (p.gui->get_size (p.plugin, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_EQ (width * 2, height * 3); // the editor keeps 3:2

    HostWindow window ((int) width, (int) height);
    ASSERT_TRUE (window.isOpen());
    auto wrongApi = window.parent();
    wrongApi.api = otherWindowApi;
    EXPECT_FALSE (p.gui->set_parent (p.plugin, &wrongApi));
    auto none = window.parent();
    none.ptr = nullptr;
    EXPECT_FALSE (p.gui->set_parent (p.plugin, &none));
#ifdef _WIN32
    auto noWindow = window.parent();
    noWindow.ptr = reinterpret_cast<void*> (std::uintptr_t { 0x7ff0 });
    EXPECT_FALSE (p.gui->set_parent (p.plugin, &noWindow));
#endif
    const auto parent = window.parent();
    ASSERT_TRUE (p.gui->set_parent (p.plugin, &parent));
    ASSERT_TRUE (p.gui->show (p.plugin));

    // Embedded, the size is the same (the window's scale is 1 here).
    uint32_t embeddedWidth = 0, embeddedHeight = 0;
    ASSERT_TRUE (p.gui->get_size (p.plugin, &embeddedWidth, &embeddedHeight));
    EXPECT_EQ (embeddedWidth, width);
    EXPECT_EQ (embeddedHeight, height);

    // Drawn: the artwork has many colours where the bare window has one. A
    // slow build (sanitizers, a busy machine, Wine) may need more of the
    // host's frames before the first paint arrives.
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
        runHost (p, 60);
        shot = window.capture ((int) width, (int) height);

        if (coloursIn (shot) > 50u)
            break;
    }

    const auto shotFile = keep (shot, "clap-editor.png");
    EXPECT_GT (coloursIn (shot), 50u) << "see " << shotFile;

    // A click on Mono, while the host processes, reaches the host as a gesture
    // around the new value in the next process call, and the audio from that
    // block on, as a host event at its start would; the host's own values are
    // never echoed back.
    ASSERT_TRUE (p.activate (44100.0));
    p.flush ({ { 0, 0x7101, 2.0 } });
    EXPECT_TRUE (p.outputEvents.empty());
    window.click (500, 590);
    runHost (p, 10);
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

    // The meter follows the audio on screen: the editor's own timer runs on
    // the host's main thread, from the host's timer (Linux) or through its
    // message loop (Windows). Output at its lowest, then at 0 dB: the needle
    // falls (in 0.5 s of audio), then rises.
    const auto playAt = [&] (double outputDb) {
        p.flush ({ { 0, 0x7102, outputDb } });
        auto signal = tarnix::test::makeTestSignal (2, 512, 44100.0, 0.5f);
        for (int block = 0; block < 60; ++block)
        {
            p.process (signal);
            runHost (p, 1);
        }
        return window.capture ((int) width, (int) height);
    };
    const auto pixelsChanged = [] (const juce::Image& a, const juce::Image& b) {
        int changed = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return changed;
    };
    const auto low = playAt (-20.0);
    auto high = playAt (0.0);
    auto moved = pixelsChanged (low, high);

    // On a busy machine the window can show the new frame a little later:
    // the audio goes on at 0 dB while the host waits for it, up to a few seconds.
    for (int attempt = 0; attempt < 10 && moved <= 200; ++attempt)
    {
        high = playAt (0.0);
        moved = pixelsChanged (low, high);
    }

    const auto highFile = keep (high, "clap-editor-playing.png");
    EXPECT_GT (moved, 200) << "the needle did not move: see " << highFile;

    p.gui->hide (p.plugin);
    p.gui->destroy (p.plugin);
    EXPECT_TRUE (p.timers.empty());
}

TEST (ClapEditor, ResizesWithinItsLimitsAndTheSizeIsSaved)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    juce::MemoryBlock saved;
    {
        HostedPlugin p;
        ASSERT_TRUE (p.gui->create (p.plugin, windowApi, false));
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

        // Embedded, a size it can take is taken, by its window too, and saved with the state.
        uint32_t openW = 0, openH = 0;
        ASSERT_TRUE (p.gui->get_size (p.plugin, &openW, &openH));
        uint32_t width = openW + openW / 5, height = openH + openH / 5;
        ASSERT_TRUE (p.gui->adjust_size (p.plugin, &width, &height));
        ASSERT_GT (width, openW);

        HostWindow window ((int) width, (int) height);
        ASSERT_TRUE (window.isOpen());
        const auto parent = window.parent();
        ASSERT_TRUE (p.gui->set_parent (p.plugin, &parent));
        ASSERT_TRUE (p.gui->show (p.plugin));
        runHost (p, 5);
        EXPECT_EQ (window.embeddedSize(), juce::Point<int> ((int) openW, (int) openH));

        ASSERT_TRUE (p.gui->set_size (p.plugin, width, height));
        uint32_t nowW = 0, nowH = 0;
        ASSERT_TRUE (p.gui->get_size (p.plugin, &nowW, &nowH));
        EXPECT_EQ (nowW, width);
        EXPECT_EQ (nowH, height);
        runHost (p, 5);
        EXPECT_EQ (window.embeddedSize(), juce::Point<int> ((int) width, (int) height));
        EXPECT_TRUE (p.resizeRequests.empty()); // the host's own size is not asked back
        saved = p.save();
        p.gui->destroy (p.plugin);

        const auto vars = juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("Variables");
        EXPECT_EQ ((int) vars.getProperty ("width"), (int) width);
        EXPECT_EQ ((int) vars.getProperty ("height"), (int) height);
    }

    // A new instance with that state opens at that size.
    HostedPlugin q;
    ASSERT_TRUE (q.load (saved.getData(), saved.getSize()));
    ASSERT_TRUE (q.gui->create (q.plugin, windowApi, false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE (q.gui->get_size (q.plugin, &w, &h));
    const auto vars = juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("Variables");
    EXPECT_EQ ((int) w, (int) vars.getProperty ("width"));
    EXPECT_EQ ((int) h, (int) vars.getProperty ("height"));
    q.gui->destroy (q.plugin);
}

// Sizes are the window system's pixels. Windows' are physical: before the
// editor is embedded they follow the scale the host announces; embedded, the
// scale JUCE draws the window at (1 here: the display has 96 dpi). On Linux
// the host's scale is declined and sizes stay the editor's own.
TEST (ClapEditor, SizesFollowTheHostsScaleWhereTheWindowSystemAsksForIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    HostedPlugin p;
    EXPECT_FALSE (p.gui->set_scale (p.plugin, 2.0)); // before create
    ASSERT_TRUE (p.gui->create (p.plugin, windowApi, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (p.gui->get_size (p.plugin, &width, &height));

    for (const double nonsense : { 0.0, -1.0, 100.0, (double) NAN, (double) INFINITY })
        EXPECT_FALSE (p.gui->set_scale (p.plugin, nonsense)) << nonsense;

#ifdef _WIN32
    ASSERT_TRUE (p.gui->set_scale (p.plugin, 1.5));
    const auto scaled = [] (uint32_t side) { return (uint32_t) juce::roundToInt (side * 1.5); };
#else
    EXPECT_FALSE (p.gui->set_scale (p.plugin, 1.5));
    const auto scaled = [] (uint32_t side) { return side; };
#endif
    uint32_t w = 0, h = 0;
    ASSERT_TRUE (p.gui->get_size (p.plugin, &w, &h));
    EXPECT_EQ (w, scaled (width));
    EXPECT_EQ (h, scaled (height));

    // Limits and set sizes in the same pixels.
    uint32_t bigW = 100000, bigH = 100000;
    ASSERT_TRUE (p.gui->adjust_size (p.plugin, &bigW, &bigH));
    ASSERT_TRUE (p.gui->set_size (p.plugin, bigW, bigH));
    ASSERT_TRUE (p.gui->get_size (p.plugin, &w, &h));
    EXPECT_EQ (w, bigW);
    EXPECT_EQ (h, bigH);
    ASSERT_TRUE (p.gui->set_size (p.plugin, scaled (width), scaled (height)));

    HostWindow window ((int) width, (int) height);
    ASSERT_TRUE (window.isOpen());
    const auto parent = window.parent();
    ASSERT_TRUE (p.gui->set_parent (p.plugin, &parent));
    ASSERT_TRUE (p.gui->show (p.plugin));
    runHost (p, 5);
    ASSERT_TRUE (p.gui->get_size (p.plugin, &w, &h));
    EXPECT_EQ (w, width);
    EXPECT_EQ (h, height);
    EXPECT_EQ (window.embeddedSize(), juce::Point<int> ((int) width, (int) height));
    p.gui->destroy (p.plugin);
}

#ifndef _WIN32
// No timer, no message loop: the editor is refused rather than run from a
// thread of its own. (On Windows the host's message loop runs it.)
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
#endif
