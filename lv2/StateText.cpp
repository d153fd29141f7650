/*
 * Converts state bytes to JUCE's base64 text and back, handing text to the decoder only once its
 * count, length and characters agree.
 */
#include "StateText.h"

#include <cstring>

namespace tarnix::lv2
{
namespace
{
// The characters juce::MemoryBlock::toBase64Encoding writes.
bool isStateTextCharacter (char c) noexcept
{
    return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
} // namespace

juce::String stateText (const juce::MemoryBlock& bytes)
{
    return bytes.toBase64Encoding();
}

std::optional<juce::MemoryBlock> bytesOfStateText (const char* text, std::size_t size, std::size_t maxBytes)
{
    if (text == nullptr)
        return std::nullopt;

    const auto* end = static_cast<const char*> (std::memchr (text, 0, size));
    const auto length = end != nullptr ? (std::size_t) (end - text) : size;

    // The byte count: decimal digits, then a dot.
    std::size_t pos = 0, numBytes = 0;

    for (; pos < length && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    {
        numBytes = numBytes * 10 + (std::size_t) (text[pos] - '0');

        // Tested after every digit, so a long run of digits ends as soon as the count passes
        // maxBytes.
        if (numBytes > maxBytes)
            return std::nullopt;
    }

    if (pos == 0 || pos >= length || text[pos] != '.')
        return std::nullopt;

    const auto* characters = text + pos + 1;
    const auto numCharacters = length - pos - 1;

    // Six bits a character, rounded up: 4 bytes are 32 bits, and (32 + 5) / 6 gives 6 characters.
    if (numCharacters != (numBytes * 8 + 5) / 6)
        return std::nullopt;

    for (std::size_t i = 0; i < numCharacters; ++i)
        if (! isStateTextCharacter (characters[i]))
            return std::nullopt;

    juce::MemoryBlock bytes;

    // The size is compared again, so a decoded block of another length is refused.
    if (! bytes.fromBase64Encoding (juce::String (text, length)) || bytes.getSize() != numBytes)
        return std::nullopt;

    return bytes;
}
} // namespace tarnix::lv2
