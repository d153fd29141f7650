// The standalone app's window as a user meets it: a Presets button beside
// Options in the title bar opens the editor's preset menu inside the editor,
// under the button, and still does after "Reset to default state" has put a
// new editor in. A screenshot of the window with the menu open is kept.
// Under xvfb there is no sound card: JUCE's device manager opens no device.

#include "EditorTestSupport.h"
#include "StandaloneWindow.h"

using namespace editor_test;

namespace
{
KestrotarnixAudioProcessorEditor* editorOf (StandaloneWindow& window)
{
    return dynamic_cast<KestrotarnixAudioProcessorEditor*> (window.getAudioProcessor()->getActiveEditor());
}

// A press on the button where a user would press it, the pointer there too.
void pressAtCentre (juce::Button& button)
{
    const auto where = button.getLocalBounds().getCentre();
    juce::Desktop::setMousePosition (button.localPointToGlobal (where));
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), where.toFloat(),
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &button, &button, juce::Time::getCurrentTime(), where.toFloat(), juce::Time::getCurrentTime(), 1, false);
    dynamic_cast<juce::MouseListener&> (button).mouseDown (event);
}

// Presses Presets and checks the menu opened inside the editor, under the button.
void expectPresetsOpensMenuInEditor (StandaloneWindow& window, const char* snapshot = nullptr)
{
    auto* editor = editorOf (window);
    ASSERT_NE (editor, nullptr);
    const auto ownChildren = editor->getNumChildComponents();
    auto& presets = window.getPresetsButton();

    pressAtCentre (presets);
    pumpUntil ([&] { return editor->getNumChildComponents() > ownChildren; });
    pumpMessages (100);
    ASSERT_EQ (editor->getNumChildComponents(), ownChildren + 1) << "no menu opened inside the editor";

    auto* menu = editor->getChildren().getLast();
    EXPECT_TRUE (menu->isShowing());
    const auto menuArea = menu->getScreenBounds();
    const auto buttonArea = presets.getScreenBounds();
    EXPECT_GE (menuArea.getY(), buttonArea.getBottom());
    EXPECT_GE (menuArea.getX(), buttonArea.getX());
    EXPECT_LE (menuArea.getX(), buttonArea.getRight());

    if (snapshot != nullptr)
        saveSnapshot (window, juce::File (TARNIX_STANDALONE_SCREENSHOT_DIR), snapshot);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return editor->getNumChildComponents() == ownChildren; });
    EXPECT_EQ (editor->getNumChildComponents(), ownChildren);
}
} // namespace

TEST (StandaloneWindow, PresetsBesideOptionsOpensTheEditorsPresetMenuAlsoAfterAReset)
{
    StandaloneWindow window ("Tarnix", juce::Colours::darkgrey, nullptr, false);
    window.setVisible (true);
    pumpMessages (300);
    focus (window);

    // In the title bar, right of Options, the same height, each reached where it is drawn.
    auto* options = window.findOptionsButton();
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->getButtonText(), "Options");
    auto& presets = window.getPresetsButton();
    EXPECT_TRUE (presets.isShowing());
    EXPECT_EQ (presets.getButtonText(), "Presets");
    EXPECT_EQ (presets.getY(), options->getY());
    EXPECT_EQ (presets.getHeight(), options->getHeight());
    EXPECT_GT (presets.getX(), options->getRight());
    EXPECT_LE (presets.getX(), options->getRight() + 8);
    EXPECT_LE (presets.getBottom(), window.getTitleBarHeight());
    EXPECT_EQ (window.getComponentAt (options->getBounds().getCentre()), options);
    EXPECT_EQ (window.getComponentAt (presets.getBounds().getCentre()), &presets);

    expectPresetsOpensMenuInEditor (window, "standalone-preset-menu.png");

    // Options > "Reset to default state" makes a new processor and editor.
    window.resetToDefaultState();
    pumpMessages (300);
    focus (window);
    ASSERT_NE (editorOf (window), nullptr);
    EXPECT_EQ (window.findOptionsButton(), options);
    expectPresetsOpensMenuInEditor (window);
}

// The editor may be twice its default size, more than a screen holds: the
// window stays within the usable area whether it is dragged larger by its
// border or the editor by its corner, also with a new editor after a reset.
TEST (StandaloneWindow, NeverGrowsBeyondTheScreensUsableArea)
{
    StandaloneWindow window ("Tarnix", juce::Colours::darkgrey, nullptr, false);
    window.setVisible (true);
    pumpMessages (300);
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;
    EXPECT_TRUE (area.contains (window.getScreenBounds())) << "opened at " << window.getScreenBounds().toString();

    for (int round = 0; round < 2; ++round)
    {
        auto* editor = editorOf (window);
        ASSERT_NE (editor, nullptr);
        const auto sizeBefore = editor->getBounds();

        // What a drag of the window's bottom-right border asks for.
        window.setBoundsConstrained (window.getBounds().withSize (area.getWidth() * 3, area.getHeight() * 3));
        pumpMessages (100);
        EXPECT_TRUE (area.contains (window.getScreenBounds())) << "border drag: " << window.getScreenBounds().toString();
        EXPECT_GT (editor->getWidth(), sizeBefore.getWidth()) << "the window should still grow up to the screen";

        // What the editor's own corner asks for.
        editor->getConstrainer()->setBoundsForComponent (editor, editor->getBounds().withSize (area.getWidth() * 3, area.getHeight() * 3),
                                                         false, false, true, true);
        pumpMessages (100);
        EXPECT_TRUE (area.contains (window.getScreenBounds())) << "corner drag: " << window.getScreenBounds().toString();
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.5, 0.01);

        window.resetToDefaultState();
        pumpMessages (300);
    }
}
