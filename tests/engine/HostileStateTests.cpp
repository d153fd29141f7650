// Damaged and hostile saved states delivered to the processor as a host
// delivers them, and saves taken on another thread while states load.

#include "CraftedStates.h"
#include "ProcessorHarness.h"
#include "SavedStateReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace tarnix::test;

namespace
{
// The values are normalised, 0 to 1, in the processor's parameter order, so two of these lists can
// be compared with ==.
std::vector<float> parameterValues (KestrotarnixAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

// The build supplies the path as a macro. The corpus test both writes to and reads from this
// folder.
juce::File craftedDir()
{
    return juce::File (TARNIX_CRAFTED_DIR);
}
} // namespace

TEST (HostileState, EachCraftedOrTruncatedStateChangesNothing)
{
    // The list owns a copy of each state's bytes, so the crafted table and the real state can
    // share one loop.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;

    for (auto& crafted : makeCraftedStates())
        cases.emplace_back (crafted.fileName, crafted.bytes);

    const auto real = makeRealState();

    // Takes each proper prefix, from an empty block up to one byte short. The full length is left
    // out because that state would load and change the values.
    for (size_t length = 0; length < real.getSize(); ++length)
        cases.emplace_back ("real state cut to " + juce::String ((int) length) + " bytes", juce::MemoryBlock (real.getData(), length));

    KestrotarnixAudioProcessor processor;
    // The settings differ from the defaults (Age is 21, not 30), so a bad state that resets the
    // processor is noticed as well as one that loads halfway. One processor serves all the cases,
    // so damage from one of them cannot be hidden by a fresh start.
    applySettings (processor, { -4.0f, 2.5f, 21.0f, 6.0f, -3.0f, 2.0f, true, false, true });
    processor.storeWindowSize (1100, 733);
    const auto valuesBefore = parameterValues (processor);
    const auto savedBefore = save (processor);

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        EXPECT_EQ (parameterValues (processor), valuesBefore);
        EXPECT_EQ (processor.windowWidth.load(), 1100.0f);
        EXPECT_EQ (processor.windowHeight.load(), 733.0f);
        // Comparing the whole save also covers saved content that the parameter values and the
        // window size do not show.
        EXPECT_EQ (save (processor), savedBefore);
    }

    // The size changes of an open editor still reach the next save.
    processor.storeWindowSize (1300, 866);
    const auto saved = save (processor);
    const auto variables = juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("Variables");
    EXPECT_EQ ((int) variables["width"], 1300);
}

// The fuzz target starts from these files. Rewrite them after a change to the
// table with TARNIX_WRITE_CRAFTED=1.
TEST (HostileState, CraftedCorpusHoldsTheTable)
{
    // Any text that is not empty turns writing on, even "0".
    const auto write = juce::SystemStats::getEnvironmentVariable ("TARNIX_WRITE_CRAFTED", {}).isNotEmpty();

    if (write)
    {
        ASSERT_TRUE (craftedDir().createDirectory());
    }

    for (const auto& crafted : makeCraftedStates())
    {
        SCOPED_TRACE (crafted.fileName);
        const auto file = craftedDir().getChildFile (crafted.fileName);

        if (write)
        {
            // The file is read back below even after writing, so a rewrite run also proves that
            // the bytes reached the disk.
            ASSERT_TRUE (file.replaceWithData (crafted.bytes.getData(), crafted.bytes.getSize()));
        }

        juce::MemoryBlock stored;
        ASSERT_TRUE (file.loadFileAsData (stored)) << file.getFullPathName();
        // EXPECT lets the loop go on, so one run names each outdated file. A file that cannot be
        // read ends the test at the ASSERT above.
        EXPECT_TRUE (stored == crafted.bytes) << "out of date: rewrite with TARNIX_WRITE_CRAFTED=1";
    }
}

TEST (HostileState, WindowSizeThatIsNoNumberCountsAsNone)
{
    const auto real = makeRealState();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // 1.0e300 is a finite double but does not fit a float, so it counts as none. 3.0e9 is larger
    // than a 32-bit int can hold and must still arrive, which rules out a conversion through int.
    // 1500 is stored as an integer, the others as doubles or text.
    const std::pair<juce::var, float> cases[] = {
        { nan, 0.0f },
        { inf, 0.0f },
        { -inf, 0.0f },
        { 1.0e300, 0.0f },
        { "nan", 0.0f },
        { 1.0e30, 1.0e30f }, // a float: the editor corrects it into its limits
        { 3.0e9, 3.0e9f },
        { 1500, 1500.0f },
    };

    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE (stored.toString());
        auto tree = juce::ValueTree::readFromData (real.getData(), real.getSize());
        // getChildWithName returns a handle to the same node, so the edit lands in tree itself.
        // setProperty returns the node, which allows the chain, and nullptr means no undo manager.
        tree.getChildWithName ("Variables").setProperty ("width", stored, nullptr).setProperty ("height", stored, nullptr);
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);

        KestrotarnixAudioProcessor processor;
        processor.setStateInformation (stream.getData(), (int) stream.getDataSize());

        // A fresh processor has an Age of 30, so 12 proves that the state was accepted. Without
        // this check, a rejected state could pass for the cases that expect a size of 0.
        EXPECT_EQ (getParameter (processor, KestroParameters::driveID), 12.0f) << "the state was not loaded";
        EXPECT_EQ (processor.windowWidth.load(), expected);
        EXPECT_EQ (processor.windowHeight.load(), expected);
    }
}

// Meaningful in full under ThreadSanitizer; without it, a torn save shows up
// as a blob that does not read back or mixes the two states.
TEST (HostileState, SavesOnAnotherThreadWhileStatesLoad)
{
    // The two settings differ in each field, so a mixture such as input 3 with age 25 matches
    // neither of them.
    const tarnix::Settings a { 3.0f, -3.0f, 10.0f, -10.0f, 5.0f, 1.0f, true, false, true };
    const tarnix::Settings b { -5.0f, 5.0f, 25.0f, 10.0f, -5.0f, 7.0f, false, true, false };
    juce::MemoryBlock stateA, stateB;

    {
        KestrotarnixAudioProcessor source;
        applySettings (source, a);
        source.storeWindowSize (1100, 733);
        source.getStateInformation (stateA);
        applySettings (source, b);
        source.storeWindowSize (1500, 1000);
        source.getStateInformation (stateB);
    }

    // The (input, age) pair each state carries, as saved.
    auto pairIn = [] (const juce::ValueTree& tree) {
        // The same reading and the same cast to float serve the expected and the observed pairs,
        // so they can be compared exactly.
        return std::make_pair ((float) tree.getChildWithProperty ("id", KestroParameters::inputID)["value"],
                               (float) tree.getChildWithProperty ("id", KestroParameters::driveID)["value"]);
    };
    const auto pairA = pairIn (juce::ValueTree::readFromData (stateA.getData(), stateA.getSize()));
    const auto pairB = pairIn (juce::ValueTree::readFromData (stateB.getData(), stateB.getSize()));
    // These are the defaults of input and age, which a save holds if it runs before the first
    // load.
    const auto pairFresh = std::make_pair (0.0f, 30.0f);
    ASSERT_NE (pairA, pairB);

    KestrotarnixAudioProcessor processor;
    std::atomic<bool> loading { true };
    std::atomic<int> saves { 0 };

    std::thread saver ([&] {
        // The second condition forces at least one save even if the loads finish before this
        // thread gets to run.
        while (loading || saves == 0)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto tree = tarnix::state::readSavedState (saved.getData(), saved.getSize()).tree;
            // A failed ASSERT returns from the lambda only. The saver then ends, the loads carry
            // on and the join below still completes.
            ASSERT_TRUE (tree.isValid());

            // Every parameter from one state or the other, never a mixture.
            const auto pair = pairIn (tree);
            ASSERT_TRUE (pair == pairA || pair == pairB || pair == pairFresh) << pair.first << ", " << pair.second;
            ++saves;
        }
    });

    for (int i = 0; i < 400; ++i)
    {
        const auto& state = i % 2 == 0 ? stateA : stateB;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        // The width changes on each pass, from 1000 to 1399, so window size writes also overlap
        // with the saves.
        processor.storeWindowSize (1000 + i, 667);
    }

    // This has to come before the join, because the saver loops for as long as the flag is set.
    loading = false;
    saver.join();
    EXPECT_GT (saves.load(), 0);
}
