#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace tarnix::test
{
// A tree in JUCE's binary format, trimmed to the bytes written.
juce::MemoryBlock serialise (const juce::ValueTree& tree);

// What an instance with non-default settings and an opened editor saves.
juce::MemoryBlock makeRealState();

// A real state with a chain of one-child trees added to its root, so that its
// deepest tree sits `levels` below the root (the root is level 1).
juce::MemoryBlock makeStateNestedTo (int levels);

// A real state with `count` empty trees added to its root, bringing it to
// `totalElements` trees, properties and values in all.
juce::MemoryBlock makeStateWithElements (int totalElements);

// Damaged and hostile states that must be refused: each hung, crashed or
// silenced the plug-in once. Also kept as files in tests/fixtures/states/crafted/.
struct CraftedState
{
    const char* fileName;
    juce::MemoryBlock bytes;
    const char* refusal; // a part of the reason the reader gives
};

std::vector<CraftedState> makeCraftedStates();
} // namespace tarnix::test
