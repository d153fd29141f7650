/*
 * Connects the CLAP C interface to one shared core::PluginInstance: the function table filled in
 * the constructor leads back to the C++ object through plugin_data. The host must call init first,
 * which builds the instance, and then activate, which prepares it for a sample rate, block size
 * and channel count. Each audio block passes editor changes to the host, binds the buffers and
 * hands audio and parameter events to the instance. Changes made on the audio side reach the main
 * thread through takeAudioChanges, called from the host's main-thread callback or directly by a
 * flush while inactive. Calls on the wrong thread are refused or ignored.
 */
#include "TarnixClapPlugin.h"

#include "Descriptor.h"
#include "Extensions.h"

#include "SavedStateReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarnix::clap
{
namespace
{
constexpr int maxChannels = 2;

// The main output's channels, filled from the main input, or 0 when the host
// sent no usable buffers (null pointers, no channels, 64-bit only).
int bindAudio (const clap_process_t& process, float* (&channels)[maxChannels]) noexcept
{
    if (process.audio_outputs_count < 1 || process.audio_outputs == nullptr || process.audio_inputs_count < 1
        || process.audio_inputs == nullptr)
        return 0;

    const auto& out = process.audio_outputs[0];
    const auto& in = process.audio_inputs[0];

    if (out.data32 == nullptr || in.data32 == nullptr || out.channel_count < 1 || in.channel_count < 1)
        return 0;

    // The count follows the output: six output channels give 2, and mono in with stereo out gives
    // 2 as well.
    const auto numChannels = (int) std::min<uint32_t> (out.channel_count, maxChannels);

    // Every pointer is checked before the first write, so a refusal leaves the output buffers
    // untouched.
    for (uint32_t ch = 0; ch < out.channel_count; ++ch)
        if (out.data32[ch] == nullptr)
            return 0;

    for (uint32_t ch = 0; ch < in.channel_count; ++ch)
        if (in.data32[ch] == nullptr)
            return 0;

    const auto frames = process.frames_count;

    // With one input and two outputs, channel 0 takes input 0 and channel 1 takes the last input,
    // again 0, so mono plays on both sides.
    for (uint32_t ch = 0; ch < out.channel_count; ++ch)
    {
        auto* target = out.data32[ch];

        if (ch >= (uint32_t) numChannels)
            std::fill (target, target + frames, 0.0f); // beyond stereo: nothing to play
        else if (ch < in.channel_count)
        {
            // A host that processes in place passes the same pointer twice, and the samples are
            // already there.
            if (in.data32[ch] != target)
                std::memmove (target, in.data32[ch], sizeof (float) * frames);
        }
        else
            std::memmove (target, in.data32[in.channel_count - 1], sizeof (float) * frames);

        if (ch < (uint32_t) numChannels)
            channels[ch] = target;
    }

    return numChannels;
}
} // namespace

// The host gets a pointer to the table embedded in the object, so the object must stay alive until
// the host calls destroy.
const clap_plugin_t* TarnixClapPlugin::create (const clap_host_t& host)
{
    auto* instance = new TarnixClapPlugin (host);
    return &instance->plugin;
}

TarnixClapPlugin* TarnixClapPlugin::from (const clap_plugin_t* plugin) noexcept
{
    return plugin != nullptr ? static_cast<TarnixClapPlugin*> (plugin->plugin_data) : nullptr;
}

// Lambdas without captures convert to the plain function pointers the C table needs, and being
// written inside a member they may call the private methods.
TarnixClapPlugin::TarnixClapPlugin (const clap_host_t& hostToUse) : host (hostToUse)
{
    plugin.desc = &descriptor();
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return from (p)->init(); };
    plugin.destroy = [] (const clap_plugin_t* p) { from (p)->destroy(); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) { return from (p)->activate (rate, minFrames, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p)->deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return from (p)->startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p)->stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { from (p)->reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return process != nullptr ? from (p)->process (*process) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p)->extension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { from (p)->onMainThreadCallback(); };
}

//==============================================================================
bool TarnixClapPlugin::init()
{
    // A repeated call succeeds without replacing the instance that the editor changes were built
    // on.
    if (instance != nullptr)
        return true;

    host.lookUpExtensions();

    if (! host.onMainThread())
        return false;

    instance = std::make_unique<core::PluginInstance> (&TarnixClapPlugin::requestCallback, this);
    editorChanges = std::make_unique<EditorChanges> (*instance, host);
    return true;
}

// Handed to the instance with this as context. The host answers the request by calling
// on_main_thread, which ends in takeAudioChanges.
void TarnixClapPlugin::requestCallback (void* self) noexcept
{
    static_cast<TarnixClapPlugin*> (self)->host.requestCallback();
}

void TarnixClapPlugin::destroy()
{
    if (instance != nullptr && instance->isActive())
        deactivate();

    // Reverse order of creation: the view and the editor changes were built from the instance and
    // go before it.
    view.reset();
    editorChanges.reset();
    instance.reset();
    // The table lives inside this object, so the host's clap_plugin_t pointer is dead from here
    // on.
    delete this;
}

bool TarnixClapPlugin::activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    juce::ignoreUnused (minFrames);

    // NaN passes the <= 0 test and infinity does too, hence isfinite. The block size is handed on
    // as int, so 0 and anything above 2147483647 are refused.
    if (instance == nullptr || instance->isActive() || ! host.onMainThread() || ! std::isfinite (sampleRate)
        || sampleRate <= 0.0 || maxFrames < 1 || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    // 2 at first; after a restart requested by process, the channel count the host really sent.
    if (! instance->activate (sampleRate, (int) maxFrames, wantedChannels.load()))
        return false;

    // Cleared only once activation succeeded, which lets process ask again if the channel count
    // changes later.
    restartRequested = false;
    processing = false;
    return true;
}

void TarnixClapPlugin::deactivate()
{
    if (instance == nullptr || ! instance->isActive() || ! host.onMainThread())
        return;

    processing = false;
    instance->deactivate();
}

bool TarnixClapPlugin::startProcessing() noexcept
{
    if (instance == nullptr || ! instance->isActive() || ! host.onAudioThread())
        return false;

    processing = true;
    return true;
}

void TarnixClapPlugin::stopProcessing() noexcept
{
    if (host.onAudioThread())
        processing = false;
}

void TarnixClapPlugin::reset() noexcept
{
    if (instance != nullptr && instance->isActive() && host.onAudioThread())
        instance->reset();
}

//==============================================================================
clap_process_status TarnixClapPlugin::process (const clap_process_t& process) noexcept
{
    if (instance == nullptr || ! instance->isActive() || ! host.onAudioThread())
        return CLAP_PROCESS_ERROR;

    // Comes before the buffers are looked at, so the host hears of editor changes even in a block
    // without usable audio.
    editorChanges->sendTo (process.out_events);

    float* channels[maxChannels] {};
    // 0 channels does not end the block here: the instance still gets its parameter events, and
    // the error is returned afterwards.
    const auto numChannels = bindAudio (process, channels);
    const auto* events = process.in_events;

    instance->process (channels, numChannels, process.frames_count, eventCount (events),
                       [events] (std::size_t i) { return readParameterChange (events->get (events, (uint32_t) i)); });

    if (numChannels == 0)
        return CLAP_PROCESS_ERROR;

    // A set bit tells the host that a channel holds one constant value; a stale one could make it
    // ignore the audio just written.
    process.audio_outputs[0].constant_mask = 0;

    // The ports are stereo; a host that sends one channel gets mono after a restart.
    if (numChannels != instance->preparedChannels() && ! restartRequested)
    {
        // One request per activation: if the engine is prepared for 2 and the host sends 1, this
        // block stores 1 and asks, and later blocks skip this until activate clears the flag. The
        // count is stored before the request so that activate finds it.
        restartRequested = true;
        wantedChannels.store (numChannels);
        host.requestRestart();
    }

    // Hiss and crackle play on over silence.
    return CLAP_PROCESS_CONTINUE;
}

void TarnixClapPlugin::onMainThreadCallback()
{
    if (instance != nullptr && host.onMainThread())
        instance->takeAudioChanges();
}

//==============================================================================
const void* TarnixClapPlugin::extension (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &paramsExtension();
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &stateExtension();
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPortsExtension();
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latencyExtension();
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &guiExtension();
#ifndef _WIN32
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupportExtension();
#endif
    // Null tells the host that the extension is not offered.
    return nullptr;
}

//==============================================================================
uint32_t TarnixClapPlugin::parameterCount() const noexcept
{
    return host.onMainThread() ? (uint32_t) KestroParameters::parameterCount : 0;
}

bool TarnixClapPlugin::parameterInfo (uint32_t index, clap_param_info_t& info) const noexcept
{
    if (index >= KestroParameters::parameterCount || ! host.onMainThread())
        return false;

    // The index only walks the table; later calls find the row by the clapId given out here.
    const auto& row = KestroParameters::parameterTable[index];
    info = {};
    info.id = row.clapId;
    // A stepped parameter takes whole values only, which suits a switch.
    info.flags = (clap_param_info_flags) CLAP_PARAM_IS_AUTOMATABLE | (row.isSwitch() ? (clap_param_info_flags) CLAP_PARAM_IS_STEPPED : 0u);
    info.cookie = nullptr;
    std::snprintf (info.name, sizeof (info.name), "%s", row.name);
    info.min_value = row.min;
    info.max_value = row.max;
    info.default_value = row.defaultValue;
    return true;
}

bool TarnixClapPlugin::parameterValue (clap_id id, double& value)
{
    const auto* row = KestroParameters::findClapRow (id);

    if (row == nullptr || instance == nullptr || ! host.onMainThread())
        return false;

    // The host's id serves only to find the row; the instance is addressed by row->param.
    value = instance->settings().get (row->param);
    return true;
}

bool TarnixClapPlugin::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* row = KestroParameters::findClapRow (id);

    if (row == nullptr || instance == nullptr || display == nullptr || size == 0 || ! host.onMainThread())
        return false;

    const auto usable = usableValue (*row, value);

    if (! usable)
        return false;

    // The parameter's own text, as the VST3 asks for it.
    const auto& parameter = instance->parameter ((std::size_t) row->param);
    // The host passes plain values while getText expects the 0 to 1 range. The named string also
    // keeps the UTF-8 bytes alive for the copy below, which cuts them to size - 1 and a
    // terminator.
    const auto text = parameter.getText (parameter.convertTo0to1 (*usable), 128);
    std::snprintf (display, size, "%s", text.toRawUTF8());
    return true;
}

bool TarnixClapPlugin::textToValue (clap_id id, const char* display, double& value) const
{
    const auto* row = KestroParameters::findClapRow (id);

    if (row == nullptr || instance == nullptr || display == nullptr || ! host.onMainThread())
        return false;

    const auto& parameter = instance->parameter ((std::size_t) row->param);
    // The way back from valueToText: text to the 0 to 1 range, then to the plain value. The
    // caller's value is written only if the result is finite.
    const auto plain = parameter.convertFrom0to1 (parameter.getValueForText (juce::String::fromUTF8 (display)));

    if (! std::isfinite (plain))
        return false;

    value = plain;
    return true;
}

void TarnixClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (instance == nullptr)
        return;

    const auto isActive = instance->isActive();

    // CLAP flushes on the audio thread while the plugin is active and on the main thread
    // otherwise.
    if (isActive ? ! host.onAudioThread() : ! host.onMainThread())
        return;

    editorChanges->sendTo (out);

    // No audio: the changes take effect from the next sample on.
    instance->process (nullptr, 0, 0, eventCount (in),
                       [in] (std::size_t i) { return readParameterChange (in->get (in, (uint32_t) i)); });

    // Not processing: the main thread owns the parameters and takes them now.
    if (! isActive)
        instance->takeAudioChanges();
}

//==============================================================================
bool TarnixClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (instance == nullptr || stream.write == nullptr || ! host.onMainThread())
        return false;

    const auto bytes = instance->saveState();
    const auto* data = static_cast<const char*> (bytes.getData());
    uint64_t written = 0;

    // A stream may take less than it is offered: with 10000 bytes and 4096 taken per call, the
    // offers are 10000, 5904 and 1808. A result of 0 counts as failure, as the loop would
    // otherwise never end.
    while (written < bytes.getSize())
    {
        const auto result = stream.write (&stream, data + written, bytes.getSize() - written);

        if (result <= 0)
            return false;

        written += (uint64_t) result;
    }

    return true;
}

bool TarnixClapPlugin::loadState (const clap_istream_t& stream)
{
    if (instance == nullptr || stream.read == nullptr || ! host.onMainThread())
        return false;

    // More than the reader accepts, with room for padding, is refused unread.
    constexpr uint64_t maxBytes = 4 * state::maxTreeBytes;
    // Collected in full before the instance sees any of it, so a stream that fails halfway leaves
    // the current state alone.
    juce::MemoryBlock bytes;
    char chunk[4096];

    for (;;)
    {
        const auto result = stream.read (&stream, chunk, sizeof (chunk));

        if (result < 0)
            return false;
        if (result == 0)
            break;
        // Tested before appending, so the block never grows past the limit; exactly maxBytes still
        // passes.
        if (bytes.getSize() + (uint64_t) result > maxBytes)
            return false;

        // Limited to the chunk's size, so a host reporting more than it was asked for cannot cause
        // a read past the array.
        bytes.append (chunk, (size_t) std::min<int64_t> (result, (int64_t) sizeof (chunk)));
    }

    if (! instance->loadState (bytes.getData(), bytes.getSize()))
        return false;

    // The host may still show the values from before the load, so it is told to read them again.
    host.rescanParameterValues();
    return true;
}

//==============================================================================
bool TarnixClapPlugin::createEditor()
{
    if (instance == nullptr || view != nullptr || ! host.onMainThread())
        return false;

    // Held locally until create succeeds: after a failure view stays null and a later call can try
    // again.
    auto newView = std::make_unique<EditorView> (instance->processor(), host);

    if (! newView->create())
        return false;

    view = std::move (newView);
    return true;
}

void TarnixClapPlugin::destroyEditor()
{
    if (host.onMainThread())
        view.reset();
}

EditorView* TarnixClapPlugin::editorView() const noexcept
{
    // Null off the main thread as well as without an editor, so callers must test the result.
    return host.onMainThread() ? view.get() : nullptr;
}
} // namespace tarnix::clap
