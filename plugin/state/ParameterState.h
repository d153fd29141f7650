#pragma once

#include "Settings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstddef>

namespace tarnix::state
{
// The "Variables" tree a state carries the editor's window size in (0 x 0:
// none yet).
juce::ValueTree makeVariableTree();

// The nine parameters and the saved state as the plug-in's processor keeps
// them, for programs without the plug-in (tarnix-render): the same values on
// the same grid, the same states accepted, the same bytes saved. It takes the
// steps JUCE's parameter objects and AudioProcessorValueTreeState take, in
// their order (which parameter a duplicate ID reaches, which values are
// written back, when a value counts as changed); the tests hold it to the
// processor state by state.
//
// One thread at a time; nothing here is for the audio thread.
class ParameterState
{
public:
    using Param = KestroParameters::Param;

    // A fresh processor's parameters and state.
    ParameterState();

    // A host's change: the parameter takes this 0-to-1 value.
    void setNormalised (Param param, float normalisedValue);

    // Reads a saved state through the bounded reader, as setStateInformation
    // does; one it refuses changes nothing and gives false.
    bool load (const void* data, std::size_t numBytes);

    // What getStateInformation writes.
    juce::MemoryBlock save();

    // The values the processor's next block would use (currentSettings).
    Settings settings() const noexcept;

    // The 0-to-1 value the parameter reports, and its default.
    float normalised (Param param) const noexcept;
    static float defaultNormalised (Param param) noexcept;

    // Whether the processor has heard of a parameter change since it was made:
    // one that has starts its gains at their targets, a fresh one fades them in.
    bool heardOfChanges() const noexcept { return changesHeard > 0; }

private:
    // One parameter: its own value, and the processor's copy of it with the
    // flags JUCE's parameter tree keeps beside that copy.
    struct Parameter
    {
        const KestroParameters::ParameterRow* row = nullptr;
        float value = 0.0f;       // a switch's 0-to-1 value; a slider's plain value
        float treeValue = 0.0f;   // the plain value the processor reads
        bool needsWriting = true; // treeValue is to be written into the tree
        bool firstChange = true;  // the next change is heard even if it changes nothing
        juce::ValueTree tree;     // this parameter's child of the state
    };

    float reported (const Parameter& p) const noexcept;
    void setNormalised (Parameter& p, float normalisedValue);
    void takeFromState (Parameter& p, float plainValue);
    Parameter* parameterFor (const juce::ValueTree& child);
    void attach (const juce::ValueTree& child);
    void replaceState (const juce::ValueTree& newState);
    void writeValues();
    void restore (juce::ValueTree tree);

    std::array<Parameter, KestroParameters::parameterCount> parameters;
    // The rows in the order the parameter tree keeps them: by ID.
    std::array<std::size_t, KestroParameters::parameterCount> treeOrder {};
    juce::ValueTree state;
    juce::ValueTree variables;
    int changesHeard = 0;
    bool listening = false;
};
} // namespace tarnix::state
