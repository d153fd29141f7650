// The engine's two costliest stages on their own, on the lanes and on the
// portable path: where a block's time goes.
//
//   build/bench/processing/tarnix_processing_bench --benchmark_filter='^stage/'

#include "AgeStage.h"
#include "NoiseGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void noiseStage (benchmark::State& state)
{
    const auto numChannels = (int) state.range (0);
    tarnix::dsp::NoiseGenerator generator;
    // Argument 2 picks the path, 0 for the lanes and 1 for the portable one. ageStage has no
    // movement argument, so there it is argument 1.
    generator.usePortablePath (state.range (2) != 0);
    generator.prepare (sampleRate, blockSize);

    tarnix::Settings settings;
    settings.movement = (float) state.range (1);
    juce::AudioBuffer<float> noise (numChannels, blockSize);
    // A new AudioBuffer holds uninitialised samples. They are zeroed only once, so later passes
    // hand generate() the buffer as the last pass left it.
    noise.clear();

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;
        generator.generate (noise, blockSize, settings);
        benchmark::DoNotOptimize (noise.getReadPointer (0));
    }

    // Rate plus invert gives CPU seconds per frame: 1000 passes in 5.12 ms are 512000 frames, so
    // 10 ns each. A stereo frame counts once.
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ageStage (benchmark::State& state)
{
    const auto numChannels = (int) state.range (0);
    tarnix::dsp::AgeStage age;
    age.usePortablePath (state.range (1) != 0);
    age.prepare (sampleRate, blockSize);
    // The same 10.0f goes to process() below; change both together.
    age.setResonance (tarnix::dsp::AgeStage::resonanceFor (10.0f));

    juce::AudioBuffer<float> input (numChannels, blockSize);
    juce::Random random (7);
    // The fixed seed repeats the same input in every run. The sine advances 0.03 rad a sample,
    // about 229 Hz at 48 kHz.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, (float) (0.3 * std::sin (0.03 * i) + 0.05 * (random.nextDouble() - 0.5)));

    auto buffer = input;

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;
        // process() works in place, so without this copy each pass would take the last one's
        // output as input. The copy is timed too.
        buffer.makeCopyOf (input, true);
        age.process (buffer, numChannels, 0, blockSize, 10.0f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Initialising this constant registers the benchmarks before main() starts, 8 for noise and 4 for
// age, so main() needs no call into here.
const bool registered = [] {
    for (const int portable : { 0, 1 })
    {
        for (const int channels : { 1, 2 })
        {
            for (const int movement : { 0, 5 })
                benchmark::RegisterBenchmark ("stage/noise", noiseStage)->ArgNames ({ "ch", "movement", "portable" })->Args ({ channels, movement, portable });

            benchmark::RegisterBenchmark ("stage/age", ageStage)->ArgNames ({ "ch", "portable" })->Args ({ channels, portable });
        }
    }

    return true;
}();
} // namespace
