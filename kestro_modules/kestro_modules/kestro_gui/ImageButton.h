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
    void updateLabel();

    juce::ImageButton button;
    juce::String offText;
    juce::String onText;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};
} // namespace kestro_gui
