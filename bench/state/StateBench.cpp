// How long a saved state of up to 16 MB (tarnix-render's largest) takes to be
// accepted or refused: by the reader alone, and loaded into a processor as a
// host loads it. The goal: well under 100 ms for any of them.

#include "BenchmarkMain.h"
#include "CraftedStates.h"
#include "PluginProcessor.h"
#include "SavedStateReader.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
using tarnix::test::serialise;

constexpr size_t sixteenMB = 16 * 1024 * 1024;

juce::ValueTree parse (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

constexpr int largestValue = (int) tarnix::state::maxTreeBytes - 1024;

// A real state with one extra property holding about as much as it may.
juce::MemoryBlock withLargeValue (const juce::var& value)
{
    auto tree = parse (tarnix::test::makeRealState());
    tree.setProperty ("large", value, nullptr);
    return serialise (tree);
}

// As many elements as allowed, each tree with a distinct name as long as
// allowed and a string value, adding up to the largest tree.
juce::MemoryBlock manyLargeElements()
{
    auto tree = parse (tarnix::test::makeRealState());
    const auto budget = tarnix::state::maxElements - 40;
    const auto valueBytes = largestValue / (budget / 2) - tarnix::state::maxNameBytes - 16;

    for (int i = 0; i < budget / 2; ++i)
    {
        const auto type = juce::String (i).paddedLeft ('t', tarnix::state::maxNameBytes);
        tree.appendChild (juce::ValueTree (type).setProperty ("v", juce::String::repeatedString ("x", valueBytes), nullptr), nullptr);
    }

    return serialise (tree);
}

juce::MemoryBlock paddedTo16MB (juce::MemoryBlock block)
{
    block.setSize (sixteenMB, true);
    return block;
}

juce::MemoryBlock garbage()
{
    juce::MemoryBlock block (sixteenMB);
    juce::Random (3).fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

juce::MemoryBlock withoutLastByte (juce::MemoryBlock block)
{
    block.setSize (block.getSize() - 1);
    return block;
}

void reader (benchmark::State& state, const juce::MemoryBlock& blob)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (tarnix::state::readSavedState (blob.getData(), blob.getSize()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) blob.getSize());
}

void processorLoad (benchmark::State& state, const juce::MemoryBlock& blob)
{
    KestrotarnixAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) blob.getSize());
}

void registerAll()
{
    static std::vector<std::pair<std::string, juce::MemoryBlock>> blobs;
    blobs.emplace_back ("real state (accepted)", tarnix::test::makeRealState());
    blobs.emplace_back ("1 MB binary value (accepted)", paddedTo16MB (withLargeValue (juce::MemoryBlock ((size_t) largestValue))));
    blobs.emplace_back ("1 MB string value (accepted)", paddedTo16MB (withLargeValue (juce::String::repeatedString ("x", largestValue))));
    blobs.emplace_back ("1 MB in 4096 elements (accepted)", paddedTo16MB (manyLargeElements()));
    blobs.emplace_back ("the same less its last byte", withoutLastByte (manyLargeElements()));
    blobs.emplace_back ("16 MB binary value", withLargeValue (juce::MemoryBlock (sixteenMB - 1024)));
    blobs.emplace_back ("16 MB random bytes", garbage());

    for (auto& crafted : tarnix::test::makeCraftedStates())
        blobs.emplace_back (std::string (crafted.fileName) + " padded to 16 MB", paddedTo16MB (crafted.bytes));

    for (const auto& [name, blob] : blobs)
    {
        const auto* b = &blob;
        benchmark::RegisterBenchmark (("reader/" + name).c_str(), [b] (benchmark::State& s) { reader (s, *b); })->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("load/" + name).c_str(), [b] (benchmark::State& s) { processorLoad (s, *b); })->Unit (benchmark::kMillisecond);
    }
}
} // namespace

int main (int argc, char** argv)
{
    return tarnix::bench::runBenchmarks (argc, argv, registerAll);
}
