#pragma once

#include "EditorSizeMessages.h"
#include "PluginInstance.h"

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarnix::lv2
{
// The editor in an LV2 host's X11 window (ui:X11UI). It reaches the plug-in
// through its ports only, so it runs in any host, in or out of the plug-in's
// process: an instance of its own, never activated, is the model the editor
// shows; the host's port values set it, and the user's changes go back
// through the host's write function. JUCE's messages run from the host's
// idle calls on its UI thread: the UI starts no thread of its own.
//
// The editor's size is the plug-in's to save: the UI asks for it when it
// opens, takes what the plug-in tells it on the notify port, and sends every
// other size the editor takes to the control port (with urid:map only).
class EditorUi : private juce::AudioProcessorListener,
                 private juce::ComponentListener
{
public:
    struct Host
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2UI_Resize* resize = nullptr; // optional
        const LV2UI_Touch* touch = nullptr;   // optional
        const LV2_URID_Map* map = nullptr;    // optional: without it the size is not saved
    };

    // The editor embedded in parent, or nullptr when it cannot be shown there.
    static std::unique_ptr<EditorUi> create (const Host& host, void* parent);
    ~EditorUi() override;

    LV2UI_Widget widget() const noexcept;

    // A port's value from the host (format 0: one float), or the plug-in's
    // message on the notify port (format atom:eventTransfer).
    void portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);

    // Runs JUCE's ready messages (painting, mouse, the meter's timer); 0 = still open.
    int idle();

    // The host's size for the editor, brought within its limits and aspect
    // ratio; 0 when taken.
    int resize (int width, int height);

private:
    explicit EditorUi (const Host& host);

    bool embedIn (void* parent);
    void tellHostTheSize();
    // The editor at this size, within its limits and aspect ratio: the size it took.
    juce::Rectangle<int> takeSize (int width, int height);

    void askForTheSize();
    void takeMessage (std::uint32_t size, const void* buffer);
    void sendSizeIfNew();
    void writeMessage (const void* atom, std::uint32_t size);
    int rowOf (int parameterIndex) const noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void touch (int index, bool grabbed);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    Host host;
    // Declared before the editor, which must go first.
    core::PluginInstance instance;
    std::array<int, KestroParameters::parameterCount> parameterIndices {};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingSize = false;
    std::optional<EditorSizeMessages> messages;
    EditorSize lastSize; // the last one sent to the plug-in or received from it
};
} // namespace tarnix::lv2
