#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// Reads a saved Tarnix state without trusting it. The bytes are walked once
// before JUCE sees them: JUCE's reader believes every count it reads (it
// reserves a declared child count up front, loops over a declared property
// count past the end of the data, and recurses once per nesting level), so a
// few damaged bytes could otherwise hang or crash the host.
namespace tarnix::state
{
// Trees and arrays inside one another. Tarnix writes 4 levels.
constexpr int maxNesting = 64;

// Trees, properties and array items in one state. Tarnix writes about 40;
// the limit bounds the work a state can ask for, whatever its size.
constexpr int maxElements = 4096;

// The largest tree, in bytes (padding after it is not counted). Tarnix
// writes under 1 KB; JUCE copies a tree two or three times while reading it.
constexpr size_t maxTreeBytes = 1024 * 1024;

// The longest tree type or property name, in bytes. Names become pooled
// identifiers that live as long as the process.
constexpr int maxNameBytes = 256;

struct Reading
{
    juce::ValueTree tree; // the state, when accepted
    juce::String refusal; // why it was refused, otherwise

    bool isAccepted() const noexcept { return tree.isValid(); }
};

// Accepts exactly one "PARAMETERS" tree in JUCE's binary format (padding may
// follow it) whose parameter values are finite numbers; anything else is
// refused with a short reason. The time taken grows with the size of the
// data, never with a number written inside it.
Reading readSavedState (const void* data, size_t numBytes);
} // namespace tarnix::state
