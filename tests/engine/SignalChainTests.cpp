/*
 * Holds the processor's sound to a plain JUCE chain and to figures worked out by hand. The main
 * helper sends the same input and settings through both chains block by block and wants identical
 * bits; the other tests compare two processor instances, or one against a known gain, peak or
 * meter value. Order matters: parameters set before prepare count as restored settings and start
 * without a fade-in, while those set afterwards reach a chain that is already prepared. Processing
 * overwrites its buffer, so a test that needs the input twice copies or generates it again first.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace tarnix::test;
using tarnix::dsp::MeterLevel;

namespace
{
// One parameter change in a run: the settings take effect just before the block numbered atBlock,
// counting from zero, and replace the complete set rather than one value.
struct BlockChange
{
    int atBlock;
    tarnix::Settings settings;
};

// One run of the comparison. hostBlocks must not be empty, since its size is used as a divisor,
// and it may hold lengths above preparedBlock. initial is applied only when changeBeforePrepare is
// true; otherwise both chains start from their own defaults.
struct ChainCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    int preparedBlock;
    std::vector<int> hostBlocks; // cycled
    bool changeBeforePrepare;
    tarnix::Settings initial;
    std::vector<BlockChange> changes;
};

tarnix::Settings with (tarnix::Settings s, std::function<void (tarnix::Settings&)> edit)
{
    edit (s);
    return s;
}

// Runs the product and the plain JUCE chain side by side on the same input and
// the same parameter changes; every output sample must be the same bits.
void expectMatchesReference (const ChainCase& c)
{
    auto processor = makeProcessor (c.numChannels);
    ReferenceChain reference;

    if (c.changeBeforePrepare)
    {
        applySettings (*processor, c.initial);
        reference.setSettings (c.initial);
    }

    prepare (*processor, c.sampleRate, c.preparedBlock);
    reference.prepare (c.sampleRate, c.preparedBlock, c.numChannels);

    // Three quarters of a second: at 44100 Hz that is 33075 samples, so blocks of 512 give 64 full
    // ones and a last one of 307.
    const auto total = (int) (c.sampleRate * 0.75);
    const auto input = makeTestSignal (c.numChannels, total, c.sampleRate, 0.8f);

    int position = 0;
    for (int block = 0; position < total; ++block)
    {
        // Changes go to both chains ahead of the same block. Two entries with the same atBlock are
        // applied in list order, so the later one wins.
        for (const auto& change : c.changes)
        {
            if (change.atBlock == block)
            {
                applySettings (*processor, change.settings);
                reference.setSettings (change.settings);
            }
        }

        // Lengths repeat in a cycle: with { 100, 512, 7, 333 } block 4 is 100 samples again. The
        // min cuts the last block to what remains, so no slice reaches past the input.
        const auto length = std::min (c.hostBlocks[(size_t) block % c.hostBlocks.size()], total - position);
        auto product = slice (input, position, length);
        auto expected = slice (input, position, length);
        process (*processor, product);
        reference.process (expected);

        // A failed ASSERT leaves this helper only, so the remaining cases still run. Within a
        // case, blocks after the first difference would say little, as both chains carry state
        // forward.
        ASSERT_TRUE (bitIdentical (product, expected)) << c.name << ": block " << block;
        position += length;
    }
}
} // namespace

TEST (SignalChain, MatchesThePlainJuceChainBitForBit)
{
    const tarnix::Settings defaults;
    const auto busy = with (defaults, [] (auto& s) { s = { 6.0f, -3.0f, 12.5f, -6.0f, 9.0f, 4.2f, true, false, true }; });

    // clang-format off
    const ChainCase cases[] = {
        { "fresh defaults 44.1k stereo", 44100.0, 2, 512, { 512 }, false, defaults, {} },
        { "fresh defaults 48k mono", 48000.0, 1, 512, { 512 }, false, defaults, {} },
        { "restored settings, movement", 48000.0, 2, 480, { 480 }, true, busy, {} },
        { "short and uneven host blocks", 44100.0, 2, 512, { 100, 512, 7, 333 }, true, busy, {} },
        { "96k, small blocks, automation", 96000.0, 2, 64, { 64 },
          false, defaults,
          { { 5, with (defaults, [] (auto& s) { s.input = 20.0f; s.movement = 10.0f; }) },
            { 40, with (defaults, [] (auto& s) { s.input = -20.0f; s.age = 0.0f; s.output = 12.0f; s.track = false; }) },
            { 90, with (defaults, [] (auto& s) { s.age = 17.3f; s.mono = true; s.clip = false; s.hissVolume = -30.0f; }) } } },
        { "mono layout with Mono on", 44100.0, 1, 256, { 256 }, true, with (defaults, [] (auto& s) { s.mono = true; s.age = 0.0f; }), {} },
        { "stereo with Mono on", 48000.0, 2, 512, { 512, 200 }, true, with (busy, [] (auto& s) { s.mono = true; }), {} },
        { "host blocks longer than announced", 44100.0, 2, 256, { 1024, 256, 700, 3 }, true, busy, {} },
        { "announced far above the blocks sent", 48000.0, 1, 8192, { 256 }, false, defaults, {} },
        { "8 kHz: cutoffs held below Nyquist", 8000.0, 2, 128, { 128 }, true, busy, {} },
    };
    // clang-format on

    for (const auto& c : cases)
        expectMatchesReference (c);
}

TEST (SignalChain, TrackOffPlaysOnlyTheNoise)
{
    auto withSignal = makeProcessor (2);
    auto withSilence = makeProcessor (2);
    for (auto* p : { withSignal.get(), withSilence.get() })
    {
        setParameter (*p, KestroParameters::sourceModeID, 0.0f);
        prepare (*p, 44100.0, 512);
    }

    for (int block = 0; block < 20; ++block)
    {
        auto a = makeTestSignal (2, 512, 44100.0, 1.0f);
        juce::AudioBuffer<float> b (2, 512);
        b.clear();
        process (*withSignal, a);
        process (*withSilence, b);
        // Equal bits show two things at once: nothing of the full-level input leaks through, and
        // two instances produce the same noise.
        ASSERT_TRUE (bitIdentical (a, b)) << block;
        // Identical silence would pass the check above, so from the fourth block on there must
        // also be a measurable level.
        if (block > 2)
        {
            EXPECT_GT (a.getRMSLevel (0, 0, 512), 1.0e-4f);
        }
    }
}

TEST (SignalChain, MonoGivesBothChannelsTheirAverage)
{
    // Restored settings (no fade-in), 0 dB out and no clipper: the stages after
    // Mono leave its samples as they are.
    auto stereo = makeProcessor (2);
    auto mono = makeProcessor (2);
    for (auto* p : { stereo.get(), mono.get() })
    {
        setParameter (*p, KestroParameters::safeClipID, 0.0f);
        setParameter (*p, KestroParameters::driveID, 12.0f);
    }
    setParameter (*mono, KestroParameters::stereoModeID, 1.0f);
    for (auto* p : { stereo.get(), mono.get() })
        prepare (*p, 48000.0, 256);

    for (int block = 0; block < 10; ++block)
    {
        auto a = makeTestSignal (2, 256, 48000.0);
        a.applyGain (1, 0, 256, 0.0f); // a guitar panned hard left
        auto b = a;
        process (*stereo, a);
        process (*mono, b);

        for (int i = 0; i < 256; ++i)
        {
            // Halving a float is exact at ordinary levels, which leaves the addition as the one
            // rounding step and makes an exact comparison possible. Left 0.6 and right 0.2, for
            // example, give about 0.4 in both channels.
            const auto average = a.getSample (0, i) * 0.5f + a.getSample (1, i) * 0.5f;
            ASSERT_EQ (b.getSample (0, i), average) << block << ":" << i;
            ASSERT_EQ (b.getSample (1, i), average) << block << ":" << i;
        }
        EXPECT_GT (b.getRMSLevel (1, 0, 256), 0.25f * a.getRMSLevel (0, 0, 256));
    }
}

TEST (SignalChain, MonoOnAOneChannelLayoutChangesNothing)
{
    auto off = makeProcessor (1);
    auto on = makeProcessor (1);
    setParameter (*on, KestroParameters::stereoModeID, 1.0f);
    // Switching on and back off leaves the value at its default but makes this instance count as
    // restored, like the other one. Without it, this one would fade in and the two would differ
    // for that reason alone.
    setParameter (*off, KestroParameters::stereoModeID, 1.0f);
    setParameter (*off, KestroParameters::stereoModeID, 0.0f);
    prepare (*off, 44100.0, 512);
    prepare (*on, 44100.0, 512);

    auto a = makeTestSignal (1, 512, 44100.0);
    auto b = makeTestSignal (1, 512, 44100.0);
    process (*off, a);
    process (*on, b);
    EXPECT_TRUE (bitIdentical (a, b));
}

TEST (SignalChain, ClipHoldsAtPoint97AndOutputGainFollowsIt)
{
    for (const bool clip : { true, false })
    {
        auto processor = makeProcessor (2);
        setParameter (*processor, KestroParameters::driveID, 0.0f);
        setParameter (*processor, KestroParameters::inputID, 20.0f);
        setParameter (*processor, KestroParameters::outputID, 20.0f);
        setParameter (*processor, KestroParameters::safeClipID, clip ? 1.0f : 0.0f);
        prepare (*processor, 44100.0, 512);

        float peak = 0.0f;
        for (int block = 0; block < 8; ++block)
        {
            auto buffer = makeTestSignal (2, 512, 44100.0, 1.0f);
            process (*processor, buffer);
            peak = std::max (peak, buffer.getMagnitude (0, 512));
        }

        if (clip)
        {
            // A gain of +20 dB is a factor of 10, applied after the clipper, so the peak is 9.7
            // and not 0.97. The exact comparison also requires that some sample really reaches the
            // ceiling.
            EXPECT_EQ (peak, 0.97f * 10.0f);
        }
        else
        {
            EXPECT_GT (peak, 20.0f);
        }
    }
}

TEST (SignalChain, OutputGainRampsOver20Milliseconds)
{
    // Two identical instances; one gets Output +20 dB after a settled block. The
    // ratio of their outputs is the gain ramp itself.
    auto steady = makeProcessor (1);
    auto ramped = makeProcessor (1);
    for (auto* p : { steady.get(), ramped.get() })
    {
        setParameter (*p, KestroParameters::safeClipID, 0.0f);
        prepare (*p, 44100.0, 2048);
        auto warmUp = makeTestSignal (1, 2048, 44100.0);
        process (*p, warmUp);
    }

    setParameter (*ramped, KestroParameters::outputID, 20.0f);
    auto a = makeTestSignal (1, 2048, 44100.0);
    auto b = makeTestSignal (1, 2048, 44100.0);
    process (*steady, a);
    process (*ramped, b);

    // 20 ms at 44100 Hz is 882 samples, and going from gain 1 to 10 in that many equal steps adds
    // 9/882, about 0.0102, each time.
    const double step = 9.0 / 882.0;
    for (int i = 0; i < 2048; ++i)
    {
        // Near a zero crossing the division would magnify rounding errors, so these samples are
        // left out.
        if (std::abs (a.getSample (0, i)) < 1.0e-3f)
            continue;
        const double ratio = (double) b.getSample (0, i) / a.getSample (0, i);
        // The first sample already has one step: 1.0102 at i = 0. At i = 880 the gain is about
        // 9.99, and from i = 881 it is 10.
        const double expected = i < 881 ? 1.0 + step * (i + 1) : 10.0;
        ASSERT_NEAR (ratio, expected, 1.0e-4 * expected) << "sample " << i;
    }
}

TEST (SignalChain, FreshInstanceFadesInButARestoredOneDoesNot)
{
    // Age 0 keeps the chain nearly linear, so the two gain ramps show plainly.
    auto fresh = makeProcessor (2);
    auto restored = makeProcessor (2);
    setParameter (*restored, KestroParameters::driveID, 0.0f);
    setParameter (*restored, KestroParameters::safeClipID, 0.0f);

    for (auto* p : { fresh.get(), restored.get() })
        prepare (*p, 44100.0, 4096);

    // The fresh instance hears the same settings only after it was prepared.
    setParameter (*fresh, KestroParameters::driveID, 0.0f);
    setParameter (*fresh, KestroParameters::safeClipID, 0.0f);

    juce::AudioBuffer<float> a (2, 4096), b (2, 4096);
    for (auto* buffer : { &a, &b })
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                buffer->setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 5000.0 * i / 44100.0));

    process (*fresh, a);
    process (*restored, b);

    // A 5000 Hz sine takes 8.82 samples per cycle, so the first eight hold nearly a full swing and
    // their peak is a fair measure of the start. The second window begins about 4.5 ms in, where
    // the fade must still show; the third begins at 68 ms, where the two must agree within 2
    // percent.
    EXPECT_LT (a.getMagnitude (0, 0, 8), 0.05f * b.getMagnitude (0, 0, 8));
    EXPECT_LT (a.getRMSLevel (0, 200, 100), b.getRMSLevel (0, 200, 100));
    EXPECT_NEAR (a.getRMSLevel (0, 3000, 1000), b.getRMSLevel (0, 3000, 1000), 0.02f * b.getRMSLevel (0, 3000, 1000));
}

// Runs the same input through two fresh instances: one in the blocks of
// `sent` after announcing `announced`, the other in blocks of `reference`
// after announcing `reference`. Output and meter must agree to the bit.
void expectSameAsBlocksOf (int announced, int sent, int reference, bool track)
{
    auto a = makeProcessor (2);
    auto b = makeProcessor (2);
    for (auto* p : { a.get(), b.get() })
    {
        setParameter (*p, KestroParameters::sourceModeID, track ? 1.0f : 0.0f);
        setParameter (*p, KestroParameters::vinylLFOID, 6.0f);
    }
    prepare (*a, 44100.0, announced);
    prepare (*b, 44100.0, reference);

    // The length has to be a multiple of both block sizes, because the loop below never shortens
    // its last block. With 1024 against 256 it is 16384 samples: 16 blocks for one instance and 64
    // for the other.
    const int total = 16 * std::max (sent, reference);
    auto outA = makeTestSignal (2, total, 44100.0);
    auto outB = outA;

    for (auto [processor, buffer, blockSize] : { std::tuple { a.get(), &outA, sent }, std::tuple { b.get(), &outB, reference } })
    {
        for (int start = 0; start < total; start += blockSize)
        {
            // This buffer refers to the samples in place instead of copying them, so process
            // writes its result straight into outA or outB.
            juce::AudioBuffer<float> part (buffer->getArrayOfWritePointers(), 2, start, blockSize);
            process (*processor, part);
        }
    }

    EXPECT_TRUE (bitIdentical (outA, outB)) << announced << "/" << sent << " vs " << reference;
    EXPECT_EQ (a->meterLevel.getCurrentValue(), b->meterLevel.getCurrentValue());
    EXPECT_GT (outA.getRMSLevel (1, total - sent, sent), 1.0e-4f); // noise to the very end
}

TEST (SignalChain, TheAnnouncedBlockSizeDoesNotChangeTheOutput)
{
    for (const bool track : { true, false })
    {
        expectSameAsBlocksOf (256, 1024, 256, track); // longer than announced: four blocks of 256
        expectSameAsBlocksOf (8192, 256, 256, track); // announced far above what is sent
        expectSameAsBlocksOf (100, 1000, 100, track);
    }
}

TEST (SignalChain, EveryStageSeesTheSameAgeWithinABlock)
{
    // A value that reaches the audio thread without a change notification (as
    // when a host writes it while a block runs) must still give one Age, drive
    // and resonance alike, exactly as the plain chain does with that setting.
    auto processor = makeProcessor (2);
    ReferenceChain reference;
    prepare (*processor, 48000.0, 512);
    reference.prepare (48000.0, 512, 2);

    tarnix::Settings settings;
    for (int block = 0; block < 12; ++block)
    {
        if (block == 4)
        {
            settings.age = 3.0f;
            // Writing the raw atomic calls no parameter listener, so the chain can learn of the
            // new value only by reading it.
            processor->treeState.getRawParameterValue (KestroParameters::driveID)->store (3.0f);
            reference.setSettings (settings);
        }

        auto product = makeTestSignal (2, 512, 48000.0);
        auto expected = product;
        process (*processor, product);
        reference.process (expected);
        ASSERT_TRUE (bitIdentical (product, expected)) << block;
    }
}

TEST (SignalChain, MeterFollowsTheLouderChannel)
{
    struct MeterCase
    {
        const char* name;
        float leftGain, rightGain;
    };
    // The last case tells the possible rules apart: for input gains of 0.3 and 1.0, taking the
    // left channel would follow 0.3 and averaging 0.65, while the louder one gives 1.0.
    const MeterCase cases[] = { { "both", 1.0f, 1.0f }, { "left only", 1.0f, 0.0f }, { "right only", 0.0f, 1.0f }, { "right louder", 0.3f, 1.0f } };

    for (const auto& c : cases)
    {
        // Track off and Hiss/Dust at their minimum keep the noise far below the test tone.
        auto processor = makeProcessor (2);
        for (const auto& [id, value] : { std::pair { &KestroParameters::hissVolumeID, -30.0f }, std::pair { &KestroParameters::dustVolumeID, -30.0f },
                                         std::pair { &KestroParameters::driveID, 0.0f } })
            setParameter (*processor, *id, value);
        prepare (*processor, 48000.0, 512);
        // A meter of the same type runs alongside as the yardstick. Its constructor and reset
        // arguments have to match the processor's own meter, or the exact comparison fails.
        MeterLevel expected (-60.0);
        expected.reset (48000.0, 0.5);

        for (int block = 0; block < 30; ++block)
        {
            auto buffer = makeTestSignal (2, 512, 48000.0, 0.5f);
            buffer.applyGain (0, 0, 512, c.leftGain);
            buffer.applyGain (1, 0, 512, c.rightGain);
            process (*processor, buffer);
            expected.measureBlock (512, (double) std::max (buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512)));
            ASSERT_EQ (processor->meterLevel.getCurrentValue(), expected.getCurrentValue()) << c.name << ": block " << block;
        }

        // Guards against a pass in which both meters merely rest at the bottom.
        EXPECT_GT (expected.getCurrentValue(), 0.1) << c.name;
    }
}
