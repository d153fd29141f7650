#pragma once

#include "HostAccess.h"

#include "PluginProcessor.h"

#include <clap/ext/gui.h>

#include <memory>

namespace tarnix::clap
{
// The processor's editor embedded in the host's window: an X11 window on
// Linux, an HWND on Windows. The plug-in starts no thread of its own for it:
// on Linux JUCE's messages (painting, mouse, the meter's timer) run on the
// host's main thread from the host's timer; on Windows they are window
// messages, which the host's own message loop on that thread delivers.
class EditorView : private juce::ComponentListener
{
public:
    EditorView (KestrotarnixAudioProcessor& processor, const HostAccess& host);
    ~EditorView() override;

    // The one window API of this platform, embedded (never floating).
    static const char* windowApi() noexcept;
    static bool isApiSupported (const char* api, bool isFloating) noexcept;

    // False where the editor cannot run: on Linux, a host that offers no
    // timer to run JUCE's messages from.
    bool create();

    // Sizes are the host's pixels: on Windows the physical ones, the editor's
    // own times the window's scale.
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool resizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();
#ifndef _WIN32
    void onTimer (clap_id id);
#endif

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    double scale() const;
    juce::Rectangle<int> constrained (uint32_t width, uint32_t height) const;

    KestrotarnixAudioProcessor& processor;
    const HostAccess& host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    clap_id timer = CLAP_INVALID_ID;
    double hostScale = 1.0;
    bool settingSize = false;
};
} // namespace tarnix::clap
