#pragma once

namespace kestro_gui
{
// A slider drawn as one frame of a vertical filmstrip chosen from its position.
// The slider style only decides how the mouse moves the value, never the drawing.
class ImageFader : public juce::Slider
{
public:
    ImageFader();
    ~ImageFader() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Frames stacked vertically, frame 0 (lowest value) at the top.
    void setFilmStrip (const juce::Image& image, int frameCount);

    // The frame paint shows for the current value (0 when there is no strip).
    int getCurrentFrameIndex();

    int getNumFrames() const noexcept { return numFrames; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

private:
    void drawFrame (juce::Graphics& g, int frameIndex) const;

    CustomDialLabel dialLabelLook;
    juce::Image filmStrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;

    // The frame shown last, stretched to the fader's size.
    PaintCache shownFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageFader)
};
} // namespace kestro_gui
