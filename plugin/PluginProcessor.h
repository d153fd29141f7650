#pragma once

#include "AgeStage.h"
#include "MeterLevel.h"
#include "NoiseGenerator.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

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

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Maps Age, Input and Output to DSP settings. Safe on any thread: the
    // results are handed to the audio thread, which applies them at the start
    // of its next block.
    void updateParameters();

    // How many times updateParameters has run (diagnostics and tests).
    uint32_t getParameterUpdateCount() const noexcept { return pending.generation.load(); }

    static juce::String valueToTextFunction (float value);
    static float textToValueFunction (const juce::String& text);

    static juce::ValueTree createVariableTree();

    // What the editor calls at every layout: keeps the size for the next
    // editor and the next save. Safe against a save on another thread.
    void storeWindowSize (int width, int height);

    KestroParameters::Params parameterMap;
    juce::AudioProcessorValueTreeState treeState;
    juce::ValueTree variableTree; // written only under stateLock once saves may run
    std::atomic<float> windowWidth { 0.0f };
    std::atomic<float> windowHeight { 0.0f };

    // Linear peak of output channel 0, read and stepped by the editor's meter.
    MeterLevel meterLevel { -60.0 };

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void applyPendingSettings() noexcept;
    void applyTrack (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    static void applyClip (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    static bool isOn (const std::atomic<float>* value) noexcept { return value->load() != 0.0f; }

    // Held by saves, loads and size changes: a host may save on any thread
    // while its message thread loads a state or the editor resizes.
    juce::CriticalSection stateLock;

    juce::dsp::ProcessSpec spec {};
    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;
    juce::AudioBuffer<float> noiseBuffer;
    NoiseGenerator noiseGenerator;
    AgeStage ageStage;

    // Settings computed by updateParameters on whatever thread changed a
    // parameter; a new generation tells the audio thread to pick them up.
    struct PendingSettings
    {
        std::atomic<float> inputDb { 0.0f };
        std::atomic<float> outputDb { 0.0f };
        std::atomic<float> ageResonance { 0.0f };
        std::atomic<uint32_t> generation { 0 };
    } pending;
    uint32_t appliedGeneration = 0;

    // Parameter values, looked up once: the audio thread reads them per block.
    std::atomic<float>* inputValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* ageValue = nullptr;
    std::atomic<float>* hissVolumeValue = nullptr;
    std::atomic<float>* dustVolumeValue = nullptr;
    std::atomic<float>* movementValue = nullptr;
    std::atomic<float>* trackValue = nullptr;
    std::atomic<float>* monoValue = nullptr;
    std::atomic<float>* clipValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrotarnixAudioProcessor)
};
