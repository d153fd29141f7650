#pragma once

#include "Chain.h"
#include "Parameters.h"
#include "Settings.h"
#include "presets/PresetMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// What a host talks to: identity, layouts, parameters, programs, saved state
// and the editor. The audio itself is tarnix::dsp::Chain's, fed one Settings
// per block from the parameters.
class KestrotarnixAudioProcessor : public juce::AudioProcessor,
                                   public juce::AudioProcessorValueTreeState::Listener
{
public:
    KestrotarnixAudioProcessor();
    ~KestrotarnixAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Takes a state that the bounded reader has accepted (setStateInformation
    // reads the bytes, then calls this); an invalid tree changes nothing.
    void restoreState (juce::ValueTree acceptedState);

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Notes a parameter change. Safe on any thread: the audio thread reads
    // every parameter at the start of its next block and applies them there.
    void updateParameters();

    // Runs the noise and Age stages on their plain per-channel path instead of
    // the four lanes (same samples; benchmarks and tests compare the two).
    // Call before processing starts.
    void usePortablePath (bool shouldUse) noexcept { chain.usePortablePath (shouldUse); }

    // The engine, for a format adapter that runs it piece by piece itself
    // (sample-accurate parameter events) after prepareToPlay.
    tarnix::dsp::Chain& getChain() noexcept { return chain; }

    // Every parameter's current value, as the next block will use it.
    tarnix::Settings currentSettings() const noexcept;

    // How many times updateParameters has run (diagnostics and tests).
    uint32_t getParameterUpdateCount() const noexcept { return parameterGeneration.load(); }

    static juce::String valueToTextFunction (float value);
    static float textToValueFunction (const juce::String& text);

    static juce::ValueTree createVariableTree();

    // What the editor calls at every layout: keeps the size for the next
    // editor and the next save. Safe against a save on another thread.
    void storeWindowSize (int width, int height);

    KestroParameters::Params parameterMap;
    juce::AudioProcessorValueTreeState treeState;
    juce::ValueTree variableTree; // changed only under stateLock (storeWindowSize, setStateInformation)
    std::atomic<float> windowWidth { 0.0f };
    std::atomic<float> windowHeight { 0.0f };

    // The preset last loaded from the editor's menu, for the next editor
    // (message thread only; not part of the saved state).
    tarnix::presets::PresetChoice presetChoice;

private:
    // Declared before meterLevel, which refers into it.
    tarnix::dsp::Chain chain;

public:
    // Linear peak of the output (the louder channel), read and stepped by the editor's meter.
    tarnix::dsp::MeterLevel& meterLevel = chain.meter();

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Held by saves, loads and size changes: a host may save on any thread
    // while its message thread loads a state or the editor resizes.
    juce::CriticalSection stateLock;

    // Counts parameter changes (updateParameters runs on whatever thread made
    // them). prepareToPlay uses it to tell a restored instance, whose gains
    // start at their targets, from a fresh one, which fades in.
    std::atomic<uint32_t> parameterGeneration { 0 };
    uint32_t appliedGeneration = 0;

    // Parameter values by table row, looked up once: the audio thread reads them per block.
    std::array<std::atomic<float>*, KestroParameters::parameterCount> parameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrotarnixAudioProcessor)
};
