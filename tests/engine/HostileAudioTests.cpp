/*
 * Runs the whole processor on extreme input and at unusual sample rates and checks that what comes
 * out is finite. The first test feeds two equal instances in step, one with bad samples and one
 * with zeros, and wants the same bits from both. The second sends extreme finite levels and then a
 * normal signal through one instance, and the third leaves the noise alone over silent input.
 * Parameters are set before prepare, and process works in place on the buffer that is then
 * checked.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace tarnix::test;

namespace
{
// NaN and both infinities fail, and the first one found ends the search. A buffer without samples
// passes.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (HostileAudio, NonFiniteSamplesCountAsSilenceAndPoisonNothing)
{
    struct Case
    {
        const char* name;
        float bad;
        float inputDb;
    };
    // The last case starts from a finite sample: +20 dB is a factor of 10, and 3e38 times 10 is
    // past the largest float, about 3.4e38. A check of the incoming samples alone would miss it.
    const Case cases[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { "+Inf", std::numeric_limits<float>::infinity(), 0.0f },
        { "-Inf", -std::numeric_limits<float>::infinity(), 0.0f },
        { "3e38 driven to Inf by +20 dB", 3.0e38f, 20.0f },
    };

    for (const auto& c : cases)
    {
        // The second instance gets 0 wherever the first gets the bad sample.
        auto hit = makeProcessor (2);
        auto clean = makeProcessor (2);
        for (auto* p : { hit.get(), clean.get() })
        {
            setParameter (*p, KestroParameters::inputID, c.inputDb);
            setParameter (*p, KestroParameters::vinylLFOID, 5.0f);
            prepare (*p, 44100.0, 512);
        }

        // Blocks 4 to 19 and 21 to 39 hold no bad samples, so they show whether a filter or other
        // running state stayed damaged.
        for (int block = 0; block < 40; ++block)
        {
            auto a = makeTestSignal (2, 512, 44100.0, 0.1f);
            auto b = a;
            if (block == 3 || block == 20)
            {
                for (const auto& [ch, i] : { std::pair { 0, 0 }, std::pair { 1, 17 }, std::pair { 0, 511 } })
                {
                    a.setSample (ch, i, c.bad);
                    b.setSample (ch, i, 0.0f);
                }
            }
            process (*hit, a);
            process (*clean, b);
            // Two equally broken outputs could still match each other, so finiteness is checked on
            // its own first.
            ASSERT_TRUE (allFinite (a)) << c.name << ": block " << block;
            ASSERT_TRUE (bitIdentical (a, b)) << c.name << ": block " << block;
        }
    }
}

TEST (HostileAudio, HugeAndDenormalInputsGiveFiniteOutput)
{
    for (const float level : { 1.0e30f, -1.0e30f, 1.0e-40f, std::numeric_limits<float>::denorm_min() })
    {
        auto processor = makeProcessor (2);
        setParameter (*processor, KestroParameters::inputID, 20.0f);
        setParameter (*processor, KestroParameters::driveID, 0.0f);
        prepare (*processor, 48000.0, 256);

        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            // Each run of three samples is -level, level, level. Its mean is a third of the level,
            // so the input holds a constant offset as well as an alternating part.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, (i % 3 == 0 ? -level : level));
            process (*processor, buffer);
            ASSERT_TRUE (allFinite (buffer)) << level << ": block " << block;
        }

        // And it plays on normally afterwards.
        auto after = makeTestSignal (2, 256, 48000.0);
        process (*processor, after);
        EXPECT_TRUE (allFinite (after)) << level;
        // Silence is finite too, so this floor catches an output that stays mute after the extreme
        // blocks.
        EXPECT_GT (after.getRMSLevel (0, 0, 256), 1.0e-3f) << level;
    }
}

TEST (HostileAudio, EveryRateFrom8kTo384kGivesFiniteNoise)
{
    for (const double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 88200.0, 192000.0, 384000.0 })
    {
        for (const int channels : { 1, 2 })
        {
            auto processor = makeProcessor (channels);
            setParameter (*processor, KestroParameters::sourceModeID, 0.0f); // the noise alone
            setParameter (*processor, KestroParameters::vinylLFOID, 10.0f);
            prepare (*processor, rate, 1024);

            double energy = 0.0;
            // Whole blocks are run until at least one second is covered: 8 blocks at 8000 Hz, 375
            // at 384000 Hz.
            for (int start = 0; start < (int) rate; start += 1024)
            {
                juce::AudioBuffer<float> buffer (channels, 1024);
                buffer.clear();
                process (*processor, buffer);
                ASSERT_TRUE (allFinite (buffer)) << rate << " Hz, " << channels << " ch, at " << start;
                energy += buffer.getRMSLevel (0, 0, 1024);
            }
            EXPECT_GT (energy, 0.0) << rate;
        }
    }
}
