#pragma once

#include "HostAccess.h"

#include "PluginProcessor.h"

#include <clap/ext/gui.h>

#include <memory>

namespace tarnix::clap
{
// The processor's editor embedded in the host's X11 window. JUCE's messages
// (painting, mouse, the meter's timer) run on the host's main thread, from the
// host's timer: the plug-in starts no thread of its own.
class EditorView : private juce::ComponentListener
{
public:
    EditorView (KestrotarnixAudioProcessor& processor, const HostAccess& host);
    ~EditorView() override;

    static bool isApiSupported (const char* api, bool isFloating) noexcept;

    // False where the host offers no timer to run JUCE's messages from.
    bool create();
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool resizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();
    void onTimer (clap_id id);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    KestrotarnixAudioProcessor& processor;
    const HostAccess& host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    clap_id timer = CLAP_INVALID_ID;
    bool settingSize = false;
};
} // namespace tarnix::clap
