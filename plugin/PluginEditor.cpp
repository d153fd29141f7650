#include "PluginEditor.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int filmStripFrames = 256;
constexpr int textBoxHeight = 16;
constexpr int meterIntervalMs = 20;

// Used when the desktop knows no display: the size a common 1920-pixel screen gives.
constexpr float fallbackDisplayWidth = 1920.0f;

juce::Image loadImage (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

float KestrotarnixAudioProcessorEditor::getPrimaryDisplayWidth()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return (float) display->userArea.getWidth();

    return fallbackDisplayWidth;
}

KestrotarnixAudioProcessorEditor::KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor& p)
    : KestrotarnixAudioProcessorEditor (p, getPrimaryDisplayWidth())
{
}

KestrotarnixAudioProcessorEditor::KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor& p, float displayWidth)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      ioSliderHelpTexts ({
          "Controls the gain of the signal coming into the plugin. Positive values will increase distortion if the Track button is on.",
          "Controls the volume of the signal coming out of the plugin (master volume).",
      }),
      mainSliderHelpTexts ({
          "Constrains the frequency response while distorting the mid range to model vintage audio recordings.",
          "Controls the volume of synthesized noise modeling the hiss of tape and vintage audio equiptment.",
          "Controls the volume of synthesized crackle to model vinyl dust and dirty potentiometers.",
          "Contols the frequency of an LFO modulating the amplitued of the hiss.",
      }),
      buttonHelpTexts ({
          "Toggles the input from the DAW track on and off. Off means you only hear the hiss and dust. Some DAWs require audio for this to run, though. Try kick-starting with an audio clip if it doesn't work.",
          "Sums the signal to mono in case you REALLY want that old-school recording vibe.",
          "Limits the output volume of the plugin with a hard clipper so that nothing blows up.",
      })
{
    auto& treeState = audioProcessor.treeState;

    addAndMakeVisible (header);

    const auto faderStrip = loadImage (BinaryData::fader_strip_png, BinaryData::fader_strip_pngSize);

    for (const auto& param : audioProcessor.parameterMap.getIoSliderParams())
    {
        auto* fader = ioSliders.add (new kestro_gui::ImageFader());
        ioSliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (treeState, param.paramID, *fader));
        fader->setFilmStrip (faderStrip, filmStripFrames);
        fader->setName (param.paramName);
        fader->setSliderStyle (juce::Slider::LinearVertical);
        // Not the text box: pointing at the value box counts as leaving the control.
        fader->addMouseListener (this, false);
        addAndMakeVisible (fader);
    }

    const auto dialStrip = loadImage (BinaryData::dial_strip_png, BinaryData::dial_strip_pngSize);

    for (const auto& param : audioProcessor.parameterMap.getMainSliderParams())
    {
        auto* dial = mainSliders.add (new kestro_gui::ImageFader());
        mainSliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (treeState, param.paramID, *dial));
        dial->setFilmStrip (dialStrip, filmStripFrames);
        dial->setName (param.paramName);
        dial->addMouseListener (this, false);
        dial->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        addAndMakeVisible (dial);
    }

    const auto buttonOff = loadImage (BinaryData::button_off_png, BinaryData::button_off_pngSize);
    const auto buttonOn = loadImage (BinaryData::button_on_png, BinaryData::button_on_pngSize);

    for (const auto& param : audioProcessor.parameterMap.getButtonParams())
    {
        auto* button = buttons.add (new kestro_gui::ImageButton (buttonOff, buttonOn, param.paramName, param.paramName));
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (treeState, param.paramID, button->getButton()));
        // With its children: anywhere over the button, its caption included, shows its help.
        button->getButton().addMouseListener (this, true);
        addAndMakeVisible (button);
    }

    vuMeter.setImages (loadImage (BinaryData::meter_needle_strip_png, BinaryData::meter_needle_strip_pngSize),
                       loadImage (BinaryData::meter_scale_png, BinaryData::meter_scale_pngSize),
                       loadImage (BinaryData::meter_face_png, BinaryData::meter_face_pngSize));
    addAndMakeVisible (vuMeter);

    startTimer (meterIntervalMs);

    // Added last so that it lies above the header.
    addAndMakeVisible (helpLabel);
    helpLabel.setJustificationType (juce::Justification::centred);
    helpLabel.setColour (juce::Label::textColourId, juce::Colours::whitesmoke.withAlpha ((juce::uint8) 0x80));

    const auto defaultWidth = kestro_utils::PluginWindow::getDefaultWidth (displayWidth);
    const auto defaultHeight = (float) (0.6666666666666666 * defaultWidth);

    // A stored width means a stored size, even with a height of 0: the
    // constrainer below corrects it.
    const float storedWidth = audioProcessor.windowWidth;
    const float storedHeight = audioProcessor.windowHeight;

    if (storedWidth != 0.0f)
        setSize ((int) storedWidth, (int) storedHeight);
    else
        setSize ((int) defaultWidth, (int) defaultHeight);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (1.5);

    // Limits always come from the defaults, never from a restored size.
    setResizeLimits ((int) (0.65 * defaultWidth),
                     (int) (0.65 * defaultHeight),
                     (int) (2.0 * defaultWidth),
                     (int) (2.0 * defaultHeight));
}

KestrotarnixAudioProcessorEditor::~KestrotarnixAudioProcessorEditor()
{
    stopTimer();

    for (auto* dial : mainSliders)
        dial->removeMouseListener (this);

    for (auto* fader : ioSliders)
        fader->removeMouseListener (this);

    for (auto* button : buttons)
        button->getButton().removeMouseListener (this);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    const auto* source = event.eventComponent;

    for (int i = 0; i < mainSliders.size(); ++i)
        if (source == mainSliders[i])
            helpLabel.setText (mainSliderHelpTexts[i], juce::dontSendNotification);

    for (int i = 0; i < ioSliders.size(); ++i)
        if (source == ioSliders[i])
            helpLabel.setText (ioSliderHelpTexts[i], juce::dontSendNotification);

    for (int i = 0; i < buttons.size(); ++i)
        if (source == &buttons[i]->getButton())
            helpLabel.setText (buttonHelpTexts[i], juce::dontSendNotification);
}

void KestrotarnixAudioProcessorEditor::mouseExit (const juce::MouseEvent& event)
{
    const auto* source = event.eventComponent;

    for (int i = 0; i < mainSliders.size(); ++i)
        if (source == mainSliders[i])
            helpLabel.setText ({}, juce::dontSendNotification);

    for (int i = 0; i < ioSliders.size(); ++i)
        if (source == ioSliders[i])
            helpLabel.setText ({}, juce::dontSendNotification);

    for (int i = 0; i < buttons.size(); ++i)
        if (source == &buttons[i]->getButton())
            helpLabel.setText ({}, juce::dontSendNotification);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // Fetched on every paint: the cache keeps it decoded while it is in use.
    const auto background = loadImage (BinaryData::panel_background_png, BinaryData::panel_background_pngSize);

    if (background.isValid())
    {
        const auto W = getWidth();
        const auto H = getHeight();
        const auto w = (float) (0.9 * W);
        const auto h = (float) (0.82 * H);
        const auto x = ((float) W - w) * 0.5f;
        const auto y = (float) (0.13 * H);

        g.setOpacity (1.0f);
        g.drawImage (background, { x, y, w, h }, juce::RectanglePlacement::stretchToFit);
    }
}

void KestrotarnixAudioProcessorEditor::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    header.setBounds (0, 0, W, (int) (0.1 * H));
    helpLabel.setBounds ((int) (0.2 * W), 0, (int) (0.75 * W), (int) (0.1 * H));
    helpLabel.setFont (juce::Font ("Helvetica", (float) std::max (10.0, 0.015 * W), juce::Font::bold));

    const auto faderWidth = 0.075 * W;
    auto faderX = 0.125 * W;

    for (auto* fader : ioSliders)
    {
        fader->setBounds ((int) faderX, (int) (0.26 * H), (int) faderWidth, (int) (0.6 * H));
        fader->setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (float) faderWidth, textBoxHeight);
        faderX += 9.0 * faderWidth;
    }

    const auto dialSize = 0.11 * W;
    auto dialX = ioSliders.isEmpty() ? 0.0 : 1.1 * (ioSliders[0]->getX() + ioSliders[0]->getWidth());

    for (auto* dial : mainSliders)
    {
        dial->setBounds ((int) dialX, (int) (0.58 * H), (int) dialSize, (int) dialSize);
        dial->setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (float) (0.8 * dialSize), textBoxHeight);
        dialX += 1.36 * dialSize;
    }

    const auto buttonSize = 0.065 * W;
    auto buttonX = 0.4 * W;

    for (auto* button : buttons)
    {
        button->setBounds ((int) buttonX, (int) (0.83 * H), (int) buttonSize, (int) buttonSize);
        buttonX += buttonSize;
    }

    vuMeter.setBounds ((int) (0.345 * W), (int) (0.18 * H), (int) (0.3 * W), (int) (0.3 * H));

    audioProcessor.variableTree.setProperty ("width", W, nullptr);
    audioProcessor.variableTree.setProperty ("height", H, nullptr);
    audioProcessor.windowWidth = (float) W;
    audioProcessor.windowHeight = (float) H;
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::timerCallback()
{
    const auto level = audioProcessor.meterLevel.getNextValue();
    const auto reading = level > 0.0 ? (float) std::max (-100.0, 20.0 * std::log10 (level)) : -100.0f;

    vuMeter.getMeterSlider().setValue (reading, juce::sendNotificationAsync);
}
