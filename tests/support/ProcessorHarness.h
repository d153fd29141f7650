/*
 * Drives a processor the way a host would, from construction to audio. A test builds one with a
 * channel count, prepares it at a rate and block size, sets parameters in their own units and then
 * sends buffers through it. The processor holds all state between calls, so a result depends on
 * everything sent to it earlier.
 */
#pragma once

#include "PluginProcessor.h"
#include "ReferenceChain.h"
#include "TestSignal.h"

#include <memory>

namespace tarnix::test
{
inline void setParameter (KestrotarnixAudioProcessor& processor, const juce::String& id, float value)
{
    // The host-facing call takes a value from 0 to 1, so the plain value goes through the
    // parameter's own range first.
    auto* parameter = processor.treeState.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float getParameter (KestrotarnixAudioProcessor& processor, const juce::String& id)
{
    return processor.treeState.getRawParameterValue (id)->load();
}

// Sets every parameter that differs from its current value, so the processor
// hears exactly the changes a host would send.
inline void applySettings (KestrotarnixAudioProcessor& processor, const tarnix::Settings& s)
{
    for (const auto& row : KestroParameters::parameterTable)
        if (getParameter (processor, row.id) != s.get (row.param))
            setParameter (processor, row.id, s.get (row.param));
}

// The state the processor saves, as a host gets it.
inline juce::MemoryBlock save (KestrotarnixAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The bus layout has to be fixed before prepare() is called, and the processor is returned
// unprepared. Any count other than 1 gives stereo.
inline std::unique_ptr<KestrotarnixAudioProcessor> makeProcessor (int numChannels)
{
    auto processor = std::make_unique<KestrotarnixAudioProcessor>();
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    return processor;
}

inline void prepare (KestrotarnixAudioProcessor& processor, double sampleRate, int blockSize)
{
    // Stores the rate and block size in the base class, which prepareToPlay does not do by itself.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// Works in place: the output replaces the input in the buffer, so keep a copy if the input is
// needed later.
inline void process (KestrotarnixAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Copies [start, start + length) of every channel into a new buffer.
inline juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    juce::AudioBuffer<float> part (source.getNumChannels(), length);
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        part.copyFrom (ch, 0, source, ch, start, length);
    return part;
}

// Compares bytes, not values, so 0.0f and -0.0f count as different. Sizes are checked first
// because memcmp reads the length of a from both buffers.
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace tarnix::test
