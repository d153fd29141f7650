#pragma once

#include "PluginProcessor.h"

class KestrotarnixAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor&);
    ~KestrotarnixAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    KestrotarnixAudioProcessor& audioProcessor;
};
