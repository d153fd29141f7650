#include "EditorView.h"

#include <cstring>

namespace juce
{
// JUCE's own: runs the messages and X11 events that are ready, without waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tarnix::clap
{
namespace
{
// About 60 frames a second for the meter; the headers promise 30 Hz at least.
constexpr uint32_t timerPeriodMs = 16;
// Enough for a frame's events; the rest waits for the next tick.
constexpr int maxMessagesPerTick = 256;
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

bool EditorView::isApiSupported (const char* api, bool isFloating) noexcept
{
    return ! isFloating && api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
}

bool EditorView::create()
{
    if (editor != nullptr || ! host.registerTimer (timerPeriodMs, timer))
        return false;

    editor.reset (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    editor->addComponentListener (this);
    return true;
}

bool EditorView::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    width = (uint32_t) editor->getWidth();
    height = (uint32_t) editor->getHeight();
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

bool EditorView::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    // The editor's own limits and aspect ratio, as a drag of its corner gets them.
    auto bounds = juce::Rectangle<int> ((int) std::min<uint32_t> (width, 1u << 16), (int) std::min<uint32_t> (height, 1u << 16));
    editor->getConstrainer()->checkBounds (bounds, editor->getBounds().withZeroOrigin(), {}, false, false, true, true);
    width = (uint32_t) bounds.getWidth();
    height = (uint32_t) bounds.getHeight();
    return true;
}

bool EditorView::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    auto w = width, h = height;
    adjustSize (w, h);
    const juce::ScopedValueSetter<bool> setting (settingSize, true);
    editor->setSize ((int) w, (int) h);
    return w == width && h == height;
}

bool EditorView::setParent (const clap_window_t& window)
{
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0)
        return false;

    editor->setVisible (true);
    editor->addToDesktop (0, reinterpret_cast<void*> (window.x11));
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

void EditorView::onTimer (clap_id id)
{
    if (id != timer)
        return;

    for (int i = 0; i < maxMessagesPerTick && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void EditorView::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The editor resized itself (its corner, a stored size): the host's window follows.
    if (wasResized && ! settingSize && editor != nullptr)
        host.requestResize ((uint32_t) editor->getWidth(), (uint32_t) editor->getHeight());
}
} // namespace tarnix::clap
