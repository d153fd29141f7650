#include "PluginEditor.h"

#include "x11/BareServerErrors.h"
#include "EmbeddedImages.h"
#include "ParameterTable.h"

#include <algorithm>
#include <cmath>

namespace images = tarnix::images;

namespace
{
constexpr int textBoxHeight = 16;
constexpr int meterIntervalMs = 20;

// Used when the desktop knows no display, or reports one with no usable
// width: the size a common 1920-pixel screen gives.
constexpr float fallbackDisplayWidth = 1920.0f;

// Any real display lies in between; outside, the window's sizes would be
// empty or too large for an int.
constexpr float smallestDisplayWidth = 1.0f;
constexpr float largestDisplayWidth = 100000.0f;

float usableDisplayWidth (float displayWidth)
{
    return displayWidth >= smallestDisplayWidth && displayWidth <= largestDisplayWidth ? displayWidth : fallbackDisplayWidth;
}

// A stored size brought inside the limits before it becomes an int: what the
// constrainer would make of it, without converting a float that no int holds.
int withinLimits (float size, int minimum, int maximum)
{
    return (int) juce::jlimit ((float) minimum, (float) maximum, size);
}
} // namespace

float KestrotarnixAudioProcessorEditor::getPrimaryDisplayWidth()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return usableDisplayWidth ((float) display->userArea.getWidth());

    return fallbackDisplayWidth;
}

KestrotarnixAudioProcessorEditor::KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor& p)
    : KestrotarnixAudioProcessorEditor (p, getPrimaryDisplayWidth())
{
}

KestrotarnixAudioProcessorEditor::KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor& p, float displayWidth)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p)
{
    // Before the window exists: a host without a window manager must not see its errors.
    tarnix::x11::dropWindowManagerAtomErrors();

    // Held until the end of construction; the background and the logo stay in
    // the cache for the first paint.
    const auto preloaded = images::preloadAll();

    addAndMakeVisible (header);

    const auto faderImage = images::load (images::faderStrip);
    const auto dialImage = images::load (images::dialStrip);
    const auto buttonOff = images::load (images::buttonOff);
    const auto buttonOn = images::load (images::buttonOn);
    auto& treeState = audioProcessor.treeState;

    for (const auto& row : KestroParameters::parameterTable)
    {
        if (row.isSwitch())
        {
            auto* button = buttons.add (new kestro_gui::ImageButton (buttonOff, buttonOn, row.name, row.name));
            buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (treeState, row.id, button->getButton()));
            // With its children: anywhere over the button, its caption included, shows its help.
            button->getButton().addMouseListener (this, true);
            helpTexts.push_back ({ &button->getButton(), row.help });
            addAndMakeVisible (button);
            continue;
        }

        const auto isFader = row.group == KestroParameters::EditorGroup::fader;
        auto* slider = (isFader ? ioSliders : mainSliders).add (new kestro_gui::ImageFader());
        sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (treeState, row.id, *slider));
        slider->setFilmStrip (isFader ? faderImage : dialImage, (isFader ? images::faderStrip : images::dialStrip).numFrames);
        slider->setName (row.name);
        slider->setSliderStyle (isFader ? juce::Slider::LinearVertical : juce::Slider::RotaryVerticalDrag);
        // Not the text box: pointing at the value box counts as leaving the control.
        slider->addMouseListener (this, false);
        helpTexts.push_back ({ slider, row.help });
        addAndMakeVisible (slider);
    }

    vuMeter.setImages (images::load (images::meterNeedleStrip), images::meterNeedleStrip.numFrames,
                       images::load (images::meterScale), images::load (images::meterFace));
    addAndMakeVisible (vuMeter);

    startTimer (meterIntervalMs);

    // Added last so that it lies above the header.
    addAndMakeVisible (helpLabel);
    helpLabel.setJustificationType (juce::Justification::centred);
    helpLabel.setColour (juce::Label::textColourId, juce::Colours::whitesmoke.withAlpha ((juce::uint8) 0x80));

    const auto defaultWidth = kestro_utils::PluginWindow::getDefaultWidth (usableDisplayWidth (displayWidth));
    const auto defaultHeight = (float) (0.6666666666666666 * defaultWidth);

    // Limits always come from the defaults, never from a restored size.
    const auto minimumWidth = (int) (0.65 * defaultWidth), minimumHeight = (int) (0.65 * defaultHeight);
    const auto maximumWidth = (int) (2.0 * defaultWidth), maximumHeight = (int) (2.0 * defaultHeight);

    // No stored width, or a size that is no number (a damaged project), counts
    // as none; any other stored size is corrected into the limits.
    const float storedWidth = audioProcessor.windowWidth;
    const float storedHeight = audioProcessor.windowHeight;

    if (storedWidth != 0.0f && std::isfinite (storedWidth) && std::isfinite (storedHeight))
        setSize (withinLimits (storedWidth, minimumWidth, maximumWidth), withinLimits (storedHeight, minimumHeight, maximumHeight));
    else
        setSize ((int) defaultWidth, (int) defaultHeight);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (1.5);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    // A right-click on the header or the help line opens the preset menu as on the background.
    header.addMouseListener (this, true);
    helpLabel.addMouseListener (this, false);
}

KestrotarnixAudioProcessorEditor::~KestrotarnixAudioProcessorEditor()
{
    stopTimer();

    for (auto& [source, text] : helpTexts)
        source->removeMouseListener (this);

    header.removeMouseListener (this);
    helpLabel.removeMouseListener (this);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto* source = event.eventComponent;
    const bool onBackground = source == this || source == &helpLabel || source == &header || header.isParentOf (source);

    if (onBackground && event.mods.isPopupMenu())
        presetMenu.show();
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    for (auto& [source, text] : helpTexts)
        if (event.eventComponent == source)
            helpLabel.setText (text, juce::dontSendNotification);
}

void KestrotarnixAudioProcessorEditor::mouseExit (const juce::MouseEvent& event)
{
    for (auto& [source, text] : helpTexts)
        if (event.eventComponent == source)
            helpLabel.setText ({}, juce::dontSendNotification);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Fetched on every paint: the cache keeps it decoded while it is in use.
    const auto background = images::load (images::panelBackground);

    // Stretching 2000 x 1200 pixels is most of a full repaint, and the meter
    // repaints its part of it 50 times a second. At one device pixel per
    // window pixel the stretched window is kept and copied instead; other
    // scales draw directly, so nothing is ever shown at a lower resolution.
    if (! background.isValid() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.fillAll (juce::Colours::black);

        if (background.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImage (background, getPanelArea(), juce::RectanglePlacement::stretchToFit);
        }

        return;
    }

    if (stretchedBackgroundSource != background || stretchedBackground.getBounds() != getLocalBounds())
        makeStretchedBackground (background);

    g.setOpacity (1.0f);
    g.drawImageAt (stretchedBackground, 0, 0);
}

juce::Rectangle<float> KestrotarnixAudioProcessorEditor::getPanelArea() const
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto w = (float) (0.9 * W);
    const auto h = (float) (0.82 * H);
    return { ((float) W - w) * 0.5f, (float) (0.13 * H), w, h };
}

void KestrotarnixAudioProcessorEditor::makeStretchedBackground (const juce::Image& background)
{
    stretchedBackgroundSource = background;

    if (getLocalBounds().isEmpty())
    {
        stretchedBackground = {};
        return;
    }

    if (stretchedBackground.getBounds() == getLocalBounds())
        stretchedBackground.clear (getLocalBounds(), juce::Colours::black);
    else
        stretchedBackground = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);

    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (background.getBounds().toFloat(), getPanelArea());
    kestro_gui::drawOpaqueStretched (stretchedBackground, background, placement);
}

//==============================================================================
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

    // Stretched now rather than in the first paint at the new size.
    if (const auto background = images::load (images::panelBackground); background.isValid())
        makeStretchedBackground (background);

    audioProcessor.storeWindowSize (W, H);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::timerCallback()
{
    const auto level = audioProcessor.meterLevel.getNextValue();
    const auto reading = level > 0.0 ? (float) std::max (-100.0, 20.0 * std::log10 (level)) : -100.0f;

    vuMeter.getMeterSlider().setValue (reading, juce::sendNotificationAsync);
}
