// Opening and painting the editor. Run under a display (xvfb-run -a).
//
// Cold open: every image decoded again, as on the first opening in a session.
// Warm open: the image cache still holds the images from an earlier window.
// Paint: one full repaint of an open window into an image, one right after a
// resize, a resize and its paint together, and one tick of the meter.

#include "BenchmarkMain.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "EmbeddedImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>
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

// An editor at the benchmark's width (3:2), and an image to paint it into.
struct EditorAtSize
{
    explicit EditorAtSize (const benchmark::State& state) : width ((int) state.range (0)), height (width * 2 / 3)
    {
        editor.setSize (width, height);
    }

    void paint (juce::Graphics& g)
    {
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelAt (width / 2, height / 2));
    }

    void label (benchmark::State& state) const
    {
        state.SetLabel (juce::String (width).toStdString() + " x " + juce::String (height).toStdString());
    }

    const int width, height;
    KestrotarnixAudioProcessor processor;
    KestrotarnixAudioProcessorEditor editor { processor, displayWidth };
    juce::Image canvas { juce::Image::ARGB, width, height, true };
};

void BM_FullPaint (benchmark::State& state)
{
    EditorAtSize e (state);

    for (auto _ : state)
    {
        juce::Graphics g (e.canvas);
        e.paint (g);
    }

    e.label (state);
}

// A full paint right after a change of size, when nothing drawn before can be
// reused. With the resize timed too: the widgets and the background stretch
// their images for the new size in resized().
void paintAfterResize (benchmark::State& state, bool timeTheResize)
{
    EditorAtSize e (state);
    int step = 0;

    for (auto _ : state)
    {
        if (! timeTheResize)
            state.PauseTiming();

        const auto w = e.width - 3 * (++step % 2);
        e.editor.setSize (w, w * 2 / 3);

        if (! timeTheResize)
            state.ResumeTiming();

        juce::Graphics g (e.canvas);
        e.paint (g);
    }

    e.label (state);
}

void BM_FullPaintAfterResize (benchmark::State& state) { paintAfterResize (state, false); }
void BM_ResizeAndPaint (benchmark::State& state) { paintAfterResize (state, true); }

// One tick of the meter: a new reading, and the repaint of the meter's area
// (the background under it, then the meter) as the window would do it. The
// needle swings across the scale and back, as with loud, changing music.
void BM_MeterRepaint (benchmark::State& state)
{
    EditorAtSize e (state);

    kestro_gui::VUMeter* meter = nullptr;
    for (auto* child : e.editor.getChildren())
        if (auto* m = dynamic_cast<kestro_gui::VUMeter*> (child))
            meter = m;

    int tick = 0;

    for (auto _ : state)
    {
        const auto reading = -20.0 + 23.0 * std::abs (std::sin (0.15 * ++tick));
        meter->getMeterSlider().setValue (reading, juce::dontSendNotification);

        juce::Graphics g (e.canvas);
        g.reduceClipRegion (meter->getBounds());
        e.paint (g);
    }

    e.label (state);
}

// Where a cold open spends its time: decoding each image on its own.
void BM_DecodeImage (benchmark::State& state)
{
    const auto& image = *tarnix::images::all[(size_t) state.range (0)];
    const auto resource = tarnix::images::resourceOf (image);

    for (auto _ : state)
    {
        auto decoded = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
        benchmark::DoNotOptimize (decoded.getWidth());
    }

    state.SetLabel (image.fileName);
}
} // namespace

BENCHMARK (BM_OpenEditorColdCache)->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (BM_OpenEditorWarmCache)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaint)->Arg (1008)->Arg (2016)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaintAfterResize)->Arg (1008)->Arg (2016)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ResizeAndPaint)->Arg (1008)->Arg (2016)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MeterRepaint)->Arg (1008)->Arg (2016)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DecodeImage)->DenseRange (0, (int) std::size (tarnix::images::all) - 1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return tarnix::bench::runBenchmarks (argc, argv);
}
