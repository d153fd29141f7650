namespace kestro_gui
{
ImageButton::ImageButton (const juce::Image& offImage, const juce::Image& onImage,
                          const juce::String& offTextToUse, const juce::String& onTextToUse)
{
    setInterceptsMouseClicks (false, true);

    offText = offTextToUse;
    onText = onTextToUse;

    button.setClickingTogglesState (true);
    button.setLookAndFeel (&imageLook);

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
    button.setLookAndFeel (nullptr);
}

void ImageButton::updateLabel()
{
    const auto isOn = button.getToggleState();
    label.setText (isOn ? onText : offText, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, isOn ? juce::Colours::black : juce::Colours::whitesmoke);
}

void ImageButton::StretchedImageLook::drawImageButton (juce::Graphics& g, juce::Image* image,
                                                       int imageX, int imageY, int imageW, int imageH,
                                                       const juce::Colour& overlayColour, float imageOpacity,
                                                       juce::ImageButton& imageButton)
{
    // An overlay fills the image's shape with a colour: drawn as JUCE draws it.
    if (! overlayColour.isTransparent())
    {
        juce::LookAndFeel_V4::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, imageButton);
        return;
    }

    if (! imageButton.isEnabled())
        imageOpacity *= 0.3f;

    auto* slot = &kept[nextToReplace];

    for (auto& k : kept)
        if (k.source == *image)
            slot = &k;

    if (slot->source != *image)
    {
        slot->source = *image;
        slot->stretched.clear();
        nextToReplace = (nextToReplace + 1) % kept.size();
    }

    const juce::Rectangle<int> area (imageX, imageY, imageW, imageH);
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (image->getBounds().toFloat(), area.toFloat());

    // Kept at full opacity; the opacity applies as the copy is drawn.
    g.setOpacity (imageOpacity);
    slot->stretched.draw (g, imageButton, area, 0, [&] (juce::Graphics& k) { k.drawImageTransformed (*image, placement, false); });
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
