#include "EditorView.h"

#include <cmath>
#include <cstring>

#ifdef _WIN32
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #define WIN32_LEAN_AND_MEAN
 #include <windows.h>
#endif

#ifndef _WIN32
namespace juce
{
// JUCE's own: runs the messages and X11 events that are ready, without waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace tarnix::clap
{
namespace
{
#ifndef _WIN32
// About 60 frames a second for the meter; the headers promise 30 Hz at least.
constexpr uint32_t timerPeriodMs = 16;
// Enough for a frame's events; the rest waits for the next tick.
constexpr int maxMessagesPerTick = 256;
#endif
// Sizes beyond any screen are cut before they are converted.
constexpr uint32_t largestSide = 1u << 16;
} // namespace

EditorView::EditorView (KestrotarnixAudioProcessor& p, const HostAccess& h) : processor (p), host (h) {}

EditorView::~EditorView()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        editor.reset(); // tells the processor itself
    }

    if (timer != CLAP_INVALID_ID)
        host.unregisterTimer (timer);
}

const char* EditorView::windowApi() noexcept
{
#ifdef _WIN32
    return CLAP_WINDOW_API_WIN32;
#else
    return CLAP_WINDOW_API_X11;
#endif
}

bool EditorView::isApiSupported (const char* api, bool isFloating) noexcept
{
    return ! isFloating && api != nullptr && std::strcmp (api, windowApi()) == 0;
}

bool EditorView::create()
{
    if (editor != nullptr)
        return false;

#ifndef _WIN32
    if (! host.registerTimer (timerPeriodMs, timer))
        return false;
#endif

    editor.reset (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    editor->addComponentListener (this);
    return true;
}

double EditorView::scale() const
{
#ifdef _WIN32
    // Once embedded, the scale JUCE draws at (the host window's, where the
    // host follows each monitor's); before, the one the host announced.
    if (auto* peer = editor != nullptr ? editor->getPeer() : nullptr)
        return peer->getPlatformScaleFactor();

    return hostScale;
#else
    return 1.0;
#endif
}

bool EditorView::setScale (double newScale)
{
#ifdef _WIN32
    if (! std::isfinite (newScale) || newScale < 0.25 || newScale > 8.0)
        return false;

    hostScale = newScale;

    // Moved to a monitor of another scale: the embedded window takes the
    // editor's size at that scale, and the host's window follows.
    if (auto* peer = editor != nullptr ? editor->getPeer() : nullptr)
    {
        peer->updateBounds();
        uint32_t width = 0, height = 0;
        getSize (width, height);
        host.requestResize (width, height);
    }

    return true;
#else
    // The editor scales with its size; the host's scale is left to the window system.
    juce::ignoreUnused (newScale, hostScale);
    return false;
#endif
}

bool EditorView::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    const auto s = scale();
    width = (uint32_t) juce::roundToInt (editor->getWidth() * s);
    height = (uint32_t) juce::roundToInt (editor->getHeight() * s);
    return true;
}

bool EditorView::resizeHints (clap_gui_resize_hints_t& hints) const
{
    if (editor == nullptr)
        return false;

    hints = {};
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;

    if (const auto ratio = editor->getConstrainer()->getFixedAspectRatio(); ratio > 0.0)
    {
        hints.preserve_aspect_ratio = true;
        hints.aspect_ratio_width = (uint32_t) juce::roundToInt (ratio * 1000.0);
        hints.aspect_ratio_height = 1000;
    }

    return true;
}

juce::Rectangle<int> EditorView::constrained (uint32_t width, uint32_t height) const
{
    // The editor's own limits and aspect ratio, as a drag of its corner gets them.
    const auto s = scale();
    auto bounds = juce::Rectangle<int> (juce::roundToInt (std::min (width, largestSide) / s),
                                        juce::roundToInt (std::min (height, largestSide) / s));
    editor->getConstrainer()->checkBounds (bounds, editor->getBounds().withZeroOrigin(), {}, false, false, true, true);
    return bounds;
}

bool EditorView::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    const auto bounds = constrained (width, height);
    const auto s = scale();
    width = (uint32_t) juce::roundToInt (bounds.getWidth() * s);
    height = (uint32_t) juce::roundToInt (bounds.getHeight() * s);
    return true;
}

bool EditorView::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    auto w = width, h = height;
    adjustSize (w, h);
    const auto bounds = constrained (width, height);
    const juce::ScopedValueSetter<bool> setting (settingSize, true);
    editor->setSize (bounds.getWidth(), bounds.getHeight());
    return w == width && h == height;
}

bool EditorView::setParent (const clap_window_t& window)
{
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, windowApi()) != 0)
        return false;

#ifdef _WIN32
    auto* parent = window.win32;

    if (parent == nullptr || ! IsWindow (static_cast<HWND> (parent)))
        return false;
#else
    auto* parent = reinterpret_cast<void*> (window.x11);

    if (parent == nullptr)
        return false;
#endif

#ifdef _WIN32
    // The editor paints every pixel it covers. Opaque, its window is a plain
    // child window; see-through, JUCE would make it a layered one, which
    // stops drawing once embedded in another program's window.
    editor->setOpaque (true);
#endif
    editor->setVisible (true);
    editor->addToDesktop (0, parent);
    return true;
}

bool EditorView::show()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (true);
    return true;
}

bool EditorView::hide()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (false);
    return true;
}

#ifndef _WIN32
void EditorView::onTimer (clap_id id)
{
    if (id != timer)
        return;

    for (int i = 0; i < maxMessagesPerTick && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
#endif

void EditorView::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The editor resized itself (its corner, a stored size): the host's window follows.
    if (! wasResized || settingSize || editor == nullptr)
        return;

    uint32_t width = 0, height = 0;
    getSize (width, height);
    host.requestResize (width, height);
}
} // namespace tarnix::clap
