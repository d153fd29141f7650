#pragma once

#include "EditorChanges.h"
#include "EditorView.h"
#include "HostAccess.h"
#include "ParameterEvents.h"

#include "PluginInstance.h"

#include <clap/plugin.h>
#include <clap/stream.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace tarnix::clap
{
// One Tarnix instance as a CLAP host sees it: translates host calls, threads
// and parameter events for the shared instance (core::PluginInstance), which
// runs the engine and keeps the parameters and the state.
class TarnixClapPlugin
{
public:
    // The new instance, or nullptr. Touches neither JUCE nor the host.
    static const clap_plugin_t* create (const clap_host_t& host);
    static TarnixClapPlugin* from (const clap_plugin_t* plugin) noexcept;

    // clap_plugin_params
    uint32_t parameterCount() const noexcept;
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const noexcept;
    bool parameterValue (clap_id id, double& value);
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);

    // clap_plugin_state
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    bool onMainThread() const noexcept { return host.onMainThread(); }

    // clap_plugin_gui: one editor at a time; the view exists between create and destroy.
    bool createEditor();
    void destroyEditor();
    EditorView* editorView() const noexcept;

private:
    explicit TarnixClapPlugin (const clap_host_t& host);

    bool init();
    void destroy();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept;
    void stopProcessing() noexcept;
    void reset() noexcept;
    clap_process_status process (const clap_process_t& process) noexcept;
    const void* extension (const char* id) const noexcept;
    void onMainThreadCallback();

    static void requestCallback (void* self) noexcept;

    HostAccess host;
    clap_plugin_t plugin {};

    std::unique_ptr<core::PluginInstance> instance;
    std::unique_ptr<EditorChanges> editorChanges;
    std::unique_ptr<EditorView> view;

    bool processing = false;

    // One main port, stereo unless the host sent fewer channels: a restart
    // then prepares the engine for the channels the host sends.
    std::vector<core::ParameterChange> changes; // sized at activation
    std::atomic<int> wantedChannels { 2 };
    bool restartRequested = false;
};
} // namespace tarnix::clap
