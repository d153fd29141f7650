namespace kestro_gui
{
juce::String CustomDialLabel::getDisplayText (const juce::Label& label)
{
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());

    if (slider == nullptr)
        return {};

    // Only the slider itself counts: hovering the text box keeps the name.
    if (slider->isMouseOver (false) || slider->isMouseButtonDown (false))
        return juce::String ((float) slider->getValue()) + slider->getTextValueSuffix();

    return slider->getName();
}

juce::Font CustomDialLabel::fontForLabel (const juce::Label& label)
{
    // The height follows the width so the text scales with the control.
    return juce::Font ("Helvetica", (float) ((double) label.getWidth() * 0.12), juce::Font::bold);
}

float CustomDialLabel::getAlphaFactor (const juce::Label& label)
{
    return label.isEnabled() ? 1.0f : 0.5f;
}

void CustomDialLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // Forced on every draw so a single click always opens the editor, whatever
    // the slider decided when it created its text box.
    label.setEditable (true, false, false);

    if (label.isBeingEdited())
    {
        // The open text editor draws the text itself.
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        const auto alpha = getAlphaFactor (label);
        const auto font = fontForLabel (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        g.drawFittedText (getDisplayText (label), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }

    g.drawRect (label.getLocalBounds().toFloat());
}
} // namespace kestro_gui
