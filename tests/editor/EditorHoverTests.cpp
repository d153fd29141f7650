/*
 * Moves a simulated mouse across a shown editor window and compares the text of the help line
 * after each event. Pointer converts a place on some component into window coordinates and passes
 * it to the window's peer, so JUCE itself works out which component is hit and who receives enter,
 * exit, press and drag. The fixture shows the window and parks the pointer on the background
 * before each test. The label is read directly after each event, without running the message loop,
 * so the text has to change within the event itself.
 */
#include "EditorTestSupport.h"

using namespace editor_test;

namespace
{
// The tests compare these texts character for character, so a change of wording in the editor
// needs the same change here.
const juce::String inputHelp = "Controls the gain of the signal coming into the plugin. Positive values will increase distortion if the Track button is on.";
const juce::String outputHelp = "Controls the volume of the signal coming out of the plugin (master volume).";
const juce::String ageHelp = "Constrains the frequency response while distorting the mid range to model vintage audio recordings.";
const juce::String hissHelp = "Controls the volume of synthesized noise modeling the hiss of tape and vintage audio equiptment.";
const juce::String dustHelp = "Controls the volume of synthesized crackle to model vinyl dust and dirty potentiometers.";
const juce::String movementHelp = "Contols the frequency of an LFO modulating the amplitued of the hiss.";
const juce::String trackHelp = "Toggles the input from the DAW track on and off. Off means you only hear the hiss and dust. Some DAWs require audio for this to run, though. Try kick-starting with an audio clip if it doesn't work.";
const juce::String monoHelp = "Sums the signal to mono in case you REALLY want that old-school recording vibe.";
const juce::String clipHelp = "Limits the output volume of the plugin with a hard clipper so that nothing blows up.";

// Drives the desktop's mouse through the window's peer, as the windowing system does.
class Pointer
{
public:
    // The window must already be on the desktop, since its peer is dereferenced here. Both are
    // kept as references and must outlive the pointer.
    explicit Pointer (juce::Component& windowIn) : window (windowIn), peer (*windowIn.getPeer()) {}

    void moveTo (juce::Component& target, juce::Point<float> local)
    {
        position = window.getLocalPoint (&target, local);
        send (buttons);
    }

    // The middle of the part of target that lies above its value box, if it has one.
    void moveOnto (juce::Component& target)
    {
        // On a dial 110 pixels high this is y = 33, well above the 16-pixel value box that starts
        // at 94.
        moveTo (target, { target.getWidth() * 0.5f, target.getHeight() * 0.3f });
    }

    void moveBy (float dx, float dy)
    {
        position += { dx, dy };
        send (buttons);
    }

    void press()
    {
        // The button state is kept, not just sent once: moves that follow carry it too, which
        // makes them drags until release() clears it.
        buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        send (buttons);
    }

    void release()
    {
        buttons = {};
        send (buttons);
    }

private:
    void send (juce::ModifierKeys mods)
    {
        // Each event gets a later timestamp than the one before, without the test having to wait.
        time += 30;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& window;
    juce::ComponentPeer& peer;
    juce::Point<float> position;
    juce::ModifierKeys buttons;
    juce::int64 time = juce::Time::currentTimeMillis();
};

class EditorHover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (shown.editor->getPeer(), nullptr);
        // Built here and not as a member initialiser, so that a missing peer stops the test before
        // Pointer dereferences it.
        pointer = std::make_unique<Pointer> (*shown.editor);
        // Start from the bare background.
        pointer->moveTo (*shown.editor, { 5.0f, shown.editor->getHeight() * 0.5f });
    }

    juce::String helpText() const { return parts.helpLabel->getText(); }

    // The order of these members matters: parts and pointer refer to the shown editor, so they are
    // made after it and destroyed before it.
    ShownEditor shown;
    EditorParts parts { *shown.editor };
    std::unique_ptr<Pointer> pointer;
};
} // namespace

TEST_F (EditorHover, TheLineExplainsTheControlUnderThePointer)
{
    EXPECT_EQ (helpText(), "");

    struct Step
    {
        const char* where;
        juce::Component* target;
        const juce::String& expected;
    };

    const juce::String none;
    auto* age = parts.dials[0];
    auto* hiss = parts.dials[1];
    auto* dust = parts.dials[2];
    auto* movement = parts.dials[3];
    auto* input = parts.faders[0];
    auto* output = parts.faders[1];

    // Consecutive steps move the pointer straight from one place to the next.
    const Step steps[] = {
        { "Age", age, ageHelp },
        { "Hiss Volume, straight from Age", hiss, hissHelp },
        { "Dust Volume", dust, dustHelp },
        { "Movement", movement, movementHelp },
        { "Output fader", output, outputHelp },
        { "Input fader, across the window", input, inputHelp },
        { "Track", parts.buttons[0], trackHelp },
        { "Mono, straight from Track", parts.buttons[1], monoHelp },
        { "Clip", parts.buttons[2], clipHelp },
        { "meter", parts.meter, none },
        { "Age again", age, ageHelp },
        { "header", parts.header, none },
        { "Output again", output, outputHelp },
        { "the help line itself", parts.helpLabel, none },
        { "Movement again", movement, movementHelp },
    };

    // Going from one control straight to another sends an exit and an enter for a single move; the
    // text of the new control has to survive the exit of the old one.
    for (const auto& step : steps)
    {
        // The middle of the header will not do: at 1008 pixels wide it is x = 504, where the help
        // line, spanning 201 to 957, lies on top.
        if (step.target == parts.header)
            pointer->moveTo (*parts.header, { 40.0f, parts.header->getHeight() * 0.5f }); // over the logo
        else
            pointer->moveOnto (*step.target);

        EXPECT_EQ (helpText(), step.expected) << step.where;
    }
}

TEST_F (EditorHover, ValueBoxesBringNoTextButButtonCaptionsDo)
{
    for (auto* slider : { parts.faders[0], parts.dials[2] })
    {
        auto* valueBox = EditorParts::textBoxOf (*slider);
        ASSERT_NE (valueBox, nullptr);

        pointer->moveOnto (*slider);
        // Text must be showing first, or the empty line expected below would prove nothing.
        ASSERT_FALSE (helpText().isEmpty());

        // The value box is a child of the slider: the slider reports that the pointer left.
        pointer->moveTo (*valueBox, valueBox->getLocalBounds().getCentre().toFloat());
        EXPECT_EQ (helpText(), "") << slider->getName();
    }

    // The caption lies over the whole button and takes no mouse events: its
    // centre counts as the button, and so does its corner.
    auto& clip = *parts.buttons[2];
    auto& caption = clip.getLabel();
    ASSERT_TRUE (caption.getBounds().contains (clip.getLocalBounds().getCentre()));
    pointer->moveTo (clip, clip.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (helpText(), clipHelp);
    pointer->moveTo (clip, { 2.0f, 2.0f });
    EXPECT_EQ (helpText(), clipHelp);

    pointer->moveTo (*shown.editor, { 5.0f, 5.0f + shown.editor->getHeight() * 0.5f });
    EXPECT_EQ (helpText(), "");
}

TEST_F (EditorHover, ClickingAndDraggingLeaveTheTextAlone)
{
    auto& mono = parts.buttons[1]->getButton();
    const auto wasOn = mono.getToggleState();

    pointer->moveOnto (*parts.buttons[1]);
    pointer->press();
    EXPECT_EQ (helpText(), monoHelp);
    pointer->release();
    EXPECT_EQ (helpText(), monoHelp);
    EXPECT_NE (mono.getToggleState(), wasOn);
    // The parameter is compared with the opposite of the starting state, so the test does not
    // depend on which default Mono has.
    EXPECT_EQ (shown.processor.treeState.getRawParameterValue (KestroParameters::stereoModeID)->load() != 0.0f, ! wasOn);

    auto& age = *parts.dials[0];
    const auto before = age.getValue();
    pointer->moveOnto (age);
    pointer->press();

    // Age starts at its top, so drag it down, staying on the dial.
    for (int i = 0; i < 5; ++i)
    {
        // Five steps of 5 pixels take the pointer from y = 33 to 58 on the 110-pixel dial, still
        // short of the value box at 94.
        pointer->moveBy (0.0f, 5.0f);
        EXPECT_EQ (helpText(), ageHelp);
    }

    pointer->release();
    EXPECT_EQ (helpText(), ageHelp);
    EXPECT_LT (age.getValue(), before);
}
