// tarnix-render end to end, in this process: a folder of short files one at a
// time and two at a time, and one long file against the processor alone.
//
//   build/bench/render/tarnix_render_bench --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
//
// (Interleaved repetitions, since this VM's speed drifts between runs.)
// Wall-clock times (files are read and written, jobs run on threads).
//   batch/jobs:N     200 one-second 44.1 kHz stereo 16-bit WAVs into a folder
//   long_file        one 5-minute 44.1 kHz stereo 16-bit WAV, IN OUT
//   processor_only   the same audio, already in memory, through processBlock
//                    in blocks of 512 (the renderer's default)
// Counters: realtime = seconds of audio per second.

#include "BenchmarkMain.h"
#include "PluginProcessor.h"
#include "RenderApp.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double fileRate = 44100.0; // the rate of every file these benchmarks write
constexpr int numBatchFiles = 200;
constexpr int longFileSeconds = 300;

juce::AudioBuffer<float> makeAudio (int numSamples, int seed)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (seed);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * ch) * i / fileRate);
            audio.setSample (ch, i, (float) (tone + 0.05 * (random.nextDouble() - 0.5)));
        }

    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    stream->setPosition (0);
    stream->truncate();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 16, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// The inputs, made once and removed at exit.
struct Material
{
    juce::TemporaryFile folder { "tarnix-render-bench" };
    juce::File dir = folder.getFile();
    juce::StringArray batchFiles;
    juce::File longFile = dir.getChildFile ("long.wav");
    juce::AudioBuffer<float> longAudio = makeAudio ((int) fileRate * longFileSeconds, 7);

    Material()
    {
        dir.getChildFile ("in").createDirectory();

        for (int i = 0; i < numBatchFiles; ++i)
        {
            const auto file = dir.getChildFile ("in/file" + juce::String (i).paddedLeft ('0', 3) + ".wav");
            writeWav (file, makeAudio ((int) fileRate, i));
            batchFiles.add (file.getFullPathName());
        }

        writeWav (longFile, longAudio);
    }

    ~Material() { dir.deleteRecursively(); }
};

Material& material()
{
    static Material m;
    return m;
}

int runQuietly (const juce::StringArray& args)
{
    tarnix::render::Console console;
    console.out = [] (const juce::String&) {};
    console.err = [] (const juce::String& text) { std::fputs (text.toRawUTF8(), stderr); };
    return tarnix::render::runRenderer (args, console);
}

// Every run writes new files, as a user's would: replacing files costs the
// file system more (on ext4, a rename over a file forces its data out).
void removeOutputs (const juce::File& file)
{
    if (file.exists() && ! file.deleteRecursively())
        std::fputs ("cannot remove an output of the last run\n", stderr);
}

// Times the tool on `args`, with its outputs removed before each run (untimed);
// "realtime" is seconds of audio rendered per second.
void timeToolRuns (benchmark::State& state, const juce::File& out, const juce::StringArray& args, double audioSecondsPerRun)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        removeOutputs (out);
        state.ResumeTiming();

        if (runQuietly (args) != 0)
            state.SkipWithError ("the render failed");
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * audioSecondsPerRun, benchmark::Counter::kIsRate);
}

void batch (benchmark::State& state)
{
    auto& m = material();
    const auto out = m.dir.getChildFile ("out");
    auto args = m.batchFiles;
    args.addArray ({ "-o", out.getFullPathName(), "--jobs", juce::String (state.range (0)), "--quiet" });

    timeToolRuns (state, out, args, numBatchFiles);
}

void longFile (benchmark::State& state)
{
    auto& m = material();
    const auto out = m.dir.getChildFile ("long-out.wav");
    const juce::StringArray args { m.longFile.getFullPathName(), out.getFullPathName(), "--quiet" };

    timeToolRuns (state, out, args, longFileSeconds);
}

void processorOnly (benchmark::State& state)
{
    auto& m = material();
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        state.PauseTiming();
        audio = m.longAudio;
        state.ResumeTiming();

        KestrotarnixAudioProcessor processor;
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (fileRate, blockSize);
        processor.prepareToPlay (fileRate, blockSize);

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, audio.getNumSamples() - start));
            processor.processBlock (block, midi);
        }

        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * longFileSeconds, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (batch)->ArgName ("jobs")->Arg (1)->Arg (2)->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (longFile)->Name ("long_file")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (processorOnly)->Name ("processor_only")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return tarnix::bench::runBenchmarks (argc, argv);
}
