/*
 * Bridges two copies of the parameter values: the processor's, owned by the main thread, and the
 * audio settings, owned by the audio thread while active. A change made on the audio side goes
 * into the audio settings at once and into the handoff to the main thread, which drains it before
 * reading, saving or replacing the parameters. A loaded state travels the other way when active
 * and is picked up at the next block. Blocks are cut at each change's offset, so the chain runs
 * each piece with the settings in force there.
 */
#include "PluginInstance.h"

#include "SavedStateReader.h"

#include <algorithm>

namespace tarnix::core
{
PluginInstance::PluginInstance (ChangesWaiting waiting, void* waitingContext)
    : changesWaiting (waiting),
      context (waitingContext),
      // JUCE's wrappers start JUCE the same way: the host's main thread
      // becomes JUCE's message thread.
      juceInitialiser (std::make_unique<juce::ScopedJuceInitialiser_GUI>()),
      model (std::make_unique<KestrotarnixAudioProcessor>())
{
    // The table's static_assert keeps row position and Param equal, so this array can be indexed
    // by either.
    for (const auto& row : KestroParameters::parameterTable)
        parameters[(std::size_t) row.param] = model->treeState.getParameter (row.id);

    audio = model->currentSettings();
}

PluginInstance::~PluginInstance()
{
    // Deactivating needs the model, and the model needs JUCE, so the three go in this order.
    deactivate();
    model.reset();
    juceInitialiser.reset();
}

//==============================================================================
bool PluginInstance::activate (double sampleRate, int maxFrames, int numChannels)
{
    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
    if (isActive() || ! (sampleRate >= lowestRate && sampleRate <= highestRate) || maxFrames < 1 || numChannels < 1
        || numChannels > 2)
        return false;

    // The audio side's last values become the parameters', and the engine
    // starts from them.
    takeAudioChanges();
    // The model already holds the newest values; an older one left waiting would overwrite them at
    // the first block.
    toAudio.discard();

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    model->setBusesLayout (layout);

    model->setRateAndBufferSizeDetails (sampleRate, maxFrames);
    model->prepareToPlay (sampleRate, maxFrames);
    audio = model->currentSettings();
    channelsPrepared = numChannels;
    started = false;
    active.store (true, std::memory_order_release);
    return true;
}

void PluginInstance::deactivate()
{
    if (! isActive())
        return;

    active.store (false, std::memory_order_release);
    model->releaseResources();
    takeAudioChanges();
}

//==============================================================================
float PluginInstance::onParameterGrid (std::size_t row, float value) const noexcept
{
    // What the parameter stores once the main thread sets it.
    const auto* p = parameters[row];
    // The trip through 0 to 1 snaps to the parameter's step: with a step of 0.01, 1.234 becomes
    // 1.23.
    return p->convertFrom0to1 (p->convertTo0to1 (value));
}

void PluginInstance::setParameter (std::size_t row, float value)
{
    // A value the parameter has already is no change: the processor would
    // otherwise take it for one and start its next activation without ramps.
    auto* p = parameters[row];
    const auto normalised = p->convertTo0to1 (value);

    if (p->convertFrom0to1 (normalised) != p->convertFrom0to1 (p->getValue()))
    {
        // Listeners run inside the next call, so makingOwnChange() is true for them.
        const OwnChange own (*this);
        p->setValueNotifyingHost (normalised);
    }
}

void PluginInstance::takeAudioChanges()
{
    // Cleared before draining: a value posted meanwhile then requests another callback. Cleared
    // afterwards, that request could be lost and the value left waiting.
    callbackRequested.store (false);
    toMain.takeAll ([this] (std::size_t row, float value) { setParameter (row, value); });
}

Settings PluginInstance::settings()
{
    takeAudioChanges();
    return model->currentSettings();
}

juce::MemoryBlock PluginInstance::saveState()
{
    takeAudioChanges();
    juce::MemoryBlock bytes;
    model->getStateInformation (bytes);
    return bytes;
}

bool PluginInstance::loadState (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;

    auto reading = state::readSavedState (data, numBytes);

    if (! reading.isAccepted())
        return false;

    // Drained first, or older audio-side values would later overwrite the loaded state.
    takeAudioChanges();
    {
        const OwnChange own (*this);
        model->restoreState (reading.tree);
    }

    const auto loaded = model->currentSettings();

    if (isActive())
        for (const auto& row : KestroParameters::parameterTable)
            toAudio.post ((std::size_t) row.param, loaded.get (row.param));
    else
        audio = loaded;

    return true;
}

//==============================================================================
void PluginInstance::applyOnAudioSide (std::size_t row, float value) noexcept
{
    audio.set (KestroParameters::parameterTable[row].param, onParameterGrid (row, value));
    toMain.post (row, value);

    // Only the first change since the last drain calls the host; later ones find the flag set.
    if (! callbackRequested.exchange (true) && changesWaiting != nullptr)
        changesWaiting (context);
}

bool PluginInstance::startFrom (const ParameterChange* changes, std::size_t numChanges) noexcept
{
    if (started || ! isActive())
        return false;

    takeMainThreadChanges();
    const auto before = audio;

    for (std::size_t i = 0; changes != nullptr && i < numChanges; ++i)
        applyOnAudioSide (changes[i].row, changes[i].value);

    if (audio != before)
    {
        // The engine has run no sample since it was prepared: ending the
        // gains' ramps at the new targets is all a reset changes.
        auto& chain = model->getChain();
        // Targets first, then the reset that ends the ramps on them; the other way round, the new
        // targets would start ramps.
        chain.applySettings (audio);
        chain.reset();
    }

    return true;
}

void PluginInstance::takeMainThreadChanges() noexcept
{
    toAudio.takeAll ([this] (std::size_t row, float value) { audio.set (KestroParameters::parameterTable[row].param, value); });
}

void PluginInstance::reset() noexcept
{
    if (isActive())
        model->getChain().reset();
}

void PluginInstance::Pieces::runUntil (std::uint32_t end) noexcept
{
    const auto count = std::min (numChannels, 2);

    if (channels != nullptr && count > 0 && end > done)
    {
        float* piece[2] {};

        for (int ch = 0; ch < count; ++ch)
            piece[ch] = channels[ch] + done;

        instance.model->getChain().process (piece, count, (int) (end - done), instance.audio);
    }

    // Never moves back: with changes at 100 and then 40 in a block of 256, the pieces are 0 to 100
    // and 100 to 256, and both changes apply from 100.
    done = std::max (done, end);
}
} // namespace tarnix::core
