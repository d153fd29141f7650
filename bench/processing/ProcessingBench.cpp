// processBlock of the product against the plain JUCE chain, side by side, and
// at block 512 the product forced onto its portable path.
//
//   build/bench/processing/tarnix_processing_bench --benchmark_filter='/48000/2/512/'
//
// Arguments: sample rate / channels / block size / Movement / announced maximum
// block size (prepareToPlay's; hosts often announce more than they send). Counters:
//   per_sample  CPU time per sample frame (the host's block length counts)
//   realtime    seconds of audio processed per second of CPU time

#include "BenchmarkMain.h"
#include "PluginProcessor.h"
#include "ReferenceChain.h"

#include <benchmark/benchmark.h>

namespace
{
juce::AudioBuffer<float> makeInput (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> input (numChannels, numSamples);
    juce::Random random (42);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            input.setSample (ch, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / sampleRate) + 0.05 * (random.nextDouble() - 0.5)));
    return input;
}

void setCounters (benchmark::State& state, int blockSize, double sampleRate)
{
    const auto frames = (double) state.iterations() * blockSize;
    state.counters["per_sample"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

struct Setup
{
    double sampleRate;
    int numChannels, blockSize;
    float movement;
    int announced;

    explicit Setup (const benchmark::State& state)
        : sampleRate ((double) state.range (0)), numChannels ((int) state.range (1)), blockSize ((int) state.range (2)),
          movement ((float) state.range (3)), announced ((int) state.range (4))
    {
    }
};

void runProduct (benchmark::State& state, bool portable)
{
    const Setup s (state);
    KestrotarnixAudioProcessor processor;
    processor.usePortablePath (portable);
    const auto set = s.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setChannelLayoutOfBus (true, 0, set);
    processor.setChannelLayoutOfBus (false, 0, set);

    auto* movement = processor.treeState.getParameter (KestroParameters::vinylLFOID);
    movement->setValueNotifyingHost (movement->convertTo0to1 (s.movement));
    processor.setRateAndBufferSizeDetails (s.sampleRate, s.announced);
    processor.prepareToPlay (s.sampleRate, s.announced);

    const auto input = makeInput (s.numChannels, s.blockSize, s.sampleRate);
    auto buffer = input;
    juce::MidiBuffer midi;

    // Every block starts from the same input: the cost of atan depends on the
    // values, so processing the output again would drift the measurement.
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounters (state, s.blockSize, s.sampleRate);
}

void product (benchmark::State& state) { runProduct (state, false); }

// The product without the lanes: what a build for a target with
// neither SSE2 nor NEON would run.
void portable (benchmark::State& state) { runProduct (state, true); }

void baseline (benchmark::State& state)
{
    const Setup s (state);
    tarnix::test::ReferenceChain chain;
    tarnix::Settings settings;
    settings.movement = s.movement;
    chain.setSettings (settings);
    chain.prepare (s.sampleRate, s.announced, s.numChannels);

    const auto input = makeInput (s.numChannels, s.blockSize, s.sampleRate);
    auto buffer = input;

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;
        buffer.makeCopyOf (input, true);
        chain.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounters (state, s.blockSize, s.sampleRate);
}

// Each setting runs the product and the baseline back to back, so that both
// see the same machine even when its load drifts during a long run.
void registerSideBySide (int rate, int channels, int block, int movement, int announced)
{
    const auto withPortable = block == 512 && announced == block;

    for (auto [name, function] : { std::pair { "product", &product }, std::pair { "portable", &portable }, std::pair { "baseline", &baseline } })
        if (function != &portable || withPortable)
            benchmark::RegisterBenchmark (name, function)
                ->ArgNames ({ "rate", "ch", "block", "movement", "announced" })
                ->Args ({ rate, channels, block, movement, announced });
}

void registerAll()
{
    for (const int rate : { 44100, 48000, 96000 })
        for (const int channels : { 1, 2 })
            for (const int block : { 32, 64, 128, 256, 512, 1024, 2048, 4096 })
                for (const int movement : { 0, 5 })
                    registerSideBySide (rate, channels, block, movement, block);

    // Blocks far shorter than the announced maximum must cost what they cost
    // when the two match (compare with the rows above).
    for (const int channels : { 1, 2 })
        for (const auto& [announced, block] : { std::pair { 8192, 256 }, std::pair { 4096, 64 }, std::pair { 2048, 512 } })
            for (const int movement : { 0, 5 })
                registerSideBySide (48000, channels, block, movement, announced);
}
} // namespace

int main (int argc, char** argv)
{
    return tarnix::bench::runBenchmarks (argc, argv, registerAll);
}
