// tarnix-render's file path against the engine alone, on the same audio: one
// 5-minute 44.1 kHz stereo 16-bit WAV.
//
//   build/bench/engine/tarnix_engine_bench --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
//
//   file_path/overlap:1  read, Chain, write (16-bit WAV) and read back, as the
//                        renderer does a file: the file work on a second thread
//   file_path/overlap:0  the same on one thread
//   chain_only           tarnix::dsp::Chain on that audio in memory, blocks of
//                        512 (the renderer's default), default settings
// Wall-clock times. Counter: realtime = seconds of audio per second.

#include "BenchmarkMain.h"
#include "ChainRun.h"
#include "FileRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
namespace render = tarnix::render;

constexpr double sampleRate = 44100.0;
constexpr int seconds = 300;
constexpr int blockSize = 512;

// The input file, written once and removed at exit, and its samples as the
// renderer reads them.
struct Material
{
    juce::TemporaryFile folder { "tarnix-engine-bench" };
    juce::File dir = folder.getFile();
    juce::File input = dir.getChildFile ("in.wav");
    juce::AudioBuffer<float> audio;

    Material()
    {
        dir.createDirectory();
        juce::AudioBuffer<float> written (2, (int) sampleRate * seconds);
        juce::Random random (7);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < written.getNumSamples(); ++i)
            {
                const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * ch) * i / sampleRate);
                written.setSample (ch, i, (float) (tone + 0.05 * (random.nextDouble() - 0.5)));
            }

        juce::WavAudioFormat wav;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (input), sampleRate, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (written, 0, written.getNumSamples());
        }

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (input.createInputStream().release(), true));
        audio.setSize (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    ~Material() { dir.deleteRecursively(); }
};

Material& material()
{
    static Material m;
    return m;
}

void filePath (benchmark::State& state)
{
    auto& m = material();
    render::FileJob job { m.input, "in.wav", m.dir.getChildFile ("out.wav"), "out.wav", 0, blockSize };
    job.overlapFileAccess = state.range (0) != 0;

    for (auto _ : state)
    {
        render::AudioFileFormats formats;
        render::RenderedFile rendered;
        render::EngineProcessor engine ({}, false);

        // The finished file stays a temporary one, removed with `rendered`.
        if (render::renderToTemporaryFile (job, engine, formats, rendered))
            state.SkipWithError ("the render failed");
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}

void chainOnly (benchmark::State& state)
{
    auto& m = material();
    juce::AudioBuffer<float> audio;

    for (auto _ : state)
    {
        state.PauseTiming();
        audio = m.audio;
        state.ResumeTiming();

        runChainOver (audio, sampleRate, blockSize);

        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (filePath)->Name ("file_path")->ArgName ("overlap")->Arg (1)->Arg (0)->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (chainOnly)->Name ("chain_only")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return tarnix::bench::runBenchmarks (argc, argv);
}
