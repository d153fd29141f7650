#pragma once

#include "GoldenCases.h"
#include "Lv2TestHost.h"
#include "ProcessorHarness.h"

#include <vector>

// Renders of the test signal through the LV2 plug-in and through the
// processor, with the same parameter changes at block starts.
namespace tarnix::test::lv2
{
struct Change
{
    int at; // a block start
    KestroParameters::Param param;
    float value;
};

inline std::vector<Change> changesTo (const tarnix::Settings& settings, int at)
{
    std::vector<Change> changes;
    for (const auto& row : KestroParameters::parameterTable)
        changes.push_back ({ at, row.param, settings.get (row.param) });
    return changes;
}

// The processor as a VST3 host drives it: `state`, if any, restored before it
// is prepared, the changes at sample 0 set before it is prepared too (the
// values a host restores with a project), each later one set before the block
// that starts at its sample.
//
// A processor takes what it is given before it is prepared at once; given
// later, the gains ramp over 20 ms, and a fresh one (nothing set before it was
// prepared) fades in. The LV2 plug-in's ports at its first run are the values
// its host set before activating it, so those that differ from the defaults
// count as set before preparing.
inline juce::AudioBuffer<float> renderProcessor (double sampleRate, int length, int blockSize, const std::vector<Change>& changes,
                                                 const juce::MemoryBlock& state = {})
{
    auto signal = makeTestSignal (2, length, sampleRate, 0.5f);
    auto processor = makeProcessor (2);
    if (state.getSize() > 0)
        processor->setStateInformation (state.getData(), (int) state.getSize());

    // Values equal to the ones it has leave it fresh, as for the LV2.
    for (const auto& c : changes)
        if (c.at == 0 && getParameter (*processor, KestroParameters::rowOf (c.param).id) != c.value)
            setParameter (*processor, KestroParameters::rowOf (c.param).id, c.value);

    prepare (*processor, sampleRate, blockSize);
    for (int start = 0; start < length; start += blockSize)
    {
        for (const auto& c : changes)
            if (c.at == start && start > 0)
                setParameter (*processor, KestroParameters::rowOf (c.param).id, c.value);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, std::min (blockSize, length - start));
        process (*processor, block);
    }
    return signal;
}

// The LV2 plug-in announced blocks of `blockSize`, its ports at their
// defaults, each change written into its port before the run that starts at
// its sample (at 0: before the first run).
inline juce::AudioBuffer<float> renderLv2 (double sampleRate, int length, int blockSize, const std::vector<Change>& changes)
{
    auto signal = makeTestSignal (2, length, sampleRate, 0.5f);
    Lv2Plugin p (sampleRate, (uint32_t) blockSize);
    p.activate();
    renderInBlocks (p, signal, blockSize, [&] (int start) {
        for (const auto& c : changes)
            if (c.at == start)
                p.control (c.param) = c.value;
    });
    return signal;
}
} // namespace tarnix::test::lv2
