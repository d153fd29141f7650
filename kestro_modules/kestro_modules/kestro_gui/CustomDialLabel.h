#pragma once

namespace kestro_gui
{
// JUCE's V4 look with one change: a label sitting in a slider (its text box)
// shows the slider's name at rest and its value while the mouse is on the slider.
class CustomDialLabel : public juce::LookAndFeel_V4
{
public:
    CustomDialLabel() = default;
    ~CustomDialLabel() override = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    // The text drawLabel shows for a label that is not being edited: the parent
    // slider's value (float, six significant digits) plus its suffix while the mouse
    // is over or down on the slider itself, else the slider's name; empty when the
    // parent is not a slider.
    static juce::String getDisplayText (const juce::Label& label);

    // The font drawLabel uses: "Helvetica" bold, its height following the label's width.
    static juce::Font fontForLabel (const juce::Label& label);

    // Text and outline alpha scale: 1 for an enabled label, 0.5 for a disabled one.
    static float getAlphaFactor (const juce::Label& label);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomDialLabel)
};
} // namespace kestro_gui
