#include "PluginProcessor.h"

#include "ParameterGrid.h"
#include "ParameterState.h"
#include "PluginEditor.h"
#include "SavedStateReader.h"

#include <cfloat>
#include <cmath>

namespace
{
// A stored window size as a float; one that is no number or too large for a
// float counts as none.
float storedSize (const juce::var& value)
{
    const auto size = (double) value;
    return std::isfinite (size) && std::abs (size) <= (double) FLT_MAX ? (float) size : 0.0f;
}
} // namespace

KestrotarnixAudioProcessor::KestrotarnixAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      treeState (*this, nullptr, "PARAMETERS", createParameterLayout()),
      variableTree (createVariableTree())
{
    for (const auto& row : KestroParameters::parameterTable)
    {
        parameterValues[(size_t) row.param] = treeState.getRawParameterValue (row.id);
        treeState.addParameterListener (row.id, this);
    }
}

KestrotarnixAudioProcessor::~KestrotarnixAudioProcessor()
{
    for (const auto& row : KestroParameters::parameterTable)
        treeState.removeParameterListener (row.id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout KestrotarnixAudioProcessor::createParameterLayout()
{
    using namespace KestroParameters;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& param : parameterMap.getSliderParams())
    {
        const juce::ParameterID id { param.paramID, 1 };

        if (param.numberType == kFloat && param.skewType == kNoSkew)
        {
            // The range and texts come from the catalogue, where tarnix-render finds them too.
            const auto* row = findRow (param.paramID.toRawUTF8());
            const auto attributes = juce::AudioParameterFloatAttributes()
                                        .withStringFromValueFunction ([row] (float value, int length) { return textOf (*row, value, length); })
                                        .withValueFromStringFunction ([row] (const juce::String& text) { return valueOfText (*row, text); });
            layout.add (std::make_unique<juce::AudioParameterFloat> (id, param.paramName, rangeOf (*row), param.initial, attributes));
            continue;
        }

        juce::NormalisableRange<float> range (param.min, param.max, 0.0f, 1.0f, false);

        if (param.skewType == kSkew)
            range.skew = (float) (std::log (0.5) / std::log ((param.centre - param.min) / (param.max - param.min)));

        const auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                                    .withLabel (param.paramName)
                                    .withStringFromValueFunction ([] (float value, int) { return valueToTextFunction (value); })
                                    .withValueFromStringFunction ([] (const juce::String& text) { return textToValueFunction (text); });

        layout.add (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (id, param.paramName, range, param.initial, attributes));
    }

    for (const auto& param : parameterMap.getButtonParams())
    {
        const auto* row = findRow (param.paramID.toRawUTF8());
        const auto attributes = juce::AudioParameterBoolAttributes()
                                    .withStringFromValueFunction ([row] (bool on, int) { return textOf (*row, on ? 1.0f : 0.0f); })
                                    .withValueFromStringFunction ([row] (const juce::String& text) { return valueOfText (*row, text) != 0.0f; });
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { param.paramID, 1 }, param.paramName, param.initial, attributes));
    }

    return layout;
}

juce::String KestrotarnixAudioProcessor::valueToTextFunction (float value)
{
    return juce::String ((int) value);
}

float KestrotarnixAudioProcessor::textToValueFunction (const juce::String& text)
{
    auto chars = text.getCharPointer();
    return (float) juce::CharacterFunctions::readDoubleValue (chars);
}

juce::ValueTree KestrotarnixAudioProcessor::createVariableTree()
{
    return tarnix::state::makeVariableTree();
}

//==============================================================================
const juce::String KestrotarnixAudioProcessor::getName() const { return "Tarnix"; }
bool KestrotarnixAudioProcessor::acceptsMidi() const { return false; }
bool KestrotarnixAudioProcessor::producesMidi() const { return false; }
bool KestrotarnixAudioProcessor::isMidiEffect() const { return false; }
// Hiss and crackle go on over silent input (and are all that plays with Track
// off), so a host must never suspend the plug-in once its input falls silent.
double KestrotarnixAudioProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
bool KestrotarnixAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* KestrotarnixAudioProcessor::createEditor()
{
    return new KestrotarnixAudioProcessorEditor (*this);
}

int KestrotarnixAudioProcessor::getNumPrograms() { return 1; }
int KestrotarnixAudioProcessor::getCurrentProgram() { return 0; }
void KestrotarnixAudioProcessor::setCurrentProgram (int) {}

// Hosts and validators reject a program list whose only program has no name.
const juce::String KestrotarnixAudioProcessor::getProgramName (int) { return "Default"; }
void KestrotarnixAudioProcessor::changeProgramName (int, const juce::String&) {}
void KestrotarnixAudioProcessor::releaseResources() {}

bool KestrotarnixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void KestrotarnixAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree saved;

    {
        // copyState brings the "value" properties up to date and copies the
        // tree under the parameter tree's own lock; ours keeps a load and the
        // editor's size changes out while the copy is taken.
        const juce::ScopedLock lock (stateLock);
        saved = treeState.copyState();

        if (variableTree.isValid() && variableTree.getParent() != treeState.state)
            saved.appendChild (variableTree.createCopy(), nullptr);
    }

    juce::MemoryOutputStream stream (destData, false);
    saved.writeToStream (stream);
}

void KestrotarnixAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    // A refused state changes nothing, so the window size keeps being saved.
    restoreState (tarnix::state::readSavedState (data, (size_t) sizeInBytes).tree);
}

void KestrotarnixAudioProcessor::restoreState (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    // A parameter the state does not mention keeps its current value; left to
    // itself the parameter tree would reset it to its default.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (! tree.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            {
                juce::ValueTree child ("PARAM");
                child.setProperty ("id", ranged->getParameterID(), nullptr);
                child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
                tree.appendChild (child, nullptr);
            }
        }
    }

    const auto variables = tree.getChildWithName ("Variables");
    const juce::ScopedLock lock (stateLock);
    treeState.replaceState (tree);

    if (variables.isValid())
    {
        variableTree = variables;
        windowWidth = storedSize (variables.getProperty ("width", 0));
        windowHeight = storedSize (variables.getProperty ("height", 0));
    }
    else
    {
        // A state without a window size: open at the default size, and start a
        // new "Variables" tree so that later saves carry the size again.
        variableTree = createVariableTree();
        windowWidth = 0.0f;
        windowHeight = 0.0f;
    }
}

void KestrotarnixAudioProcessor::storeWindowSize (int width, int height)
{
    const juce::ScopedLock lock (stateLock);
    variableTree.setProperty ("width", width, nullptr);
    variableTree.setProperty ("height", height, nullptr);
    windowWidth = (float) width;
    windowHeight = (float) height;
}

//==============================================================================
void KestrotarnixAudioProcessor::parameterChanged (const juce::String&, float)
{
    updateParameters();
}

void KestrotarnixAudioProcessor::updateParameters()
{
    parameterGeneration.fetch_add (1, std::memory_order_release);
}

tarnix::Settings KestrotarnixAudioProcessor::currentSettings() const noexcept
{
    tarnix::Settings settings;

    for (const auto& row : KestroParameters::parameterTable)
        settings.set (row.param, parameterValues[(size_t) row.param]->load());

    return settings;
}

//==============================================================================
void KestrotarnixAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Settings changed before the gains have a ramp length take effect at
    // once, so a restored instance does not fade in.
    if (parameterGeneration.load (std::memory_order_acquire) != appliedGeneration)
        chain.applySettings (currentSettings());

    chain.prepare (sampleRate, samplesPerBlock, getTotalNumInputChannels());

    updateParameters();
    appliedGeneration = parameterGeneration.load (std::memory_order_acquire);
    chain.applySettings (currentSettings());
}

void KestrotarnixAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    // Every stage of the block sees the same values.
    const auto settings = currentSettings();
    appliedGeneration = parameterGeneration.load (std::memory_order_acquire);
    chain.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), settings);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KestrotarnixAudioProcessor();
}
