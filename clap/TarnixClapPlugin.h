#pragma once

#include "EditorChanges.h"
#include "EditorView.h"
#include "HostAccess.h"
#include "ParameterEvents.h"
#include "ValueHandoff.h"

#include "PluginProcessor.h"

#include <clap/plugin.h>
#include <clap/stream.h>

#include <array>
#include <atomic>
#include <memory>

namespace tarnix::clap
{
// One Tarnix instance as a CLAP host sees it. It owns a processor for the
// parameters, the state bytes and the engine, and translates: host calls into
// processor calls, parameter events into one Settings per piece of a block.
//
// Threads: the processor's parameters belong to the main thread. While active,
// `audioSettings` belongs to the audio thread (process, flush, reset); values
// cross between the two through the lock-free handoffs, never a lock.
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

    // Plays a change from the host's events on the audio side and passes it on to the main thread.
    void applyOnAudioSide (const ParameterChange& change) noexcept;
    void takeMainThreadChanges() noexcept;
    // Main thread: the audio side's changes reach the processor's parameters.
    void takeAudioChanges();
    // The value the processor's parameter stores for this plain value.
    float onParameterGrid (std::size_t row, float value) const noexcept;
    void setProcessorParameter (std::size_t row, float value);

    HostAccess host;
    clap_plugin_t plugin {};

    ValueHandoff toMain, toAudio;

    // Declared before the processor, which needs JUCE while it exists.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<KestrotarnixAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, KestroParameters::parameterCount> parameters {};
    std::unique_ptr<EditorChanges> editorChanges;
    std::unique_ptr<EditorView> view;

    Settings audioSettings;
    std::atomic<bool> callbackRequested { false };

    std::atomic<bool> active { false };
    bool processing = false;

    // One main port, stereo unless the host sent fewer channels: a restart
    // then prepares the engine for the channels the host sends.
    int preparedChannels = 0;
    std::atomic<int> wantedChannels { 2 };
    bool restartRequested = false;
};
} // namespace tarnix::clap
