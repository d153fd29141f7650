namespace kestro_gui
{
ImageFader::ImageFader()
{
    // The strip draws everything: JUCE's own track, thumb and arc stay invisible,
    // and the value text is a half-transparent whitesmoke.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::whitesmoke.withAlpha ((juce::uint8) 0x80));
    setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);

    setLookAndFeel (&dialLabelLook);
}

ImageFader::~ImageFader()
{
    // The look is a member and dies before the Slider base: detach it first.
    setLookAndFeel (nullptr);
}

void ImageFader::setFilmStrip (const juce::Image& image, int frameCount)
{
    filmStrip = image;
    numFrames = frameCount;
    shownFrame.clear();

    if (numFrames > 0)
    {
        frameWidth = filmStrip.getWidth();
        frameHeight = filmStrip.getHeight() / numFrames;
    }
    else
    {
        frameWidth = 0;
        frameHeight = 0;
    }

    repaint();
}

int ImageFader::getCurrentFrameIndex()
{
    if (numFrames <= 0)
        return 0;

    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto index = (int) ((float) (numFrames - 1) * proportion);

    // A value outside the range (a range changed under a stored value) stays on the strip.
    return juce::jlimit (0, numFrames - 1, index);
}

void ImageFader::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid() || numFrames <= 0)
    {
        g.setColour (juce::Colours::whitesmoke);
        g.setFont (12.0f);
        g.drawText ("No image or num frames.", getLocalBounds().toFloat(), juce::Justification::centred, true);
        return;
    }

    const auto frameIndex = getCurrentFrameIndex();
    shownFrame.draw (g, *this, getLocalBounds(), frameIndex, [this, frameIndex] (juce::Graphics& kept) { drawFrame (kept, frameIndex); });
}

void ImageFader::drawFrame (juce::Graphics& g, int frameIndex) const
{
    // The frame is stretched over the whole component, text box area included.
    g.drawImage (filmStrip,
                 0, 0, getWidth(), getHeight(),
                 0, frameIndex * frameHeight, frameWidth, frameHeight);
}

void ImageFader::resized()
{
    juce::Slider::resized();

    // Stretched now rather than in the first paint at the new size.
    if (filmStrip.isValid() && numFrames > 0)
    {
        const auto frameIndex = getCurrentFrameIndex();
        shownFrame.prepare (*this, getLocalBounds(), frameIndex, [this, frameIndex] (juce::Graphics& kept) { drawFrame (kept, frameIndex); });
    }
}
} // namespace kestro_gui
