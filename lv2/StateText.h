#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace tarnix::lv2
{
// The saved state as text, the way the JUCE-built 1.0.0 stored it:
// juce::MemoryBlock::toBase64Encoding, "<byte count>.<six bits a character>".
juce::String stateText (const juce::MemoryBlock& bytes);

// The bytes such a text holds, or nothing when it is not one (a stray
// character, a count that disagrees with the characters) or holds more than
// maxBytes. The text may end at a NUL, as an atom:String does. Checked before
// anything is allocated: JUCE's own decoder trusts the count.
std::optional<juce::MemoryBlock> bytesOfStateText (const char* text, std::size_t size, std::size_t maxBytes);
} // namespace tarnix::lv2
