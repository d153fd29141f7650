// The bounded reader on its own: what it accepts is exactly what JUCE's reader
// makes of the bytes, and every limit sits where it says.

#include "CraftedStates.h"
#include "ProcessorHarness.h"
#include "SavedStateReader.h"

#include <gtest/gtest.h>

using namespace tarnix::test;

namespace
{
tarnix::state::Reading read (const juce::MemoryBlock& block)
{
    return tarnix::state::readSavedState (block.getData(), block.getSize());
}

} // namespace

TEST (StateReader, AcceptsWhatTarnixWritesAsJuceReadsIt)
{
    KestrotarnixAudioProcessor fresh;
    juce::MemoryBlock freshState;
    fresh.getStateInformation (freshState);

    const auto real = makeRealState();
    auto withoutSize = juce::ValueTree::readFromData (real.getData(), real.getSize());
    withoutSize.removeChild (withoutSize.getChildWithName ("Variables"), nullptr);

    // Values of every type JUCE can store, in a child no parameter knows.
    auto everyType = juce::ValueTree::readFromData (real.getData(), real.getSize());
    juce::MemoryBlock binary ("\0\1\2", 3);
    // The cast binds before the shift, so 1 << 40 is computed in 64 bits and is too large for the
    // int type. The array is nested to take the reader through a list within a list.
    everyType.appendChild (juce::ValueTree ("Extra")
                               .setProperty ("int", 7, nullptr)
                               .setProperty ("int64", (juce::int64) 1 << 40, nullptr)
                               .setProperty ("bool", true, nullptr)
                               .setProperty ("text", "some words", nullptr)
                               .setProperty ("binary", binary, nullptr)
                               .setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr)
                               .setProperty ("void", juce::var(), nullptr),
                           nullptr);

    auto padded = real;
    padded.append ("\0\0\0\0", 4);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "fresh instance", freshState },
        { "changed settings and a window size", real },
        { "no Variables child", serialise (withoutSize) },
        { "values of every type", serialise (everyType) },
        { "zero padding after the tree", padded },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        const auto reading = read (block);
        ASSERT_TRUE (reading.isAccepted()) << reading.refusal;
        EXPECT_TRUE (reading.refusal.isEmpty());
        // JUCE's own reading of the same bytes is the yardstick, so the padded case also shows
        // that both treat trailing zeros alike.
        EXPECT_TRUE (reading.tree.isEquivalentTo (juce::ValueTree::readFromData (block.getData(), block.getSize())));
    }
}

namespace
{
// A real state with one more property, whose name has `nameBytes` bytes and
// whose binary value brings the whole to `totalBytes`.
juce::MemoryBlock makeStateWithExtra (int nameBytes, size_t totalBytes)
{
    const auto real = makeRealState();
    auto tree = juce::ValueTree::readFromData (real.getData(), real.getSize());
    const juce::Identifier name (juce::String::repeatedString ("n", nameBytes));

    // The value's own size field grows with it by a few bytes: start a little
    // short and step up.
    tree.setProperty (name, juce::MemoryBlock(), nullptr);
    // Size with an empty value, that is everything except the payload and the growth of its size
    // field.
    const auto overhead = serialise (tree).getSize();

    // The comparison keeps the unsigned subtraction from wrapping when the target is close to or
    // below the overhead; the block returned may then be larger than asked. With an overhead of
    // 1000 and a target of 2000, the payload starts at 992 and grows by a byte on each pass until
    // the block reaches 2000.
    for (size_t payload = totalBytes > overhead + 8 ? totalBytes - overhead - 8 : 0;; ++payload)
    {
        tree.setProperty (name, juce::MemoryBlock (payload, true), nullptr);
        auto block = serialise (tree);

        if (block.getSize() >= totalBytes)
            return block;
    }
}
} // namespace

TEST (StateReader, EachLimitAcceptsItsValueAndRefusesOneMore)
{
    using namespace tarnix::state;
    // Both name cases ask for this same modest size, so the length of the name is what separates
    // them.
    const size_t small = 2000;

    const struct
    {
        const char* name;
        juce::MemoryBlock atLimit, beyond;
        const char* refusal;
    } cases[] = {
        { "nesting", makeStateNestedTo (maxNesting), makeStateNestedTo (maxNesting + 1), "nested deeper than 64 levels" },
        { "elements", makeStateWithElements (maxElements), makeStateWithElements (maxElements + 1), "more than 4096" },
        { "name bytes", makeStateWithExtra (maxNameBytes, small), makeStateWithExtra (maxNameBytes + 1, small), "name longer than 256 bytes" },
        { "tree bytes", makeStateWithExtra (1, maxTreeBytes), makeStateWithExtra (1, maxTreeBytes + 1), "larger than 1 MB" },
    };

    // Each limit is tried from both sides: the accepted state shows that it isn't too strict, the
    // refused one that it isn't one too loose. Matching the text makes sure it was this limit that
    // spoke.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto accepted = read (c.atLimit);
        EXPECT_TRUE (accepted.isAccepted()) << accepted.refusal;

        const auto refused = read (c.beyond);
        EXPECT_FALSE (refused.isAccepted());
        EXPECT_TRUE (refused.refusal.contains (c.refusal)) << refused.refusal;
    }

    // The builder returns the first block at or above its target, so this confirms that the
    // tree-size case really sat on the limit and didn't overshoot.
    EXPECT_EQ (makeStateWithExtra (1, maxTreeBytes).getSize(), maxTreeBytes);
}

TEST (StateReader, RefusesEachCraftedStateWithItsReason)
{
    for (const auto& crafted : makeCraftedStates())
    {
        SCOPED_TRACE (crafted.fileName);
        const auto reading = read (crafted.bytes);
        EXPECT_FALSE (reading.isAccepted());
        // Checking the reason matters, because a state turned away on some other ground would
        // still pass the line above.
        EXPECT_TRUE (reading.refusal.contains (crafted.refusal)) << reading.refusal;
    }
}

TEST (StateReader, RefusesEveryTruncationOfARealState)
{
    const auto real = makeRealState();

    for (size_t length = 0; length < real.getSize(); ++length)
    {
        const auto reading = tarnix::state::readSavedState (real.getData(), length);
        EXPECT_FALSE (reading.isAccepted()) << length;
        // No bytes at all has its own exact message. For other lengths the wording may depend on
        // where the cut falls, so either of two is accepted.
        const bool saysCut = length == 0 ? reading.refusal == "no data"
                                         : reading.refusal.contains ("ends early") || reading.refusal.contains ("larger than the data");
        EXPECT_TRUE (saysCut) << length << ": " << reading.refusal;
    }

    // A null pointer must be refused even when the size claims there are bytes to read.
    EXPECT_FALSE (tarnix::state::readSavedState (nullptr, 100).isAccepted());
}

TEST (StateReader, RefusesWhatJuceWouldMisread)
{
    const auto real = makeRealState();
    const auto realBytes = static_cast<const char*> (real.getData());
    // Ten letters and the closing zero make 11 bytes, so a tail starts right after a properly
    // ended name.
    const juce::MemoryBlock name ("PARAMETERS", 11);

    // Works on a copy of the name, so the cases don't build on one another. Values are given as
    // int and narrowed to one byte, which lets 0x81 stand beside 'x'.
    auto withTail = [&] (std::initializer_list<int> tail) {
        auto block = name;
        for (auto byte : tail)
        {
            const auto c = (char) byte;
            block.append (&c, 1);
        }
        return block;
    };

    // The first child "PARAM" begins after the root's name, property count
    // and two-byte child count.
    auto emptyChildType = real;
    // The name takes bytes 0 to 10, the property count byte 11 and the child count bytes 12 and
    // 13, so 14 is the P of PARAM. A zero there ends the string before it starts.
    emptyChildType[14] = 0;

    // One property called x with a two-byte value, whose first byte, 42, is the type marker; the
    // final zero is the child count. The rest is well formed, so only the marker can cause the
    // refusal.
    auto unknownValueType = withTail ({ 1, 1, 'x', 0, 1, 2, 42, 0, 0 });

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal;
    } cases[] = {
        { "garbage", juce::MemoryBlock ("\x93\x11garbage", 10), "not a Tarnix parameter tree" },
        { "a negative property count", withTail ({ 0x81, 1, 0 }), "malformed count" },
        { "a five-byte count", withTail ({ 5, 1, 0, 0, 0, 0, 0 }), "malformed count" },
        { "an empty property name", withTail ({ 1, 1, 0, 0, 0 }), "empty name" },
        { "an empty child type", emptyChildType, "empty name" },
        { "a value of unknown type", unknownValueType, "unknown type" },
        { "a count written longer than needed", withTail ({ 2, 0, 0, 0 }), "not in the saved-state format" },
        { "no terminator after the root's name", juce::MemoryBlock (realBytes, 10), "ends early" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reading = read (c.bytes);
        EXPECT_FALSE (reading.isAccepted());
        EXPECT_TRUE (reading.refusal.contains (c.refusal)) << reading.refusal;
    }
}
