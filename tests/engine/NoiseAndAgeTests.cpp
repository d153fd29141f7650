/*
 * Tests the noise generator and the Age stage directly, then compares their lane code with the
 * portable code, first alone and then inside the processor. Both classes keep state from block to
 * block, so each is prepared once and then called in order. Noise checks rely on exact positions
 * and bits, while Age checks measure levels or rebuild the expected samples with a separate
 * filter. The lane tests run two objects in step on equal input, where a single differing bit is a
 * failure.
 */
#include "ProcessorHarness.h"

#include "AgeStage.h"
#include "NoiseGenerator.h"
#include "StereoLanes.h"

#include <gtest/gtest.h>

using namespace tarnix::dsp;
using namespace tarnix::test;

namespace
{
// The settings the noise generator reads: Hiss Volume, Dust Volume, Movement.
tarnix::Settings noise (float hissVolume, float dustVolume, float movement)
{
    tarnix::Settings settings;
    settings.hissVolume = hissVolume;
    settings.dustVolume = dustVolume;
    settings.movement = movement;
    return settings;
}

// Generates `numBlocks` blocks and returns the generated-sample positions (counted
// over blocks, then channels, then samples) that the envelope dropped. A dropped
// sample is not written, so it keeps the NaN put there before.
std::vector<int64_t> droppedPositions (double sampleRate, int numChannels, int blockSize, int numBlocks)
{
    NoiseGenerator generator;
    generator.prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> noise (numChannels, blockSize);
    std::vector<int64_t> dropped;
    int64_t position = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        // The fill is repeated for each block. Otherwise a dropped sample would keep the number
        // written there by the block before and would not be found.
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (noise.getWritePointer (ch), std::numeric_limits<float>::quiet_NaN(), blockSize);

        // The empty braces pass default settings. The positions checked here are expected to
        // depend on the sample rate alone.
        generator.generate (noise, blockSize, {});

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i, ++position)
                if (std::isnan (noise.getSample (ch, i)))
                    dropped.push_back (position);
    }

    return dropped;
}
} // namespace

TEST (NoiseGenerator, DustEnvelopeDropsOneSamplePerCycleCountedOverChannelsAndBlocks)
{
    struct Case
    {
        double sampleRate;
        int numChannels, blockSize;
        int64_t firstDrop, period;
    };
    // The three 44100 Hz rows share their numbers although channels and block sizes differ,
    // because the envelope advances once per generated sample. With 2 channels of 64, position 881
    // is in block 6, which starts at 768: the remaining 113 puts it at sample 49 of channel 1.
    const Case cases[] = {
        { 44100.0, 1, 512, 881, 3297 },
        { 44100.0, 2, 64, 881, 3297 },
        { 44100.0, 2, 4096, 881, 3297 },
        { 48000.0, 1, 480, 959, 3597 },
        { 48000.0, 2, 1000, 959, 3597 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.numChannels) + " ch, block " + juce::String (c.blockSize));
        // Adding 1 makes up for the integer division, so each channel gets at least 40000 samples:
        // blocks of 512 give 79 blocks, or 40448 samples.
        const auto dropped = droppedPositions (c.sampleRate, c.numChannels, c.blockSize, 40000 / c.blockSize + 1);
        // Without a minimum, an envelope that drops nothing would skip the loop below and pass.
        ASSERT_GE (dropped.size(), 5u);
        // At 44100 Hz the third drop, k = 2, is due at 881 + 2 * 3297 = 7475.
        for (size_t k = 0; k < dropped.size(); ++k)
            ASSERT_EQ (dropped[k], c.firstDrop + (int64_t) k * c.period) << "drop " << k;
    }
}

TEST (NoiseGenerator, SameSetupGivesTheSameNoiseAndTheFirstBlockIsUnmodulated)
{
    NoiseGenerator a, b, unmodulated;
    for (auto* g : { &a, &b, &unmodulated })
        g->prepare (48000.0, 512);

    // The buffers are cleared because dropped samples are left unwritten. At 48000 Hz the first
    // drop, at position 959, already falls in the first block, at sample 447 of channel 1, and
    // would expose whatever the memory held.
    juce::AudioBuffer<float> bufferA (2, 512), bufferB (2, 512), bufferC (2, 512);
    for (auto* buffer : { &bufferA, &bufferB, &bufferC })
        buffer->clear();

    const auto moving = noise (3.0f, -4.0f, 10.0f);
    // Differs from the settings above in Movement alone, so a difference in the output can only
    // come from the modulation.
    const auto still = noise (3.0f, -4.0f, 0.0f);

    for (int block = 0; block < 4; ++block)
    {
        a.generate (bufferA, 512, moving);
        b.generate (bufferB, 512, moving);
        unmodulated.generate (bufferC, 512, still);
        EXPECT_TRUE (bitIdentical (bufferA, bufferB));

        // The first value drawn from a generator seeded 0 is 0: no movement yet.
        EXPECT_EQ (bitIdentical (bufferA, bufferC), block == 0) << block;
    }
}

TEST (NoiseGenerator, MinimumLevelsStillMakeNoise)
{
    NoiseGenerator generator;
    generator.prepare (44100.0, 4096);
    juce::AudioBuffer<float> buffer (1, 4096);
    // A dropped sample keeps what was in the buffer, so it starts from zeros to keep stray values
    // out of the RMS.
    buffer.clear();
    generator.generate (buffer, 4096, noise (-30.0f, -30.0f, 0.0f));
    EXPECT_GT (buffer.getRMSLevel (0, 0, 4096), 0.0f);
}

TEST (AgeStage, FullAgeNeverExceedsTheSaturationCeiling)
{
    AgeStage stage;
    stage.prepare (44100.0, 1000);
    stage.setResonance (AgeStage::resonanceFor (30.0f));

    juce::AudioBuffer<float> buffer (2, 8192);
    // The fixed seed makes each run use the same samples.
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * (i < 4096 ? 1000.0f : 0.01f));

    // The first half is loud, up to 1000, and the second quiet, so the ceiling must also hold
    // while the filter rings out. The call is longer than the 1000 samples prepared for, so the
    // stage has to split it.
    stage.process (buffer, 2, 0, 8192, 30.0f);
    // Make-up gain (-6 dB) times the arctangent's limit times 2 / 3.14.
    const auto ceiling = std::pow (10.0, -6.0 / 20.0) * juce::MathConstants<double>::pi / 3.14;
    // The ceiling is about 0.5014. The small allowance covers float rounding.
    EXPECT_LE (buffer.getMagnitude (0, 8192), ceiling + 1.0e-6);
    // The loud half must come close to the ceiling; otherwise a silent or weak output would pass
    // the upper bound.
    EXPECT_GT (buffer.getMagnitude (0, 4096), 0.45f);
}

TEST (AgeStage, NoAgeLeavesADipAt600Hz)
{
    struct Case
    {
        double frequency;
        double minGain, maxGain;
    };
    // A gain of 0.95 is about 0.45 dB down. The outer two frequencies show that the loss stays
    // near 600 Hz and is not a general drop in level.
    const Case cases[] = { { 600.0, 0.948, 0.952 }, { 20.0, 0.96, 1.0 }, { 15000.0, 0.96, 1.0 } };

    for (const auto& c : cases)
    {
        // A new stage for each frequency keeps the filter state of one sine out of the next.
        AgeStage stage;
        stage.prepare (48000.0, 4096);
        stage.setResonance (AgeStage::resonanceFor (0.0f));

        const int length = 96000;
        juce::AudioBuffer<float> buffer (1, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, (float) std::sin (juce::MathConstants<double>::twoPi * c.frequency * i / 48000.0));

        stage.process (buffer, 1, 0, length, 0.0f);
        // Only the second of the two seconds is measured, after the filter has settled. At 600 Hz
        // a cycle is 80 samples long, so the highest sample is very close to the true peak.
        const auto amplitude = buffer.getMagnitude (0, length / 2, length / 2);
        EXPECT_GE (amplitude, c.minGain) << c.frequency;
        EXPECT_LE (amplitude, c.maxGain) << c.frequency;
    }
}

TEST (AgeStage, HalfAgeIsTheEvenMixOfRestAndSaturatedBand)
{
    AgeStage stage;
    stage.prepare (44100.0, 512);
    stage.setResonance (AgeStage::resonanceFor (15.0f));
    EXPECT_FLOAT_EQ (AgeStage::resonanceFor (15.0f), 0.5f);

    // A separate filter with the stage's cutoff and resonance supplies the band for the expected
    // values. Its settings must follow those of the stage or the comparison fails.
    juce::dsp::StateVariableTPTFilter<float> band;
    band.prepare ({ 44100.0, 2048, 1 });
    band.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    band.setCutoffFrequency (600.0f);
    band.setResonance (0.5f);

    auto buffer = makeTestSignal (1, 2048, 44100.0, 2.0f);
    // The stage works in place, so the input is copied before it is overwritten.
    const auto input = slice (buffer, 0, 2048);
    stage.process (buffer, 1, 0, 2048, 15.0f);

    // At age 15 the make-up gain is -3 dB, a factor of about 0.708, and the drive is +15 dB, about
    // 5.62.
    const double makeUp = std::pow (10.0, -3.0 / 20.0);
    const double drive = std::pow (10.0, 15.0 / 20.0);
    for (int i = 0; i < 2048; ++i)
    {
        const auto x = input.getSample (0, i);
        // The filter has memory, so it must see each sample exactly once and in order.
        const auto b = band.processSample (0, x);
        // The divisor has to stay 3.14. With the exact pi the saturated part would move by about
        // 0.05 %, which on loud samples exceeds the tolerance. For x = 1 and b = 0.5 the result is
        // about 0.527.
        const double expected = 0.5 * (x - b) + 0.5 * makeUp * std::atan (b * drive) * 2.0 / 3.14;
        ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-5) << i;
    }
}

// x86-64 and arm64 builds must run the lanes, or the comparisons below would
// hold the portable path to itself.
#if ! TARNIX_STEREO_LANES && (defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__) || defined(_M_ARM64))
 #error "the stereo lanes are missing on a target that has four-lane registers"
#endif

TEST (StereoLanes, GiveTheSamplesOfThePortablePath)
{
    // Builds without SSE2 or NEON run each channel on its own; both must agree to the bit.
    NoiseGenerator lanes, portable;
    AgeStage ageLanes, agePortable;
    portable.usePortablePath (true);
    agePortable.usePortablePath (true);

    for (auto* g : { &lanes, &portable })
        g->prepare (44100.0, 700);
    for (auto* a : { &ageLanes, &agePortable })
    {
        a->prepare (44100.0, 300); // smaller than the longest blocks: several chunks each
        a->setResonance (AgeStage::resonanceFor (21.0f));
    }

    juce::AudioBuffer<float> noiseA (2, 700), noiseB (2, 700);
    noiseA.clear();
    noiseB.clear();

    // Lengths of 1 and 2 put the lanes' prologue and epilogue next to each
    // other; 300 and 301 end a chunk of the Age stage exactly and just after.
    const int lengths[] = { 700, 1, 2, 37, 300, 301, 513 };

    // 42 blocks are six rounds through the seven lengths. Movement is off for the first three
    // rounds and on for the last three, so each length is tried both ways.
    for (int block = 0; block < 42; ++block)
    {
        const auto length = lengths[(size_t) block % std::size (lengths)];
        const auto settings = noise (-4.0f, 12.0f, block < 21 ? 0.0f : 7.5f);
        lanes.generate (noiseA, length, settings);
        portable.generate (noiseB, length, settings);
        ASSERT_TRUE (bitIdentical (noiseA, noiseB)) << "noise, block " << block;

        auto a = makeTestSignal (2, 700, 44100.0, 3.0f);
        auto b = makeTestSignal (2, 700, 44100.0, 3.0f);
        // Only the first length samples are processed but all 700 are compared, so a lane that
        // writes past the end is caught too.
        ageLanes.process (a, 2, 0, length, 21.0f);
        agePortable.process (b, 2, 0, length, 21.0f);
        ASSERT_TRUE (bitIdentical (a, b)) << "age, block " << block;
    }
}

TEST (StereoLanes, ProcessorGivesTheSamplesOfItsPortablePath)
{
    const tarnix::Settings settings { 3.0f, -1.5f, 17.0f, 2.0f, 9.0f, 4.0f, true, false, true };
    auto lanes = makeProcessor (2);
    auto portable = makeProcessor (2);
    portable->usePortablePath (true);

    for (auto* p : { lanes.get(), portable.get() })
    {
        applySettings (*p, settings);
        prepare (*p, 48000.0, 512);
    }

    // The blocks below take 1899 samples in total, well within this signal. They follow on from
    // each other, so the filters see a continuous input.
    auto signal = makeTestSignal (2, 48000, 48000.0, 0.8f);
    int start = 0;

    // The lengths mix full blocks of the prepared 512 with very short and odd ones, so state must
    // carry over correctly from any of these block ends to the next.
    for (const int length : { 512, 1, 100, 512, 7, 256, 511 })
    {
        auto a = slice (signal, start, length);
        auto b = slice (signal, start, length);
        process (*lanes, a);
        process (*portable, b);
        ASSERT_TRUE (bitIdentical (a, b)) << "block of " << length << " at " << start;
        start += length;
    }
}
