// Opening and painting the editor. Run under a display (xvfb-run -a).
//
// Cold open: every image decoded again, as on the first opening in a session.
// Warm open: the image cache still holds the images from an earlier window.
// Paint: one full repaint of an open window into an image, and one right
// after a resize.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <BinaryData.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr float displayWidth = 1920.0f; // opens at 1008 x 672

void openAndPaint (KestrotarnixAudioProcessor& processor, juce::Image& canvas)
{
    auto editor = std::make_unique<KestrotarnixAudioProcessorEditor> (processor, displayWidth);
    juce::Graphics g (canvas);
    editor->paintEntireComponent (g, false);
    benchmark::DoNotOptimize (canvas.getPixelAt (500, 300));
    editor.reset();
}

void BM_OpenEditorColdCache (benchmark::State& state)
{
    KestrotarnixAudioProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 1008, 672, true);
    juce::ImageCache::setCacheTimeout (0);

    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        openAndPaint (processor, canvas);
    }
}

void BM_OpenEditorWarmCache (benchmark::State& state)
{
    KestrotarnixAudioProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 1008, 672, true);
    juce::ImageCache::setCacheTimeout (5000);
    openAndPaint (processor, canvas); // fills the cache

    for (auto _ : state)
        openAndPaint (processor, canvas);
}

void BM_FullPaint (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = width * 2 / 3;

    KestrotarnixAudioProcessor processor;
    KestrotarnixAudioProcessorEditor editor (processor, displayWidth);
    editor.setSize (width, height);
    juce::Image canvas (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelAt (width / 2, height / 2));
    }

    state.SetLabel (juce::String (width).toStdString() + " x " + juce::String (height).toStdString());
}

// A full paint right after a change of size, when nothing drawn before can be reused.
void BM_FullPaintAfterResize (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = width * 2 / 3;

    KestrotarnixAudioProcessor processor;
    KestrotarnixAudioProcessorEditor editor (processor, displayWidth);
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    int step = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto w = width - 3 * (++step % 2);
        editor.setSize (w, w * 2 / 3);
        state.ResumeTiming();

        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelAt (width / 2, height / 2));
    }

    state.SetLabel (juce::String (width).toStdString() + " x " + juce::String (height).toStdString());
}

// Where a cold open spends its time: decoding each image on its own.
void BM_DecodeImage (benchmark::State& state)
{
    struct Resource { const char* name; const char* data; int size; };
    const Resource resources[] = {
        { "fader strip", BinaryData::fader_strip_png, BinaryData::fader_strip_pngSize },
        { "dial strip", BinaryData::dial_strip_png, BinaryData::dial_strip_pngSize },
        { "meter needle strip", BinaryData::meter_needle_strip_png, BinaryData::meter_needle_strip_pngSize },
        { "panel background", BinaryData::panel_background_png, BinaryData::panel_background_pngSize },
        { "header logo", BinaryData::header_logo_png, BinaryData::header_logo_pngSize },
        { "meter face", BinaryData::meter_face_png, BinaryData::meter_face_pngSize },
        { "meter scale", BinaryData::meter_scale_png, BinaryData::meter_scale_pngSize },
        { "button off", BinaryData::button_off_png, BinaryData::button_off_pngSize },
        { "button on", BinaryData::button_on_png, BinaryData::button_on_pngSize },
    };

    const auto& resource = resources[state.range (0)];

    for (auto _ : state)
    {
        auto image = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
        benchmark::DoNotOptimize (image.getWidth());
    }

    state.SetLabel (resource.name);
}
} // namespace

BENCHMARK (BM_OpenEditorColdCache)->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (BM_OpenEditorWarmCache)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaint)->Arg (1008)->Arg (2016)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaintAfterResize)->Arg (1008)->Arg (2016)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DecodeImage)->DenseRange (0, 8)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
