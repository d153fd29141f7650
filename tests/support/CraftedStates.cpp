/*
 * Builds serialised plug-in states for tests: one real state, variations of it, and byte sequences
 * written by hand. The real state comes from a live processor; the variations parse it into a
 * ValueTree, change it and serialise it again. Counts that do not match their data cannot come
 * from a valid tree, so those cases are joined from raw bytes. makeCraftedStates pairs each result
 * with a file name and the refusal text expected for it.
 */
#include "CraftedStates.h"

#include "ProcessorHarness.h"

#include <limits>

namespace tarnix::test
{
namespace
{
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
    {
        // The list holds ints because 0xff in braces would be a narrowing error for a signed char;
        // the cast keeps the low eight bits.
        const auto byte = (char) v;
        block.append (&byte, 1);
    }

    return block;
}

juce::MemoryBlock text (const char* s)
{
    // The extra byte is the terminating zero that ends a string in JUCE's binary format.
    return { s, std::strlen (s) + 1 };
}

juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock block;

    for (const auto& part : parts)
        block.append (part.getData(), part.getSize());

    return block;
}

juce::ValueTree realTree()
{
    const auto state = makeRealState();
    return juce::ValueTree::readFromData (state.getData(), state.getSize());
}

juce::MemoryBlock withInputValue (const juce::var& value)
{
    auto tree = realTree();
    // A ValueTree is a handle to shared data, so setting the property on the returned child
    // changes the tree serialised below.
    tree.getChildWithProperty ("id", KestroParameters::inputID).setProperty ("value", value, nullptr);
    return serialise (tree);
}

// Counts a tree as one, plus one per property, plus its children in the same way: a root with 2
// properties and a child with 3 gives 1 + 2 + (1 + 3) = 7.
int countElements (const juce::ValueTree& tree)
{
    int count = 1 + tree.getNumProperties();

    for (const auto& child : tree)
        count += countElements (child);

    return count;
}

// "PARAMETERS\0", no properties, then `levels - 1` trees each holding the next.
juce::MemoryBlock nestedChain (int levels)
{
    juce::MemoryOutputStream stream;
    stream.writeString ("PARAMETERS");

    // Each pass writes no properties, one child and that child's name; the two zeros after the
    // loop close the innermost tree. Writing bytes directly avoids the recursion of
    // ValueTree::writeToStream, which 100000 levels could take past the stack's end.
    for (int level = 1; level < levels; ++level)
    {
        stream.writeCompressedInt (0);
        stream.writeCompressedInt (1);
        stream.writeString ("T");
    }

    stream.writeCompressedInt (0);
    stream.writeCompressedInt (0);
    return stream.getMemoryBlock();
}

// The largest count the format can hold, as OutputStream::writeCompressedInt writes it.
const auto largestCount = bytes ({ 4, 0xff, 0xff, 0xff, 0x7f });
} // namespace

juce::MemoryBlock makeRealState()
{
    KestrotarnixAudioProcessor processor;
    applySettings (processor, { 3.5f, -7.25f, 12.0f, -20.0f, 14.5f, 6.0f, false, true, false });
    processor.storeWindowSize (1200, 800);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::MemoryBlock makeStateNestedTo (int levels)
{
    auto tree = realTree();
    juce::ValueTree chain ("T");
    auto deepest = chain;

    // The root is level 1 and chain is level 2, so the loop starts at 3; for 65 it adds 63 trees.
    // Assigning deepest moves the handle down without copying the tree.
    for (int level = 3; level <= levels; ++level)
    {
        juce::ValueTree next ("T");
        deepest.appendChild (next, nullptr);
        deepest = next;
    }

    tree.appendChild (chain, nullptr);
    return serialise (tree);
}

juce::MemoryBlock makeStateWithElements (int totalElements)
{
    auto tree = realTree();

    // Each empty tree adds exactly one element. A total at or below the real state's own count
    // adds nothing.
    for (int i = countElements (tree); i < totalElements; ++i)
        tree.appendChild (juce::ValueTree ("T"), nullptr);

    return serialise (tree);
}

std::vector<CraftedState> makeCraftedStates()
{
    const auto real = makeRealState();

    // The real state's root: "PARAMETERS\0", no properties (one zero byte),
    // then its child count in two bytes.
    constexpr size_t rootChildCount = 12;
    // Keeps the first 12 bytes (10 letters, the terminator, the zero property count), puts the
    // five-byte count in place of the two-byte one and appends the rest unchanged. The offsets
    // hold only while the root has no properties and 1 to 255 children.
    auto hugeChildCount = join ({ { real.getData(), rootChildCount }, largestCount });
    hugeChildCount.append (static_cast<const char*> (real.getData()) + rootChildCount + 2, real.getSize() - rootChildCount - 2);

    auto foreign = realTree().createCopy();
    // A tree's type is fixed when it is created, so the contents are copied under a new root.
    auto renamed = juce::ValueTree ("NOTPARAMETERS");
    renamed.copyPropertiesAndChildrenFrom (foreign, nullptr);

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    std::vector<CraftedState> states;
    // The leading 4 says four bytes follow, lowest first: 4 * 2^24 = 2^26 properties, with no data
    // behind them.
    states.push_back ({ "property-count-2-pow-26.state", join ({ text ("PARAMETERS"), bytes ({ 4, 0, 0, 0, 4 }) }), "count larger than the data" });
    states.push_back ({ "property-count-largest.state", join ({ text ("PARAMETERS"), largestCount }), "count larger than the data" });
    states.push_back ({ "child-count-largest.state", hugeChildCount, "count larger than the data" });
    states.push_back ({ "nested-100000.state", nestedChain (100000), "nested deeper than 64" });
    // One level past the limit of 64, so it pins the boundary itself.
    states.push_back ({ "nested-65.state", makeStateNestedTo (65), "nested deeper than 64" });
    states.push_back ({ "value-nan-double.state", withInputValue (nan), "not a finite number" });
    states.push_back ({ "value-nan-string.state", withInputValue ("nan"), "not a finite number" });
    states.push_back ({ "value-inf-double.state", withInputValue (inf), "not a finite number" });
    states.push_back ({ "value-minus-inf-string.state", withInputValue ("-inf"), "not a finite number" });
    // Finite as a double but beyond the float range of about 3.4e38, so a check made only on the
    // double would let it through.
    states.push_back ({ "value-beyond-float.state", withInputValue (1.0e300), "not a finite number" });
    states.push_back ({ "foreign-root-type.state", serialise (renamed), "not a Tarnix parameter tree" });
    // A property "x" whose value claims 2 GB of binary data, and one whose array claims 2^31 - 1 items.
    states.push_back ({ "binary-size-largest.state",
                        join ({ text ("PARAMETERS"), bytes ({ 1, 1 }), text ("x"), largestCount, bytes ({ 8, 0, 0 }) }),
                        "value larger than the data" });
    states.push_back ({ "array-count-largest.state",
                        join ({ text ("PARAMETERS"), bytes ({ 1, 1 }), text ("x"), bytes ({ 1, 6, 7 }), largestCount, bytes ({ 0 }) }),
                        "count larger than the data" });
    states.push_back ({ "elements-4097.state", makeStateWithElements (4097), "more than 4096" });
    // The name is one character over the limit. The temporary string lives until the full
    // expression ends, and text has copied its bytes by then.
    states.push_back ({ "name-257-bytes.state", join ({ text ("PARAMETERS"), bytes ({ 1, 1 }), text (std::string (257, 'n').c_str()), bytes ({ 0, 0 }) }),
                        "name longer than 256" });
    return states;
}
juce::MemoryBlock serialise (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    {
        // The stream trims the block to what was written when it closes.
        juce::MemoryOutputStream stream (block, false);
        tree.writeToStream (stream);
    }
    return block;
}

} // namespace tarnix::test
