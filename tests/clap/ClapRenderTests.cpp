#include "ClapTestHost.h"
#include "CraftedStates.h"
#include "GoldenCases.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tarnix::test;
using namespace tarnix::test::clap;

// The CLAP plug-in against the processor every other format wraps: the same
// samples to the last bit, with parameter changes at block boundaries (as the
// VST3 plays them) and inside blocks (where only CLAP can put them).
namespace
{
clap_id clapIdOf (KestroParameters::Param param) { return KestroParameters::rowOf (param).clapId; }

// Every parameter of `settings` as events at `time`.
EventList eventsFor (const tarnix::Settings& settings, uint32_t time = 0)
{
    EventList events;
    for (const auto& row : KestroParameters::parameterTable)
        events.add ({ time, row.clapId, settings.get (row.param) });
    return events;
}

// A change of one parameter at an absolute sample.
struct Change
{
    int at;
    KestroParameters::Param param;
    float value;
};

// The processor, prepared for blocks of 512, sent the signal in blocks of 512
// that are cut where a change falls inside one: what a VST3 host sending
// those blocks plays.
juce::AudioBuffer<float> renderProcessor (int numChannels, double sampleRate, int length, const tarnix::Settings& initial, std::vector<Change> changes)
{
    auto signal = makeTestSignal (numChannels, length, sampleRate, 0.5f);
    auto processor = makeProcessor (numChannels);
    applySettings (*processor, initial);
    prepare (*processor, sampleRate, goldenBlockSize);

    std::stable_sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.at < b.at; });
    size_t next = 0;

    for (int start = 0; start < length; start += goldenBlockSize)
    {
        const auto end = std::min (start + goldenBlockSize, length);
        auto position = start;

        while (position < end)
        {
            while (next < changes.size() && changes[next].at <= position)
            {
                setParameter (*processor, KestroParameters::rowOf (changes[next].param).id, changes[next].value);
                ++next;
            }

            const auto pieceEnd = next < changes.size() ? std::min (end, std::max (position + 1, changes[next].at)) : end;
            juce::AudioBuffer<float> piece (signal.getArrayOfWritePointers(), numChannels, position, pieceEnd - position);
            process (*processor, piece);
            position = pieceEnd;
        }
    }

    return signal;
}

// The CLAP plug-in, activated for blocks of 512 with `initial` set by a flush
// before activation, sent the signal in blocks of 512 with the events that
// `eventsFor (blockStart, length)` gives.
template <typename EventsFor>
juce::AudioBuffer<float> renderClap (int numChannels, double sampleRate, int length, const tarnix::Settings& initial, EventsFor&& eventsForBlock)
{
    auto signal = makeTestSignal (numChannels, length, sampleRate, 0.5f);
    HostedPlugin p;
    p.flush (eventsFor (initial)); // all nine, changed or not
    EXPECT_TRUE (p.activate (sampleRate, goldenBlockSize));
    renderInBlocks (p, signal, goldenBlockSize, eventsForBlock);
    return signal;
}

// Events for the block that holds the changes' samples.
EventList eventsInBlock (const std::vector<Change>& changes, int start, int length)
{
    EventList events;
    for (const auto& c : changes)
        if (c.at >= start && c.at < start + length)
            events.add ({ (uint32_t) (c.at - start), clapIdOf (c.param), c.value });
    return events;
}

std::vector<Change> changesTo (const tarnix::Settings& settings, int at)
{
    std::vector<Change> changes;
    for (const auto& row : KestroParameters::parameterTable)
        changes.push_back ({ at, row.param, settings.get (row.param) });
    return changes;
}
} // namespace

TEST (ClapRender, GoldenSettingsEqualTheProcessorBitForBit)
{
    for (const auto& c : goldenCases)
    {
        if (c.numChannels != 2)
            continue; // the ports are stereo; mono needs a restart (see below)

        SCOPED_TRACE (c.name);
        const auto length = goldenLength (c);
        const auto initial = c.customSettings ? goldenCustom : tarnix::Settings {};
        const auto changes = c.customSettings ? changesTo (goldenCustomLater, goldenChangeAt (c)) : std::vector<Change> {};

        const auto expected = renderProcessor (c.numChannels, c.sampleRate, length, initial, changes);
        const auto clap = renderClap (c.numChannels, c.sampleRate, length, initial,
                                      [&] (int start, int n) { return eventsInBlock (changes, start, n); });
        EXPECT_TRUE (bitIdentical (clap, expected));
    }
}

// The stored renders, made on Linux, as a host plays them through the CLAP
// plug-in here, from its events and from the state the Linux build saved:
// within the 1e-6 the golden renders keep on every platform (another C
// runtime, Windows', rounds sin, atan and tan differently in the last place).
TEST (ClapRender, StoredRendersHoldWithinTheirToleranceOnThisPlatform)
{
    constexpr float tolerance = 1.0e-6f;
    const GoldenCase savedState { "saved-state-48k-stereo", 48000.0, 2, false };
    std::vector<const GoldenCase*> cases { &savedState };
    for (const auto& c : goldenCases)
        if (c.numChannels == 2) // the ports are stereo
            cases.push_back (&c);

    for (const auto* golden : cases)
    {
        const auto& c = *golden;
        SCOPED_TRACE (c.name);
        const auto stored = readGolden (c);
        const auto length = goldenLength (c);
        ASSERT_EQ (stored.size(), (size_t) (c.numChannels * length));

        juce::AudioBuffer<float> clap;
        if (golden == &savedState)
        {
            juce::MemoryBlock state;
            ASSERT_TRUE (juce::File (TARNIX_FUZZ_SEEDS_DIR).getChildFile ("settings.state").loadFileAsData (state));
            clap = makeTestSignal (c.numChannels, length, c.sampleRate, 0.5f);
            HostedPlugin p;
            ASSERT_TRUE (p.load (state.getData(), state.getSize()));
            ASSERT_TRUE (p.activate (c.sampleRate, goldenBlockSize));
            renderInBlocks (p, clap, goldenBlockSize);
        }
        else
        {
            const auto initial = c.customSettings ? goldenCustom : tarnix::Settings {};
            const auto changes = c.customSettings ? changesTo (goldenCustomLater, goldenChangeAt (c)) : std::vector<Change> {};
            clap = renderClap (c.numChannels, c.sampleRate, length, initial,
                               [&] (int start, int n) { return eventsInBlock (changes, start, n); });
        }

        int apart = 0;
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                if (! (std::abs (clap.getSample (ch, i) - stored[(size_t) (ch * length + i)]) <= tolerance) && ++apart <= 3)
                    ADD_FAILURE() << "channel " << ch << " sample " << i << ": " << clap.getSample (ch, i) << " vs "
                                  << stored[(size_t) (ch * length + i)];
        EXPECT_EQ (apart, 0);
    }
}

// An event at sample k of a block plays as the block cut at k with the change
// between the pieces; several at one sample act together; an event earlier
// than the one before it acts where that one did; one past the block acts at
// its end, that is from the next block on.
TEST (ClapRender, AnEventAtSampleKEqualsSplittingTheBlockAtK)
{
    using P = KestroParameters::Param;
    struct Case
    {
        const char* name;
        std::vector<ParamEvent> sent; // in the block starting at 1024
        std::vector<Change> heard;
    };
    const Case cases[] = {
        { "at 1", { { 1, 0x7101, 6.0 } }, { { 1025, P::input, 6.0f } } },
        { "at 200", { { 200, 0x7103, 5.5 } }, { { 1224, P::age, 5.5f } } },
        { "at 511", { { 511, 0x7107, 0.0 } }, { { 1535, P::track, 0.0f } } },
        { "two at 300",
          { { 300, 0x7102, -9.0 }, { 300, 0x7108, 1.0 } },
          { { 1324, P::output, -9.0f }, { 1324, P::mono, 1.0f } } },
        { "three in one block",
          { { 10, 0x7101, -4.0 }, { 250, 0x7104, 12.0 }, { 400, 0x7101, 8.0 } },
          { { 1034, P::input, -4.0f }, { 1274, P::hissVolume, 12.0f }, { 1424, P::input, 8.0f } } },
        { "out of order", { { 300, 0x7101, 6.0 }, { 100, 0x7102, -6.0 } }, { { 1324, P::input, 6.0f }, { 1324, P::output, -6.0f } } },
        { "past the block", { { 900, 0x7101, 6.0 } }, { { 1536, P::input, 6.0f } } },
        { "between grid steps", { { 64, 0x7101, 1.234567 } }, { { 1088, P::input, 1.23f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int length = 4096;
        const auto expected = renderProcessor (2, 44100.0, length, {}, c.heard);
        const auto clap = renderClap (2, 44100.0, length, {},
                                      [&] (int start, int) {
                                          EventList events;
                                          if (start == 1024)
                                              for (const auto& e : c.sent)
                                                  events.add (e);
                                          return events;
                                      });
        EXPECT_TRUE (bitIdentical (clap, expected));
    }
}

TEST (ClapRender, SeparateInputAndOutputBuffersEqualInPlace)
{
    auto inPlace = makeTestSignal (2, 2048, 48000.0, 0.5f);
    auto separate = inPlace;
    HostedPlugin a, b;
    ASSERT_TRUE (a.activate (48000.0));
    ASSERT_TRUE (b.activate (48000.0));
    for (int start = 0; start < 2048; start += 512)
    {
        juce::AudioBuffer<float> blockA (inPlace.getArrayOfWritePointers(), 2, start, 512);
        juce::AudioBuffer<float> blockB (separate.getArrayOfWritePointers(), 2, start, 512);
        EXPECT_EQ (a.process (blockA), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (b.process (blockB, {}, false), CLAP_PROCESS_CONTINUE);
    }
    EXPECT_TRUE (bitIdentical (inPlace, separate));
}

//==============================================================================
TEST (ClapState, SavesTheProcessorsBytesAndRoundTrips)
{
    const tarnix::Settings custom { 3.5f, -7.25f, 12.0f, -20.0f, 14.5f, 6.0f, false, true, false };

    HostedPlugin p;
    p.flush (eventsFor (custom));
    const auto saved = p.save();
    ASSERT_GT (saved.getSize(), 0u);

    // Byte for byte what the processor (and so the VST3 and LV2) saves.
    auto processor = makeProcessor (2);
    applySettings (*processor, custom);
    juce::MemoryBlock processorState;
    processor->getStateInformation (processorState);
    EXPECT_EQ (saved, processorState);

    // Loaded into a new instance in small pieces, it gives the same values and bytes back.
    HostedPlugin q;
    ASSERT_TRUE (q.load (saved.getData(), saved.getSize(), 7));
    for (const auto& row : KestroParameters::parameterTable)
        EXPECT_EQ (q.value (row.clapId), custom.get (row.param)) << row.name;
    EXPECT_EQ (q.save(), saved);
    EXPECT_GE (q.rescans, 1);

    // Events that arrived while processing are in the next save.
    ASSERT_TRUE (q.activate (44100.0));
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    q.process (block, { { 10, 0x7106, 2.5 } });
    EXPECT_EQ (q.value (0x7106), 2.5);
    HostedPlugin r;
    const auto later = q.save();
    ASSERT_TRUE (r.load (later.getData(), later.getSize()));
    EXPECT_EQ (r.value (0x7106), 2.5);
}

TEST (ClapState, AProcessorStateRendersAsInTheProcessor)
{
    const auto state = makeRealState();
    constexpr int length = 8192;

    auto expected = makeTestSignal (2, length, 44100.0, 0.5f);
    auto processor = makeProcessor (2);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    prepare (*processor, 44100.0, goldenBlockSize);
    for (int start = 0; start < length; start += goldenBlockSize)
    {
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, goldenBlockSize);
        process (*processor, block);
    }

    auto clap = makeTestSignal (2, length, 44100.0, 0.5f);
    HostedPlugin p;
    ASSERT_TRUE (p.load (state.getData(), state.getSize()));
    ASSERT_TRUE (p.activate (44100.0));
    renderInBlocks (p, clap, goldenBlockSize);
    EXPECT_TRUE (bitIdentical (clap, expected));

    // Loaded while active, a state takes effect at the next block.
    HostedPlugin q;
    ASSERT_TRUE (q.activate (44100.0));
    ASSERT_TRUE (q.load (state.getData(), state.getSize()));
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    q.process (block);
    EXPECT_EQ (q.value (0x7101), 3.5);
}

TEST (ClapState, CraftedStatesAreRefusedAndChangeNothing)
{
    HostedPlugin p;
    p.flush ({ { 0, 0x7101, -3.0 }, { 0, 0x7109, 0.0 } });
    const auto before = p.save();

    for (const auto& crafted : makeCraftedStates())
    {
        SCOPED_TRACE (crafted.fileName);
        EXPECT_FALSE (p.load (crafted.bytes.getData(), crafted.bytes.getSize()));
        EXPECT_EQ (p.save(), before);
    }

    // The files kept for the fuzzer, too, and an empty stream.
    for (const auto& file : juce::File (TARNIX_CRAFTED_DIR).findChildFiles (juce::File::findFiles, false, "*.state"))
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_FALSE (p.load (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (p.save(), before);
    }

    EXPECT_FALSE (p.load (nullptr, 0));
    EXPECT_EQ (p.save(), before);

    // A stream that fails halfway loads nothing.
    clap_istream_t failing {};
    failing.read = [] (const clap_istream_t*, void*, uint64_t) -> int64_t { return -1; };
    EXPECT_FALSE (p.state->load (p.plugin, &failing));
    EXPECT_EQ (p.save(), before);
}
