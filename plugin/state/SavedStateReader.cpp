#include "SavedStateReader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarnix::state
{
namespace
{
constexpr const char* stateType = "PARAMETERS";

// The smallest encodings, so that a declared count can be checked against the
// bytes left: a property is a one-letter name, its terminator and an empty
// value; a tree is a one-letter type, its terminator and two zero counts; an
// array item is an empty value.
constexpr size_t minPropertyBytes = 3;
constexpr size_t minTreeBytes = 4;
constexpr size_t minItemBytes = 1;

// Value markers of JUCE's var stream format.
enum Marker : uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

// Follows exactly the path ValueTree::readFromStream and var::readFromStream
// take through the bytes, refusing wherever they would read past the end,
// take a count on trust, or skip or misread a malformed part. Allocates
// nothing unless it refuses.
class Walker
{
public:
    Walker (const uint8_t* data, size_t size) : begin (data), position (data), end (data + size) {}

    // Steps are bounded by maxElements, and each reads at most a name's bytes,
    // so even a refused walk is short.
    bool walkState()
    {
        if (! walkName())
            return false;

        if (std::strcmp (reinterpret_cast<const char*> (begin), stateType) != 0)
            return refuse ("not a Tarnix parameter tree");

        if (! walkTreeBody (1))
            return false;

        if ((size_t) (position - begin) > maxTreeBytes)
            return refuse ("a tree larger than " + juce::String ((int) (maxTreeBytes >> 20)) + " MB");

        return true;
    }

    juce::String refusal;

private:
    size_t remaining() const noexcept { return (size_t) (end - position); }

    bool refuse (const juce::String& reason)
    {
        refusal = reason;
        return false;
    }

    bool countElements (size_t count)
    {
        if (count > (size_t) maxElements - (size_t) elements)
            return refuse ("more than " + juce::String (maxElements) + " trees, properties and values");

        elements += (int) count;
        return true;
    }

    // A count, a length or a value size, as OutputStream::writeCompressedInt
    // writes them; none is ever negative.
    bool walkCompressedInt (size_t& value)
    {
        if (remaining() < 1)
            return refuse ("the data ends early");

        const auto sizeByte = *position++;
        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if ((sizeByte & 0x80) != 0 || numBytes > 4)
            return refuse ("a malformed count");

        if (remaining() < numBytes)
            return refuse ("the data ends early");

        uint32_t number = 0;

        for (size_t i = 0; i < numBytes; ++i)
            number |= (uint32_t) position[i] << (8 * i);

        position += numBytes;

        if (number > (uint32_t) INT32_MAX)
            return refuse ("a malformed count");

        value = number;
        return true;
    }

    bool walkCount (size_t& count, size_t minBytesEach)
    {
        if (! walkCompressedInt (count))
            return false;

        if (count > remaining() / minBytesEach)
            return refuse ("a count larger than the data");

        return true;
    }

    // A tree type or property name: a non-empty string and its terminator.
    bool walkName()
    {
        const auto limit = juce::jmin (remaining(), (size_t) maxNameBytes + 1);
        const auto* terminator = static_cast<const uint8_t*> (std::memchr (position, 0, limit));

        if (terminator == nullptr)
            return refuse (limit == remaining() ? juce::String ("the data ends early")
                                                : "a name longer than " + juce::String (maxNameBytes) + " bytes");

        if (terminator == position)
            return refuse ("an empty name");

        position = terminator + 1;
        return true;
    }

    static juce::String nestedTooDeep() { return "nested deeper than " + juce::String (maxNesting) + " levels"; }

    bool skip (size_t numBytes)
    {
        if (remaining() < numBytes)
            return refuse ("the data ends early");

        position += numBytes;
        return true;
    }

    bool walkValue (int depth)
    {
        size_t size = 0;

        if (! walkCompressedInt (size))
            return false;

        if (size == 0)
            return true;

        if (size > remaining())
            return refuse ("a value larger than the data");

        switch (*position++)
        {
            case markerInt: return skip (4);
            case markerInt64:
            case markerDouble: return skip (8);
            case markerBoolTrue:
            case markerBoolFalse:
            case markerUndefined: return true;
            case markerString:
            case markerBinary: return skip (size - 1);

            case markerArray:
            {
                if (depth >= maxNesting)
                    return refuse (nestedTooDeep());

                size_t count = 0;

                if (! walkCount (count, minItemBytes) || ! countElements (count))
                    return false;

                for (size_t i = 0; i < count; ++i)
                    if (! walkValue (depth + 1))
                        return false;

                return true;
            }

            default: return refuse ("a value of unknown type");
        }
    }

    // The rest of a tree whose type has been read.
    bool walkTreeBody (int depth)
    {
        if (! countElements (1))
            return false;

        size_t numProperties = 0;

        if (! walkCount (numProperties, minPropertyBytes) || ! countElements (numProperties))
            return false;

        for (size_t i = 0; i < numProperties; ++i)
            if (! walkName() || ! walkValue (depth))
                return false;

        size_t numChildren = 0;

        if (! walkCount (numChildren, minTreeBytes))
            return false;

        if (numChildren > 0 && depth >= maxNesting)
            return refuse (nestedTooDeep());

        for (size_t i = 0; i < numChildren; ++i)
            if (! walkName() || ! walkTreeBody (depth + 1))
                return false;

        return true;
    }

    const uint8_t* begin;
    const uint8_t* position;
    const uint8_t* end;
    int elements = 0;
};

// Compares what is written to it with the bytes a tree was read from, so a
// large state is checked without a second copy of it.
class ComparingStream : public juce::OutputStream
{
public:
    ComparingStream (const void* data, size_t size) : original (static_cast<const char*> (data)), originalSize (size) {}

    bool matches() const noexcept { return same; }

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64) position; }

    bool write (const void* data, size_t numBytes) override
    {
        same = same && numBytes <= originalSize - position && std::memcmp (data, original + position, numBytes) == 0;
        position = same ? position + numBytes : originalSize;
        return true;
    }

private:
    const char* original;
    size_t originalSize;
    size_t position = 0;
    bool same = true;
};

// JUCE reads almost any bytes as some tree; a tree counts only when writing it
// back gives the bytes it came from.
bool writesBackTheSameBytes (const juce::ValueTree& tree, const void* data, size_t numBytes)
{
    ComparingStream comparison (data, numBytes);
    tree.writeToStream (comparison);
    return comparison.matches();
}

// A parameter takes its "value" as a float (AudioProcessorValueTreeState
// converts it through double); one too large for a float becomes infinite.
bool isFiniteParameterValue (const juce::var& value)
{
    const auto number = (double) value;
    return std::isfinite (number) && std::abs (number) <= (double) FLT_MAX;
}
} // namespace

Reading readSavedState (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return { {}, "no data" };

    Walker walker (static_cast<const uint8_t*> (data), numBytes);

    if (! walker.walkState())
        return { {}, walker.refusal };

    juce::MemoryInputStream stream (data, numBytes, false);
    auto tree = juce::ValueTree::readFromStream (stream);

    if (! tree.isValid() || ! writesBackTheSameBytes (tree, data, numBytes))
        return { {}, "not in the saved-state format" };

    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (const auto& child : tree)
        if (child.hasProperty (idProperty) && child.hasProperty (valueProperty)
            && ! isFiniteParameterValue (child.getProperty (valueProperty)))
            return { {}, "a parameter value that is not a finite number" };

    return { tree, {} };
}
} // namespace tarnix::state
