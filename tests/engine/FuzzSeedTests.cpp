#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace tarnix::test;

// The state fuzzer starts from states the plug-in itself writes (tests/fixtures/states/seeds).
// This test keeps them current: a change to what a save contains fails it, and
// TARNIX_WRITE_FUZZ_SEEDS=1 rewrites them.
namespace
{
struct Seed
{
    const char* name;
    tarnix::Settings settings;
    int width = 0, height = 0; // a size the editor stored, or none
};

const Seed seeds[] = {
    { "defaults", {} },
    { "settings", { 3.5f, -7.25f, 12.0f, -20.0f, 14.5f, 6.0f, false, true, false } },
    { "lowest", { -20.0f, -20.0f, 0.0f, -30.0f, -30.0f, 0.0f, false, false, false } },
    { "highest", { 20.0f, 20.0f, 30.0f, 30.0f, 30.0f, 10.0f, true, true, true } },
    { "window-size", { 0.0f, 0.0f, 30.0f, 0.0f, 0.0f, 4.0f, true, false, true }, 1200, 800 },
};

juce::MemoryBlock stateFor (const Seed& seed)
{
    auto processor = makeProcessor (2);
    applySettings (*processor, seed.settings);
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    if (seed.width == 0)
        return state;

    // What the editor stores at every layout, in the tree the processor saves.
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    auto variables = tree.getChildWithName ("Variables");
    variables.setProperty ("width", seed.width, nullptr);
    variables.setProperty ("height", seed.height, nullptr);

    juce::MemoryBlock withSize;
    {
        // The stream trims the block to what was written when it goes.
        juce::MemoryOutputStream stream (withSize, false);
        tree.writeToStream (stream);
    }
    return withSize;
}
} // namespace

TEST (FuzzSeeds, AreStatesThePluginWritesToday)
{
    const juce::File folder (TARNIX_FUZZ_SEEDS_DIR);
    const bool write = juce::SystemStats::getEnvironmentVariable ("TARNIX_WRITE_FUZZ_SEEDS", {}).isNotEmpty();

    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.name);
        const auto file = folder.getChildFile (juce::String (seed.name) + ".state");
        const auto state = stateFor (seed);

        if (write)
        {
            folder.createDirectory();
            ASSERT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
            continue;
        }

        juce::MemoryBlock stored;
        ASSERT_TRUE (file.loadFileAsData (stored)) << file.getFullPathName() << " (TARNIX_WRITE_FUZZ_SEEDS=1 writes it)";
        EXPECT_TRUE (stored == state) << "the plug-in now saves this state differently; rewrite with TARNIX_WRITE_FUZZ_SEEDS=1";

        // And each loads as the settings it was written with.
        auto restored = makeProcessor (2);
        restored->setStateInformation (stored.getData(), (int) stored.getSize());
        EXPECT_EQ (getParameter (*restored, KestroParameters::inputID), seed.settings.input);
        EXPECT_EQ (getParameter (*restored, KestroParameters::vinylLFOID), seed.settings.movement);
        EXPECT_EQ (restored->windowWidth.load(), (float) seed.width);
    }
}
