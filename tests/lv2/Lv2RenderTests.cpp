#include "Lv2RenderSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarnix::test;
using namespace tarnix::test::lv2;
using P = KestroParameters::Param;

// The LV2 plug-in against the processor every other format wraps: the same
// samples to the last bit. A host moves control ports only between run calls,
// so a change is heard from the start of the next one.
TEST (Lv2Render, GoldenSettingsEqualTheProcessorBitForBit)
{
    for (const auto& c : goldenCases)
    {
        if (c.numChannels != 2)
            continue; // the ports are a stereo pair

        // The golden blocks, and blocks as small as a host may send.
        for (const int blockSize : { goldenBlockSize, 64, 1 })
        {
            SCOPED_TRACE (juce::String (c.name) + ", blocks of " + juce::String (blockSize));
            const auto length = blockSize == 1 ? goldenLength (c) / 8 : goldenLength (c);
            auto changes = changesTo (c.customSettings ? goldenCustom : tarnix::Settings {}, 0);
            if (c.customSettings)
                for (const auto& later : changesTo (goldenCustomLater, goldenChangeAt (c)))
                    changes.push_back (later);

            EXPECT_TRUE (bitIdentical (renderLv2 (c.sampleRate, length, blockSize, changes),
                                       renderProcessor (c.sampleRate, length, blockSize, changes)));
        }
    }
}

TEST (Lv2Render, APortMovedBetweenRunsIsHeardFromTheNextRun)
{
    struct Case
    {
        const char* name;
        std::vector<Change> changes; // at block starts
    };
    const Case cases[] = {
        { "input", { { 1024, P::input, 6.0f } } },
        { "age", { { 1536, P::age, 5.5f } } },
        { "two at once", { { 512, P::output, -9.0f }, { 512, P::mono, 1.0f } } },
        { "one after another", { { 512, P::input, -4.0f }, { 1024, P::hissVolume, 12.0f }, { 2048, P::input, 8.0f } } },
        { "switches", { { 512, P::track, 0.0f }, { 1536, P::clip, 0.0f }, { 2560, P::track, 1.0f } } },
        { "between grid steps", { { 1024, P::input, 1.234567f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int length = 4096;
        EXPECT_TRUE (bitIdentical (renderLv2 (44100.0, length, goldenBlockSize, c.changes),
                                   renderProcessor (44100.0, length, goldenBlockSize, c.changes)));
    }
}

// A host (or a broken session) may write anything into a control port: a value
// that is no number leaves the parameter where it was, one out of range is
// clamped, and a switch reads as LV2's toggled rule says (above 0 is on).
TEST (Lv2Render, NonFiniteAndOutOfRangePortValuesAreIgnoredOrClamped)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<Change> written, heard;
    };
    const Case cases[] = {
        { "NaN", { { 1024, P::input, nan }, { 1024, P::age, nan } }, {} },
        { "NaN from the first run", { { 0, P::output, nan }, { 0, P::clip, nan } }, {} },
        { "infinite", { { 1024, P::input, inf }, { 1024, P::hissVolume, -inf }, { 1024, P::track, inf } }, {} },
        { "NaN after a value", { { 512, P::input, 5.0f }, { 1024, P::input, nan } }, { { 512, P::input, 5.0f } } },
        { "out of range",
          { { 1024, P::input, 100.0f }, { 1024, P::hissVolume, -1.0e30f }, { 1024, P::movement, 10.5f } },
          { { 1024, P::input, 20.0f }, { 1024, P::hissVolume, -30.0f }, { 1024, P::movement, 10.0f } } },
        { "out of range from the first run", { { 0, P::age, -3.0f } }, { { 0, P::age, 0.0f } } },
        { "switches beyond 0 and 1",
          { { 1024, P::mono, 7.0f }, { 1024, P::clip, -3.0f }, { 1024, P::track, 0.25f } },
          { { 1024, P::mono, 1.0f }, { 1024, P::clip, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int length = 4096;
        const auto lv2 = renderLv2 (44100.0, length, goldenBlockSize, c.written);
        EXPECT_TRUE (bitIdentical (lv2, renderProcessor (44100.0, length, goldenBlockSize, c.heard)));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (lv2.getSample (ch, i)));
    }
}

TEST (Lv2Render, SeparateInputAndOutputBuffersEqualInPlace)
{
    auto inPlace = makeTestSignal (2, 2048, 48000.0, 0.5f);
    auto separate = inPlace;
    Lv2Plugin a (48000.0), b (48000.0);
    a.activate();
    b.activate();
    for (int start = 0; start < 2048; start += 512)
    {
        juce::AudioBuffer<float> blockA (inPlace.getArrayOfWritePointers(), 2, start, 512);
        juce::AudioBuffer<float> blockB (separate.getArrayOfWritePointers(), 2, start, 512);
        a.run (blockA, true);
        b.run (blockB, false);
    }
    EXPECT_TRUE (bitIdentical (inPlace, separate));
}

// A mono track in an LV2 host: the ports are stereo, and the host feeds its
// one channel to both inputs (here in place on the left, as hosts that
// process in place do). The two outputs carry what the stereo processor makes
// of that channel on both sides.
TEST (Lv2Render, AMonoTrackFedToBothInputsPlaysAsStereoWithItOnBothSides)
{
    constexpr int length = 2048, blockSize = 512;
    const auto mono = makeTestSignal (1, length, 48000.0, 0.5f);

    juce::AudioBuffer<float> expected (2, length);
    expected.copyFrom (0, 0, mono, 0, 0, length);
    expected.copyFrom (1, 0, mono, 0, 0, length);
    auto processor = makeProcessor (2);
    prepare (*processor, 48000.0, blockSize);

    auto left = mono;
    juce::AudioBuffer<float> right (1, length);
    Lv2Plugin p (48000.0, blockSize);
    p.activate();

    for (int start = 0; start < length; start += blockSize)
    {
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, blockSize);
        process (*processor, block);

        auto* channel = left.getWritePointer (0, start);
        lilv_instance_connect_port (p.instance, inputLeft, channel);
        lilv_instance_connect_port (p.instance, inputRight, channel);
        lilv_instance_connect_port (p.instance, outputLeft, channel);
        lilv_instance_connect_port (p.instance, outputRight, right.getWritePointer (0, start));
        p.offerNotifyRoom();
        lilv_instance_run (p.instance, (uint32_t) blockSize);
    }

    juce::AudioBuffer<float> played (2, length);
    played.copyFrom (0, 0, left, 0, 0, length);
    played.copyFrom (1, 0, right, 0, 0, length);
    EXPECT_TRUE (bitIdentical (played, expected));
}
