/*
 * Checks kestro_gui::ImageButton by reading back its toggle state, its caption label and pixels
 * painted into an off-screen image. The fixture tests each get a fresh 100 by 100 button; the
 * later ones build their own to vary size, images and captions. The toggle is driven from code, by
 * a mouse on a desktop window and through a parameter attachment. The caption follows the click
 * message while the picture follows the toggle state at paint time, so it matters how a test
 * switches the button.
 */
#include "GuiTestSupport.h"

#include "PluginProcessor.h"

#include <kestro_modules/kestro_modules.h>

namespace
{
const auto offColour = juce::Colour (0xff313131);
const auto onColour = juce::Colour (0xfffffb8d);

struct ButtonFixture : public ::testing::Test
{
    ButtonFixture() { button.setSize (100, 100); }

    juce::String text() const { return button.getLabel().getText(); }
    juce::Colour textColour() const { return button.getLabel().findColour (juce::Label::textColourId); }
    // The corner pixel lies clear of the short centred caption, so it shows the image alone.
    juce::Colour imageShown() { return gui_test::paintToImage (button).getPixelAt (3, 3); }

    // Solid images keep their colour when stretched from 20 to 100 pixels, which lets the tests
    // compare colours exactly.
    kestro_gui::ImageButton button { gui_test::makeSolidImage (20, 20, offColour),
                                     gui_test::makeSolidImage (20, 20, onColour), "Off", "On" };
};
} // namespace

TEST_F (ButtonFixture, StartsOffWithWhitesmokeTextOverTheOffImage)
{
    EXPECT_FALSE (button.getButton().getToggleState());
    EXPECT_EQ (text(), "Off");
    EXPECT_EQ (textColour(), juce::Colours::whitesmoke);
    EXPECT_EQ (imageShown(), offColour);

    const auto& label = button.getLabel();
    EXPECT_EQ (label.getBounds(), button.getLocalBounds());
    EXPECT_EQ (button.getButton().getBounds(), button.getLocalBounds());
    EXPECT_TRUE (label.getJustificationType() == juce::Justification::centred);
}

TEST_F (ButtonFixture, LabelFollowsToggleChangesMadeWithNotification)
{
    // The synchronous notification runs the listeners before the call returns, so the label can be
    // checked without a message loop.
    button.getButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (text(), "On");
    EXPECT_EQ (textColour(), juce::Colours::black);
    EXPECT_EQ (imageShown(), onColour);

    // Black text is actually painted over the lit image.
    const auto painted = gui_test::paintToImage (button);
    // The lit image has brightness 1.0 and covers the whole button, so a pixel below 0.3 can only
    // come from the caption.
    EXPECT_GT (gui_test::countPixels (painted, [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 0);

    button.getButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (text(), "Off");
    EXPECT_EQ (textColour(), juce::Colours::whitesmoke);
    EXPECT_EQ (imageShown(), offColour);
}

TEST_F (ButtonFixture, ToggleWithoutNotificationLeavesTheLabelUntilTheNextClickMessage)
{
    button.getButton().setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (text(), "Off");
    EXPECT_EQ (textColour(), juce::Colours::whitesmoke);
    // The picture has already switched although the caption still reads Off, since painting reads
    // the toggle state directly.
    EXPECT_EQ (imageShown(), onColour);

    // Setting a state the button already has sends nothing, so it goes silently back to off first
    // to make the next call a real change.
    button.getButton().setToggleState (false, juce::dontSendNotification);
    button.getButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (text(), "On");
}

TEST_F (ButtonFixture, ClickOnTheCaptionTogglesAndTheOnImageShowsWhileHeld)
{
    gui_test::DesktopMouse mouse (button, 100, 100);
    const auto centre = button.getLocalBounds().getCentre();

    // The caption covers the whole button but takes no clicks.
    EXPECT_EQ (button.getComponentAt (centre), &button.getButton());

    mouse.moveTo (centre);
    EXPECT_EQ (imageShown(), offColour); // hovering keeps the off image

    mouse.press (centre);
    // The toggle changes on release, so the lit image seen during the press comes from the button
    // being held down.
    EXPECT_FALSE (button.getButton().getToggleState());
    EXPECT_EQ (imageShown(), onColour);

    mouse.release (centre);
    EXPECT_TRUE (button.getButton().getToggleState());
    EXPECT_EQ (imageShown(), onColour);
    EXPECT_EQ (text(), "On");
    EXPECT_EQ (textColour(), juce::Colours::black);

    // A point near the bottom-left corner, far from the text, shows that the area outside the
    // caption is clickable too.
    mouse.click ({ 5, 95 });
    EXPECT_FALSE (button.getButton().getToggleState());
    EXPECT_EQ (text(), "Off");
}

TEST (ImageButton, CaptionFontFollowsTheWidth)
{
    // The expected height is 0.17 of the width: 65 gives 11.05, 100 gives 17 and 208 gives 35.36.
    kestro_gui::ImageButton button ({}, {}, "Clip", "Clip");
    const struct
    {
        int width;
        float height;
    } cases[] { { 65, 11.05f }, { 100, 17.0f }, { 208, 35.36f } };

    for (const auto& c : cases)
    {
        button.setSize (c.width, c.width);
        const auto font = button.getLabel().getFont();
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.width;
        EXPECT_TRUE (font.isBold());
        EXPECT_EQ (font.getTypefaceName(), "Helvetica");
    }
}

TEST (ImageButton, MissingImagesDrawNoArt)
{
    // With empty captions too, any alpha above 0 would have to come from drawn art, in either
    // toggle state.
    kestro_gui::ImageButton button ({}, {}, "", "");
    button.setSize (50, 50);
    EXPECT_EQ (gui_test::maxAlpha (gui_test::paintToImage (button)), 0);
    button.getButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (gui_test::maxAlpha (gui_test::paintToImage (button)), 0);
}

TEST (ImageButton, FollowsTheProcessorsParameterThroughAnAttachment)
{
    KestrotarnixAudioProcessor processor;
    auto* parameter = processor.treeState.getParameter (KestroParameters::stereoModeID);
    ASSERT_NE (parameter, nullptr);

    // A stored value of on is applied when the attachment is made.
    parameter->setValueNotifyingHost (1.0f);
    kestro_gui::ImageButton button (gui_test::makeSolidImage (20, 20, offColour), gui_test::makeSolidImage (20, 20, onColour),
                                    KestroParameters::stereoModeName, KestroParameters::stereoModeName);
    button.setSize (80, 80);
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.treeState, KestroParameters::stereoModeID, button.getButton());

    EXPECT_TRUE (button.getButton().getToggleState());
    EXPECT_EQ (button.getLabel().getText(), "Mono");
    EXPECT_EQ (button.getLabel().findColour (juce::Label::textColourId), juce::Colours::black);

    // A host change reaches the label.
    parameter->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (button.getButton().getToggleState());
    EXPECT_EQ (button.getLabel().findColour (juce::Label::textColourId), juce::Colours::whitesmoke);

    // A click reaches the parameter.
    {
        // The inner scope ends the mouse before the checks: its destructor moves the pointer away
        // and takes the button off the desktop.
        gui_test::DesktopMouse mouse (button, 80, 80);
        mouse.click ({ 40, 40 });
    }
    EXPECT_EQ (processor.treeState.getRawParameterValue (KestroParameters::stereoModeID)->load(), 1.0f);
    EXPECT_EQ (button.getLabel().findColour (juce::Label::textColourId), juce::Colours::black);

    // The attachment refers to the button and the parameter, so it has to go before either of
    // them.
    attachment.reset();
}
