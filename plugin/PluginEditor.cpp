#include "PluginEditor.h"

KestrotarnixAudioProcessorEditor::KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setSize (1008, 672);
}

KestrotarnixAudioProcessorEditor::~KestrotarnixAudioProcessorEditor() = default;

void KestrotarnixAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void KestrotarnixAudioProcessorEditor::resized()
{
    juce::ignoreUnused (audioProcessor);
}
