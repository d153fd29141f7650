#pragma once

namespace kestro_gui
{
// A needle meter drawn from a face, a scale and a needle filmstrip. The reading in dB
// lives in a hidden slider whose range and skew place the needle.
class VUMeter : public juce::Component
{
public:
    VUMeter();
    ~VUMeter() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The needle strip holds numNeedleFrames frames stacked vertically, from the
    // lowest reading to the highest.
    void setImages (const juce::Image& needleStrip, int numNeedleFrames, const juce::Image& scaleImage, const juce::Image& faceImage);

    // Write the reading in dB with setValue.
    juce::Slider& getMeterSlider() noexcept { return meterSlider; }

    // The needle frame paint shows for the current reading.
    int getCurrentFrameIndex();

    int getNumFrames() const noexcept { return numFrames; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

private:
    void drawDial (juce::Graphics& g) const;
    void drawNeedle (juce::Graphics& g, int frameIndex) const;
    juce::Rectangle<int> needleChangingArea();

    juce::Image needleStrip;
    juce::Image scaleImage;
    juce::Image faceImage;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    juce::Slider meterSlider;

    // Face and scale together, and the needle frame shown last, each at the
    // meter's size. The needle moves up to 50 times a second, and its frames
    // differ only around the needle: a new frame redraws only that part.
    PaintCache dial;
    PaintCache needle;
    std::optional<juce::Rectangle<int>> changingInStrip; // in frame pixels; found on the first change of frame

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
} // namespace kestro_gui
