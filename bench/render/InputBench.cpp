// The renderer's input path (AudioInput: open, then every frame read in
// blocks of 512) on 5-minute stereo files, beside the chain alone on the same
// length at the same rates, to show what decoding costs against processing.
//
//   build/bench/render/tarnix_render_bench --benchmark_filter=input_path --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
//
//   input_path/wav16_44k   16-bit WAV, 44.1 kHz (plain reading, for scale)
//   input_path/mp3_44k     MP3, 44.1 kHz, as tarnix-render writes it (VBR -V0)
//   input_path/opus_48k    Opus, 48 kHz, as tarnix-render writes it (128 kbit/s a channel)
//   input_path/chain_44k   tarnix::dsp::Chain at default settings, 44.1 kHz
//   input_path/chain_48k   the same at 48 kHz
// The files are written at start-up (untimed) through the renderer's own
// writers. Counter: realtime = seconds of audio per second.

#include "AudioFiles.h"
#include "AudioInput.h"
#include "ChainRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
namespace render = tarnix::render;

constexpr int seconds = 300;
constexpr int blockSize = 512;

juce::AudioBuffer<float> makeAudio (double sampleRate)
{
    juce::AudioBuffer<float> audio (2, (int) sampleRate * seconds);
    juce::Random random (11);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * ch) * i / sampleRate);
            audio.setSample (ch, i, (float) (tone + 0.05 * (random.nextDouble() - 0.5)));
        }

    return audio;
}

bool writeFile (const juce::File& file, render::FileType type, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    render::AudioFileFormats formats;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
        return false;

    return formats.createWriter (type, std::move (stream), sampleRate, audio.getNumChannels(), 16, writer).wasOk()
           && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// The inputs, made once and removed at exit.
struct Inputs
{
    juce::TemporaryFile folder { "tarnix-input-bench" };
    juce::File dir = folder.getFile();
    juce::File wav = dir.getChildFile ("long.wav");
    juce::File mp3 = dir.getChildFile ("long.mp3");
    juce::File opus = dir.getChildFile ("long.opus");
    bool made = false;

    Inputs()
    {
        dir.createDirectory();
        made = writeFile (opus, render::FileType::opus, makeAudio (48000.0), 48000.0);
        const auto audio = makeAudio (44100.0);
        made = made && writeFile (wav, render::FileType::wav, audio, 44100.0) && writeFile (mp3, render::FileType::mp3, audio, 44100.0);
    }

    ~Inputs() { dir.deleteRecursively(); }
};

Inputs& inputs()
{
    static Inputs i;
    return i;
}

// Made on first use, so that other benchmarks of this program run without them.
void readWhole (benchmark::State& state, juce::File Inputs::* which)
{
    if (! inputs().made)
    {
        state.SkipWithError ("the input files could not be written");
        return;
    }

    const auto file = inputs().*which;

    juce::AudioBuffer<float> block (2, blockSize);
    double audioSeconds = 0.0;

    for (auto _ : state)
    {
        std::unique_ptr<render::AudioInput> input;

        if (render::openAudioInput (file, input).failed())
        {
            state.SkipWithError ("the input does not open");
            return;
        }

        for (juce::int64 start = 0; start < input->framesPresent; start += blockSize)
        {
            const auto count = (int) std::min<juce::int64> (blockSize, input->framesPresent - start);

            if (! input->read (block.getArrayOfWritePointers(), 2, start, count))
            {
                state.SkipWithError (input->failure.toRawUTF8());
                return;
            }
        }

        benchmark::DoNotOptimize (block.getReadPointer (0));
        audioSeconds += (double) input->framesPresent / input->sampleRate;
    }

    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void chainOnly (benchmark::State& state, double sampleRate)
{
    auto audio = makeAudio (sampleRate);
    const auto original = audio;
    const tarnix::Settings settings;

    for (auto _ : state)
    {
        state.PauseTiming();
        audio.makeCopyOf (original, true);
        state.ResumeTiming();

        runChainOver (audio, sampleRate, blockSize, settings);

        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (readWhole, wav16_44k, &Inputs::wav)->Name ("input_path/wav16_44k")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (readWhole, mp3_44k, &Inputs::mp3)->Name ("input_path/mp3_44k")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (readWhole, opus_48k, &Inputs::opus)->Name ("input_path/opus_48k")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (chainOnly, chain_44k, 44100.0)->Name ("input_path/chain_44k")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (chainOnly, chain_48k, 48000.0)->Name ("input_path/chain_48k")->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);
