/*
 * Checks which text a slider's text box displays and how it is drawn: the slider's name at rest,
 * its value while the mouse is on the slider. The fixture puts an ImageFader under a simulated
 * desktop mouse and asks CustomDialLabel for the displayed text, while other tests compare
 * snapshots pixel by pixel or by their strongest alpha. The text box belongs to the slider, which
 * may replace it, so a pointer to it holds just until the slider rebuilds it.
 */
#include "GuiTestSupport.h"

#include <kestro_modules/kestro_modules.h>

using kestro_gui::CustomDialLabel;

namespace
{
// Looks through the direct children and returns the first Label, or null if there is none, so
// callers assert before using it.
juce::Label* findTextBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

// A named fader with its text box below, on the desktop so the real mouse can reach it.
struct HoverFixture : public ::testing::Test
{
    HoverFixture()
    {
        fader.setName ("Age");
        fader.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 16);
        // An interval of 0 means no snapping, so values such as 12.34 reach the label unrounded.
        // The limits leave room for -9999.25.
        fader.setRange (-10000.0, 10000.0, 0.0);
        mouse = std::make_unique<gui_test::DesktopMouse> (fader, 100, 120);
        textBox = findTextBox (fader);
    }

    juce::String shown() const { return CustomDialLabel::getDisplayText (*textBox); }

    kestro_gui::ImageFader fader;
    // Declared after fader, so it is destroyed before the component it was given.
    std::unique_ptr<gui_test::DesktopMouse> mouse;
    juce::Label* textBox = nullptr;
    // Must lie on the slider but off its text box, where hovering would keep the name.
    const juce::Point<int> onDial { 50, 40 };
};
} // namespace

TEST_F (HoverFixture, ShowsTheNameAtRestAndTheValueWhileTheMouseIsOnTheSlider)
{
    ASSERT_NE (textBox, nullptr);
    fader.setValue (-3.5);
    EXPECT_EQ (shown(), "Age");

    mouse->moveTo (onDial);
    ASSERT_TRUE (fader.isMouseOver());
    EXPECT_EQ (shown(), "-3.5");

    // The cases show at most two decimals with trailing zeros dropped: 1234.5678 rounds to
    // 1234.57, and 0.1 + 0.2, slightly above 0.3 as a double, still reads 0.3.
    const struct
    {
        double value;
        const char* text;
    } cases[] {
        { -3.5, "-3.5" },
        { 0.0, "0" },
        { 12.34, "12.34" },
        { 0.01, "0.01" },
        { 1234.5678, "1234.57" },
        { 0.1 + 0.2, "0.3" },
        { -9999.25, "-9999.25" },
    };

    for (const auto& c : cases)
    {
        fader.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (shown(), c.text) << c.value;
    }

    fader.setValue (5.0, juce::dontSendNotification);
    // The suffix is appended as given, so the space in "5 dB" comes from the suffix itself and
    // "5%" has none.
    fader.setTextValueSuffix (" dB");
    EXPECT_EQ (shown(), "5 dB");
    fader.setTextValueSuffix ("%");
    EXPECT_EQ (shown(), "5%");

    mouse->moveTo ({ -20, -20 });
    EXPECT_EQ (shown(), "Age");
}

TEST_F (HoverFixture, PointerOverTheTextBoxKeepsTheName)
{
    ASSERT_NE (textBox, nullptr);
    mouse->moveTo (textBox->getBounds().getCentre());
    // The true includes child components: the mouse is over the text box, a child, so the plain
    // isMouseOver() would not count it.
    ASSERT_TRUE (fader.isMouseOver (true));
    EXPECT_EQ (shown(), "Age");
}

TEST_F (HoverFixture, HoldingTheMouseButtonOnTheSliderShowsTheValue)
{
    ASSERT_NE (textBox, nullptr);
    mouse->press (onDial);
    fader.setValue (7.25, juce::dontSendNotification);
    EXPECT_EQ (shown(), "7.25");
    mouse->release (onDial);
}

TEST_F (HoverFixture, PaintedTextIsTheNameOrValueNeverTheLabelsOwnText)
{
    ASSERT_NE (textBox, nullptr);
    // A colour change makes the slider build a new text box.
    fader.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    // The fixture's pointer refers to the old box, so it must be fetched again before any use.
    textBox = findTextBox (fader);
    fader.setValue (1.0);
    const auto atRest = textBox->createComponentSnapshot (textBox->getLocalBounds());
    // Without visible text, the comparisons below could match two blank images.
    ASSERT_GT (gui_test::maxAlpha (atRest), 0);

    // The slider rewrites its text box's own text; the drawing does not change.
    fader.setValue (2.0);
    textBox->setText ("zzz", juce::dontSendNotification);
    EXPECT_TRUE (gui_test::imagesEqual (textBox->createComponentSnapshot (textBox->getLocalBounds()), atRest));

    fader.setName ("Hiss");
    // Shows that the comparison does notice different text, so the match above means something.
    EXPECT_FALSE (gui_test::imagesEqual (textBox->createComponentSnapshot (textBox->getLocalBounds()), atRest));
    fader.setName ("Age");

    mouse->moveTo (onDial);
    EXPECT_FALSE (gui_test::imagesEqual (textBox->createComponentSnapshot (textBox->getLocalBounds()), atRest));
}

TEST (CustomDialLabel, DisabledFaderDrawsAtHalfAlpha)
{
    kestro_gui::ImageFader fader;
    fader.setName ("Movement");
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 20);
    fader.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    // With the outline invisible, the strongest alpha in the snapshot comes from the text alone.
    fader.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    fader.setSize (100, 120);
    auto* textBox = findTextBox (fader);
    ASSERT_NE (textBox, nullptr);

    EXPECT_EQ (gui_test::maxAlpha (textBox->createComponentSnapshot (textBox->getLocalBounds())), 255);
    EXPECT_FLOAT_EQ (CustomDialLabel::getAlphaFactor (*textBox), 1.0f);

    fader.setEnabled (false);
    EXPECT_FLOAT_EQ (CustomDialLabel::getAlphaFactor (*textBox), 0.5f);
    // Half of 255 is 127.5, hence 128 with a tolerance of 1.
    EXPECT_NEAR (gui_test::maxAlpha (textBox->createComponentSnapshot (textBox->getLocalBounds())), 128, 1);
}

TEST (CustomDialLabel, LabelOutsideASliderDrawsOnlyBackgroundAndOutline)
{
    CustomDialLabel look;
    juce::Component parent;
    juce::Label label ({}, "Some text");
    parent.addAndMakeVisible (label);
    parent.setLookAndFeel (&look);
    label.setBounds (0, 0, 60, 20);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::darkblue);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);

    // The parent is no slider, so there is neither a name nor a value to show, and the label's own
    // text is not used instead.
    EXPECT_EQ (CustomDialLabel::getDisplayText (label), juce::String());

    auto painted = label.createComponentSnapshot (label.getLocalBounds());
    // The 60 x 20 label less a one-pixel outline on every side leaves 58 x 18 starting at (1, 1).
    const auto inner = juce::Rectangle<int> (1, 1, 58, 18);
    const auto bg = juce::Colours::darkblue.getARGB();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (painted.getPixelAt (x, y).getARGB(), inner.contains (x, y) ? bg : juce::Colours::red.getARGB())
                << x << "," << y;

    // Disabled: the outline at half alpha.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    // Disabling the parent is enough, as a JUCE component counts as enabled just while its parents
    // are too.
    parent.setEnabled (false);
    painted = label.createComponentSnapshot (label.getLocalBounds());
    EXPECT_NEAR (painted.getPixelAt (0, 10).getAlpha(), 128, 1);
    EXPECT_GE (painted.getPixelAt (0, 10).getRed(), 250); // premultiplied storage rounds
    EXPECT_EQ (painted.getPixelAt (0, 10).getGreen(), 0);
    EXPECT_EQ (painted.getPixelAt (30, 10).getAlpha(), 0);

    // The component does not own its look, so it is detached before look is destroyed.
    parent.setLookAndFeel (nullptr);
}

TEST (CustomDialLabel, DrawingMakesTheLabelEditableBySingleClick)
{
    kestro_gui::ImageFader fader;
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 100, 16);
    fader.setSize (100, 120);
    auto* textBox = findTextBox (fader);
    ASSERT_NE (textBox, nullptr);
    // Starts from the opposite of all three expectations below, so each of them can hold just if
    // painting changed the flag.
    textBox->setEditable (false, true, true);

    gui_test::paintToImage (fader);
    EXPECT_TRUE (textBox->isEditableOnSingleClick());
    EXPECT_FALSE (textBox->isEditableOnDoubleClick());
    EXPECT_FALSE (textBox->doesLossOfFocusDiscardChanges());
}

TEST (CustomDialLabel, FontHeightFollowsTheLabelWidth)
{
    juce::Label label;
    // The height is 0.12 of the width: 80 gives 9.6 and 100 gives 12. The last case makes the
    // label 300 high to show that its height has no influence.
    const struct
    {
        int width, height;
        float fontHeight;
    } cases[] { { 80, 16, 9.6f }, { 100, 16, 12.0f }, { 100, 300, 12.0f } };

    for (const auto& c : cases)
    {
        label.setSize (c.width, c.height);
        const auto font = CustomDialLabel::fontForLabel (label);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.width << " x " << c.height;
        EXPECT_TRUE (font.isBold());
        EXPECT_EQ (font.getTypefaceName(), "Helvetica");
    }
}
