namespace kestro_gui
{
ImageButton::ImageButton (const juce::Image& offImage, const juce::Image& onImage,
                          const juce::String& offTextToUse, const juce::String& onTextToUse)
{
    setInterceptsMouseClicks (false, true);

    offText = offTextToUse;
    onText = onTextToUse;

    button.setClickingTogglesState (true);

    // Off image at rest and under the mouse, on image while on or held down;
    // threshold 0 makes the whole area clickable, transparent pixels included.
    button.setImages (false, true, true,
                      offImage, 1.0f, juce::Colours::transparentBlack,
                      offImage, 1.0f, juce::Colours::transparentBlack,
                      onImage, 1.0f, juce::Colours::transparentBlack,
                      0.0f);

    addAndMakeVisible (button);
    addAndMakeVisible (label);

    const auto isOn = button.getToggleState();
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font ("Helvetica", 10.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, isOn ? juce::Colours::black : juce::Colours::whitesmoke);
    // Clicks on the caption reach the button underneath.
    label.setInterceptsMouseClicks (false, false);
    label.setText (isOn ? onText : offText, juce::dontSendNotification);

    // Runs for user clicks and for toggle changes sent with notification,
    // such as those made by a parameter attachment.
    button.onClick = [this] { updateLabel(); };
}

ImageButton::~ImageButton()
{
    button.onClick = nullptr;
}

void ImageButton::updateLabel()
{
    const auto isOn = button.getToggleState();
    label.setText (isOn ? onText : offText, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, isOn ? juce::Colours::black : juce::Colours::whitesmoke);
}

void ImageButton::paint (juce::Graphics&)
{
}

void ImageButton::resized()
{
    button.setBounds (0, 0, getWidth(), getHeight());
    label.setBounds (0, 0, getWidth(), getHeight());
    // The caption scales with the button.
    label.setFont (juce::Font ("Helvetica", (float) ((double) getWidth() * 0.17), juce::Font::bold));
}
} // namespace kestro_gui
