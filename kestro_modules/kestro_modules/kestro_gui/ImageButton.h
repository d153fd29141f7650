#pragma once

namespace kestro_gui
{
// An on/off switch drawn from two images, with a caption over it whose text and
// colour follow the toggle state. Attach parameters to getButton().
class ImageButton : public juce::Component
{
public:
    ImageButton (const juce::Image& offImage, const juce::Image& onImage,
                 const juce::String& offText, const juce::String& onText);
    ~ImageButton() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ImageButton& getButton() noexcept { return button; }

    // The caption, for inspection (its text and colour follow the toggle state).
    const juce::Label& getLabel() const noexcept { return label; }

private:
    // Draws the button's images from copies stretched once per size: one for
    // the off image and one for the on image.
    class StretchedImageLook : public juce::LookAndFeel_V4
    {
    public:
        void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                              const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override;

    private:
        struct Kept
        {
            juce::Image source;
            PaintCache stretched;
        };

        std::array<Kept, 2> kept;
        size_t nextToReplace = 0;
    };

    void updateLabel();

    // Before the button, which draws through it.
    StretchedImageLook imageLook;
    juce::ImageButton button;
    juce::String offText;
    juce::String onText;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};
} // namespace kestro_gui
