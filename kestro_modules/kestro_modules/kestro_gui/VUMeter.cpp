/*
 * Draws a needle meter as two kept layers: a dial of face and scale, and above it one frame of a
 * filmstrip chosen by the slider's value. A reading passes through the slider's skewed range to a
 * frame index, which is also the key that tells the needle's cache to redraw. Painting and
 * resizing go through the same two caches with the same keys and area, so an image made on resize
 * serves the next paint. New images must drop both caches and the measured needle area together.
 */
namespace kestro_gui
{
VUMeter::VUMeter()
{
    // Purely a display: mouse events pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);

    // The slider only holds the reading; its range, step and skew place the needle,
    // spreading the upper part of the scale.
    meterSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    meterSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, true, 1, 1);
    meterSlider.setRange (-20.0, 3.0, 0.1);
    // A skew above 1 raises the linear position to that power: 0 dB lies 20/23 = 0.87 along the
    // range and lands at 0.87^1.85, about 0.77, while -8.5 dB, the linear middle, lands at about
    // 0.28.
    meterSlider.setSkewFactor (1.85, false);
    // The slider is a visible child lying over the whole meter, so its colours are transparent to
    // let the artwork show through.
    meterSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    meterSlider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    meterSlider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentBlack);
    meterSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    meterSlider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    meterSlider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
    meterSlider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (meterSlider);
}

VUMeter::~VUMeter() = default;

void VUMeter::mouseDown (const juce::MouseEvent&) {}
void VUMeter::mouseDrag (const juce::MouseEvent&) {}
void VUMeter::mouseUp (const juce::MouseEvent&) {}

void VUMeter::setImages (const juce::Image& newNeedleStrip, int numNeedleFrames, const juce::Image& newScaleImage,
                         const juce::Image& newFaceImage)
{
    needleStrip = newNeedleStrip;
    numFrames = juce::jmax (0, numNeedleFrames);
    scaleImage = newScaleImage;
    faceImage = newFaceImage;

    // Whole rows only: a strip 1000 rows high with 30 frames gives 33 per frame, and the last 10
    // rows go unused. A null strip, or fewer rows than frames, gives 0, which paint and resized
    // test before dividing by it or drawing.
    frameHeight = numFrames > 0 ? needleStrip.getHeight() / numFrames : 0;
    frameWidth = needleStrip.getWidth();

    // The caches compare area, scale and key but not the images, so without this the old artwork
    // would stay on screen.
    dial.clear();
    needle.clear();
    changingInStrip.reset();

    repaint();
}

int VUMeter::getCurrentFrameIndex()
{
    if (numFrames <= 0)
        return 0;

    const auto proportion = (float) meterSlider.valueToProportionOfLength (meterSlider.getValue());
    // Truncates, so with 61 frames 0 dB gives 60 * 0.77 = 46, and the last frame appears only at
    // the top of the range.
    return juce::jlimit (0, numFrames - 1, (int) ((float) (numFrames - 1) * proportion));
}

void VUMeter::paint (juce::Graphics& g)
{
    if (! needleStrip.isValid() || ! scaleImage.isValid() || ! faceImage.isValid())
    {
        g.setColour (juce::Colours::whitesmoke);
        g.setFont (12.0f);
        g.drawText ("You didn't set the images.", getLocalBounds().toFloat(), juce::Justification::centred, true);
    }

    // The key is constant because the dial doesn't depend on the reading; only a new size, scale
    // or pixel offset, or a clear, makes it again.
    if (faceImage.isValid() || scaleImage.isValid())
        dial.draw (g, *this, getLocalBounds(), 0, [this] (juce::Graphics& kept) { drawDial (kept); });

    if (needleStrip.isValid() && frameHeight > 0)
    {
        const auto frameIndex = getCurrentFrameIndex();
        needle.draw (
            g, *this, getLocalBounds(), frameIndex, [this] { return needleChangingArea(); },
            [this, frameIndex] (juce::Graphics& kept) { drawNeedle (kept, frameIndex); });
    }
}

void VUMeter::drawDial (juce::Graphics& g) const
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Face and scale sit centred behind the housing's window.
    if (faceImage.isValid())
    {
        // At 200 x 100 the face is 136 x 68 at (32, 19.3). The 10 pixels added to y are the same
        // fixed shift the needle frame gets, and don't grow with the meter.
        const auto fw = (float) (0.68 * w);
        const auto fh = (float) (0.68 * h);
        g.drawImage (faceImage, { ((float) w - fw) * 0.5f, (float) (0.093 * h + 10.0), fw, fh },
                     juce::RectanglePlacement::stretchToFit);
    }

    if (scaleImage.isValid())
    {
        const auto sw = (float) (0.6 * w);
        const auto sh = (float) (0.36 * h);
        g.drawImage (scaleImage, { ((float) w - sw) * 0.5f, (float) (0.2 * h + 10.0), sw, sh },
                     juce::RectanglePlacement::stretchToFit);
    }
}

void VUMeter::drawNeedle (juce::Graphics& g, int frameIndex) const
{
    // The housing frame is shifted 10 pixels down; its bottom rows are clipped.
    g.drawImage (needleStrip,
                 0, 10, getWidth(), getHeight(),
                 0, frameIndex * frameHeight, frameWidth, frameHeight);
}

// Scans the strip once and stores the result even when it is empty, so identical frames aren't
// scanned again.
juce::Rectangle<int> VUMeter::needleChangingArea()
{
    if (! changingInStrip.has_value())
    {
        // Where any frame differs from the first: the needle's sweep; the
        // housing around it is the same in every frame. Each pixel's bits
        // that differ in any frame are gathered first, frame by frame.
        const juce::Image::BitmapData pixels (needleStrip, juce::Image::BitmapData::readOnly);
        const auto rowBytes = frameWidth * pixels.pixelStride;
        std::vector<juce::uint8> differing ((size_t) (rowBytes * frameHeight));

        // Comparing with the first frame is enough: a pixel that differs between two later frames
        // must differ from the first in at least one of them.
        for (int frame = 1; frame < numFrames; ++frame)
        {
            for (int y = 0; y < frameHeight; ++y)
            {
                const auto* first = pixels.getLinePointer (y);
                const auto* row = pixels.getLinePointer (frame * frameHeight + y);
                auto* bits = differing.data() + y * rowBytes;

                for (int i = 0; i < rowBytes; ++i)
                    bits[i] |= (juce::uint8) (first[i] ^ row[i]);
            }
        }

        juce::Rectangle<int> changing;

        for (int y = 0; y < frameHeight; ++y)
        {
            for (int x = 0; x < frameWidth; ++x)
            {
                const auto* bits = differing.data() + y * rowBytes + x * pixels.pixelStride;

                if (std::any_of (bits, bits + pixels.pixelStride, [] (juce::uint8 b) { return b != 0; }))
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    changing = changing.isEmpty() ? pixel : changing.getUnion (pixel);
                }
            }
        }

        changingInStrip = changing;
    }

    if (changingInStrip->isEmpty())
        return {};

    // In the meter's coordinates, with a frame pixel more all round, which the
    // filter blends into its neighbours.
    const auto scaleX = (float) getWidth() / (float) frameWidth;
    const auto scaleY = (float) getHeight() / (float) frameHeight;
    const auto inFrame = changingInStrip->expanded (1).toFloat();

    // The shift of 10 must match drawNeedle, or parts of the old needle would remain. With 400 x
    // 200 frames in a 200 x 100 meter, a change at (100, 40) sized 200 x 120 grows to (99, 39)
    // sized 202 x 122, then maps to (49, 29) sized 102 x 62.
    return juce::Rectangle<float> (inFrame.getX() * scaleX, 10.0f + inFrame.getY() * scaleY,
                                   inFrame.getWidth() * scaleX, inFrame.getHeight() * scaleY)
        .getSmallestIntegerContainer();
}

void VUMeter::resized()
{
    meterSlider.setBounds (0, 0, getWidth(), getHeight());

    // Made now rather than in the first paint at the new size.
    if (faceImage.isValid() || scaleImage.isValid())
        dial.prepare (*this, getLocalBounds(), 0, [this] (juce::Graphics& kept) { drawDial (kept); });

    if (needleStrip.isValid() && frameHeight > 0)
    {
        const auto frameIndex = getCurrentFrameIndex();
        needle.prepare (*this, getLocalBounds(), frameIndex, [this, frameIndex] (juce::Graphics& kept) { drawNeedle (kept, frameIndex); });
    }
}
} // namespace kestro_gui
