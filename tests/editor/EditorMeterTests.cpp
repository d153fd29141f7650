#include "EditorTestSupport.h"

using namespace editor_test;

TEST (EditorMeter, ShowsTheOutputPeakInDecibels)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& meterSlider = EditorParts (editor).meter->getMeterSlider();

    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 20);

    // Before any audio the level is negative: -100 dB, shown at the bottom of the scale.
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (meterSlider.getValue(), -20.0);

    // Rising peaks take effect at once, so each row starts where it says.
    const struct
    {
        double level;
        double shown;
    } cases[] = {
        { 0.0, -20.0 },  // silence: -100 dB
        { 0.05, -20.0 }, // -26 dB, below the scale
        { 0.1, -20.0 },
        { 0.25, -12.0 }, // -12.04
        { 0.5, -6.0 },   // -6.02
        { 0.70794578, -3.0 },
        { 1.0, 0.0 },
        { 1.25892541, 2.0 },
        { 1.41253754, 3.0 }, // +3 dB, the end of the scale
        { 4.0, 3.0 },        // +12 dB pins the needle
    };

    for (const auto& c : cases)
    {
        shown.processor.meterLevel.measureBlock (512, c.level);
        editor.timerCallback();
        EXPECT_NEAR (meterSlider.getValue(), c.shown, 1.0e-9) << "level " << c.level;

        // With no fall in progress further ticks change nothing.
        editor.timerCallback();
        EXPECT_NEAR (meterSlider.getValue(), c.shown, 1.0e-9) << "level " << c.level;
    }
}

TEST (EditorMeter, FollowsAudioThroughTheRunningTimer)
{
    ShownEditor shown;
    auto& processor = shown.processor;
    auto& meterSlider = EditorParts (*shown.editor).meter->getMeterSlider();

    processor.prepareToPlay (48000.0, 512);
    shown.editor->timerCallback();
    ASSERT_DOUBLE_EQ (meterSlider.getValue(), -20.0);

    // A loud block through the whole chain, then let the message loop run the timer.
    juce::AudioBuffer<float> buffer (2, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, 0.8f * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    const auto peak = buffer.getMagnitude (0, 0, 512);
    ASSERT_GT (peak, 0.1f);

    for (int waited = 0; waited < 2000 && meterSlider.getValue() <= -20.0; waited += 10)
        pumpMessages (10);

    // The fall has started, so the exact reading depends on the ticks so far; it
    // lies between the peak and the bottom of the scale.
    EXPECT_GT (meterSlider.getValue(), -20.0);
    EXPECT_LE (meterSlider.getValue(), 20.0 * std::log10 ((double) peak) + 0.05);
}
