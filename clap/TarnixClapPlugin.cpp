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

    const auto numChannels = (int) std::min<uint32_t> (out.channel_count, maxChannels);

    for (uint32_t ch = 0; ch < out.channel_count; ++ch)
        if (out.data32[ch] == nullptr)
            return 0;

    for (uint32_t ch = 0; ch < in.channel_count; ++ch)
        if (in.data32[ch] == nullptr)
            return 0;

    const auto frames = process.frames_count;

    for (uint32_t ch = 0; ch < out.channel_count; ++ch)
    {
        auto* target = out.data32[ch];

        if (ch >= (uint32_t) numChannels)
            std::fill (target, target + frames, 0.0f); // beyond stereo: nothing to play
        else if (ch < in.channel_count)
        {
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

const clap_plugin_t* TarnixClapPlugin::create (const clap_host_t& host)
{
    auto* instance = new TarnixClapPlugin (host);
    return &instance->plugin;
}

TarnixClapPlugin* TarnixClapPlugin::from (const clap_plugin_t* plugin) noexcept
{
    return plugin != nullptr ? static_cast<TarnixClapPlugin*> (plugin->plugin_data) : nullptr;
}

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
    if (processor != nullptr)
        return true;

    host.lookUpExtensions();

    if (! host.onMainThread())
        return false;

    // JUCE's wrappers start JUCE the same way: the host's main thread becomes
    // JUCE's message thread.
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<KestrotarnixAudioProcessor>();

    for (const auto& row : KestroParameters::parameterTable)
        parameters[(std::size_t) row.param] = processor->treeState.getParameter (row.id);

    audioSettings = processor->currentSettings();
    editorChanges = std::make_unique<EditorChanges> (*processor, toAudio, host);
    return true;
}

void TarnixClapPlugin::destroy()
{
    if (active.load())
        deactivate();

    view.reset();
    editorChanges.reset();
    processor.reset();
    juceInitialiser.reset();
    delete this;
}

bool TarnixClapPlugin::activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    juce::ignoreUnused (minFrames);

    if (processor == nullptr || active.load() || ! host.onMainThread() || ! std::isfinite (sampleRate)
        || sampleRate <= 0.0 || maxFrames < 1 || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    // The audio side's last values become the parameters', and the engine
    // starts from them.
    takeAudioChanges();
    toAudio.discard();

    preparedChannels = wantedChannels.load();
    const auto set = preparedChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);

    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);
    audioSettings = processor->currentSettings();
    restartRequested = false;
    processing = false;
    active.store (true, std::memory_order_release);
    return true;
}

void TarnixClapPlugin::deactivate()
{
    if (! active.load() || ! host.onMainThread())
        return;

    active.store (false, std::memory_order_release);
    processing = false;
    processor->releaseResources();
    takeAudioChanges();
}

bool TarnixClapPlugin::startProcessing() noexcept
{
    if (! active.load (std::memory_order_acquire) || ! host.onAudioThread())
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
    if (active.load (std::memory_order_acquire) && host.onAudioThread())
        processor->getChain().reset();
}

//==============================================================================
clap_process_status TarnixClapPlugin::process (const clap_process_t& process) noexcept
{
    if (! active.load (std::memory_order_acquire) || ! host.onAudioThread())
        return CLAP_PROCESS_ERROR;

    takeMainThreadChanges();
    editorChanges->sendTo (process.out_events);

    float* channels[maxChannels] {};
    const auto numChannels = bindAudio (process, channels);
    const auto frames = process.frames_count;
    auto& chain = processor->getChain();

    // Each piece between two parameter events runs with the settings in force
    // there. An event earlier than the one before it takes effect where that
    // one did; one past the block, at its end.
    uint32_t done = 0;
    auto runUntil = [&] (uint32_t end) {
        if (numChannels > 0 && end > done)
        {
            float* piece[maxChannels] {};
            for (int ch = 0; ch < numChannels; ++ch)
                piece[ch] = channels[ch] + done;

            chain.process (piece, numChannels, (int) (end - done), audioSettings);
        }

        done = std::max (done, end);
    };

    const auto* events = process.in_events;
    const auto count = eventCount (events);

    for (uint32_t i = 0; i < count; ++i)
    {
        if (const auto change = readParameterChange (events->get (events, i)))
        {
            runUntil (std::min (change->time, frames));
            applyOnAudioSide (*change);
        }
    }

    runUntil (frames);

    if (numChannels == 0)
        return CLAP_PROCESS_ERROR;

    process.audio_outputs[0].constant_mask = 0;

    // The ports are stereo; a host that sends one channel gets mono after a restart.
    if (numChannels != preparedChannels && ! restartRequested)
    {
        restartRequested = true;
        wantedChannels.store (numChannels);
        host.requestRestart();
    }

    // Hiss and crackle play on over silence.
    return CLAP_PROCESS_CONTINUE;
}

void TarnixClapPlugin::applyOnAudioSide (const ParameterChange& change) noexcept
{
    const auto value = onParameterGrid (change.row, change.value);
    audioSettings.set (KestroParameters::parameterTable[change.row].param, value);
    toMain.post (change.row, change.value);

    if (! callbackRequested.exchange (true))
        host.requestCallback();
}

void TarnixClapPlugin::takeMainThreadChanges() noexcept
{
    toAudio.takeAll ([this] (std::size_t row, float value) { audioSettings.set (KestroParameters::parameterTable[row].param, value); });
}

float TarnixClapPlugin::onParameterGrid (std::size_t row, float value) const noexcept
{
    // What the parameter stores once the main thread sets it: the engine hears
    // the same value the VST3 would.
    const auto* parameter = parameters[row];
    return parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
}

void TarnixClapPlugin::setProcessorParameter (std::size_t row, float value)
{
    // A value the parameter has already is no change: the processor would
    // otherwise take it for one and start its next activation without ramps.
    auto* parameter = parameters[row];
    const auto normalised = parameter->convertTo0to1 (value);

    if (parameter->convertFrom0to1 (normalised) != parameter->convertFrom0to1 (parameter->getValue()))
    {
        const EditorChanges::OwnChange own (*editorChanges);
        parameter->setValueNotifyingHost (normalised);
    }
}

void TarnixClapPlugin::takeAudioChanges()
{
    callbackRequested.store (false);
    toMain.takeAll ([this] (std::size_t row, float value) { setProcessorParameter (row, value); });
}

void TarnixClapPlugin::onMainThreadCallback()
{
    if (processor != nullptr && host.onMainThread())
        takeAudioChanges();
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
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupportExtension();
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

    const auto& row = KestroParameters::parameterTable[index];
    info = {};
    info.id = row.clapId;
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

    if (row == nullptr || processor == nullptr || ! host.onMainThread())
        return false;

    takeAudioChanges();
    value = processor->currentSettings().get (row->param);
    return true;
}

bool TarnixClapPlugin::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* row = KestroParameters::findClapRow (id);

    if (row == nullptr || processor == nullptr || display == nullptr || size == 0 || ! host.onMainThread())
        return false;

    const auto usable = usableValue (*row, value);

    if (! usable)
        return false;

    // The parameter's own text, as the VST3 asks for it.
    const auto* parameter = parameters[(std::size_t) row->param];
    const auto text = parameter->getText (parameter->convertTo0to1 (*usable), 128);
    std::snprintf (display, size, "%s", text.toRawUTF8());
    return true;
}

bool TarnixClapPlugin::textToValue (clap_id id, const char* display, double& value) const
{
    const auto* row = KestroParameters::findClapRow (id);

    if (row == nullptr || processor == nullptr || display == nullptr || ! host.onMainThread())
        return false;

    const auto* parameter = parameters[(std::size_t) row->param];
    const auto plain = parameter->convertFrom0to1 (parameter->getValueForText (juce::String::fromUTF8 (display)));

    if (! std::isfinite (plain))
        return false;

    value = plain;
    return true;
}

void TarnixClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (processor == nullptr)
        return;

    const auto isActive = active.load (std::memory_order_acquire);

    if (isActive ? ! host.onAudioThread() : ! host.onMainThread())
        return;

    if (isActive)
        takeMainThreadChanges();

    editorChanges->sendTo (out);
    const auto count = eventCount (in);

    for (uint32_t i = 0; i < count; ++i)
        if (const auto change = readParameterChange (in->get (in, i)))
            applyOnAudioSide (*change);

    // Not processing: the main thread owns the parameters and takes them now.
    if (! isActive)
        takeAudioChanges();
}

//==============================================================================
bool TarnixClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr || stream.write == nullptr || ! host.onMainThread())
        return false;

    takeAudioChanges();
    juce::MemoryBlock bytes;
    processor->getStateInformation (bytes);

    const auto* data = static_cast<const char*> (bytes.getData());
    uint64_t written = 0;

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
    if (processor == nullptr || stream.read == nullptr || ! host.onMainThread())
        return false;

    // More than the reader accepts, with room for padding, is refused unread.
    constexpr uint64_t maxBytes = 4 * state::maxTreeBytes;
    juce::MemoryBlock bytes;
    char chunk[4096];

    for (;;)
    {
        const auto result = stream.read (&stream, chunk, sizeof (chunk));

        if (result < 0)
            return false;
        if (result == 0)
            break;
        if (bytes.getSize() + (uint64_t) result > maxBytes)
            return false;

        bytes.append (chunk, (size_t) std::min<int64_t> (result, (int64_t) sizeof (chunk)));
    }

    if (! state::readSavedState (bytes.getData(), bytes.getSize()).isAccepted())
        return false;

    takeAudioChanges();
    {
        const EditorChanges::OwnChange own (*editorChanges);
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
    }

    const auto loaded = processor->currentSettings();

    if (active.load (std::memory_order_acquire))
        for (const auto& row : KestroParameters::parameterTable)
            toAudio.post ((std::size_t) row.param, loaded.get (row.param));
    else
        audioSettings = loaded;

    host.rescanParameterValues();
    return true;
}

//==============================================================================
bool TarnixClapPlugin::createEditor()
{
    if (processor == nullptr || view != nullptr || ! host.onMainThread())
        return false;

    auto newView = std::make_unique<EditorView> (*processor, host);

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
    return host.onMainThread() ? view.get() : nullptr;
}
} // namespace tarnix::clap
