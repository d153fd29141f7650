// libFuzzer target: arbitrary bytes as a saved state. Whatever the bytes, the
// load must return, every parameter must stay finite and inside its range, the
// next blocks must be finite, and saving and loading again must change nothing.
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "state fuzzer: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

std::vector<float> parameterValues (KestrotarnixAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        const auto value = processor.treeState.getRawParameterValue (id)->load();
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            fail ("parameter out of range:", id + " = " + juce::String (value));

        const auto normalised = ranged->getValue();
        if (! (normalised >= 0.0f && normalised <= 1.0f))
            fail ("normalised parameter out of range:", id + " = " + juce::String (normalised));

        values.push_back (value);
    }

    return values;
}

void processAndCheck (KestrotarnixAudioProcessor& processor, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> buffer (input);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                fail ("non-finite output at sample", juce::String (i));
}

juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.5f * (float) std::sin (0.05 * i * (ch + 1)));
    return input;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Processors need JUCE's message manager; it lives as long as the fuzzer.
    static juce::ScopedJuceInitialiser_GUI* juceLifetime = nullptr;
    juceLifetime = new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto input = makeInput();

    KestrotarnixAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processAndCheck (processor, input);

    processor.setStateInformation (data, (int) size);
    const auto loaded = parameterValues (processor);
    processAndCheck (processor, input);
    processAndCheck (processor, input);

    // What the processor saves now must load back as the same settings.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    if (parameterValues (processor) != loaded)
        fail ("saving and loading again changed a parameter");

    processAndCheck (processor, input);
    return 0;
}
