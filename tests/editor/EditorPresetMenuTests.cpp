// The preset menu and its dialogs in the real editor window, as a user
// meets them: a right-click on the header opens the menu inside the editor,
// "Save preset…" asks for a name there. Screenshots are kept for a look.

#include "EditorTestSupport.h"

using namespace editor_test;

namespace
{
// JUCE's menu window, added last among the editor's children.
juce::Component* openMenuIn (juce::Component& editor) { return editor.getChildren().getLast(); }
} // namespace

TEST (EditorPresetMenu, ARightClickOnTheHeaderOpensTheMenuAndSaveAsksForANameInsideTheEditor)
{
    KestrotarnixAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (200);
    focus (*editor);

    const auto ownChildren = editor->getNumChildComponents();
    EditorParts parts (*editor);
    ASSERT_NE (parts.header, nullptr);

    // A left click opens nothing; a right click on the header opens the menu.
    const auto where = parts.header->getLocalBounds().getCentre().toFloat();
    juce::Desktop::setMousePosition (parts.header->localPointToGlobal (where.toInt()));
    const auto click = [&] (juce::ModifierKeys mods) {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), where, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      parts.header, parts.header, juce::Time::getCurrentTime(), where, juce::Time::getCurrentTime(), 1, false);
        dynamic_cast<juce::MouseListener&> (*editor).mouseDown (event);
        pumpUntil ([&] { return editor->getNumChildComponents() > ownChildren; }, 500);
        pumpMessages (100);
    };

    click (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (editor->getNumChildComponents(), ownChildren);

    click (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (editor->getNumChildComponents(), ownChildren + 1) << "no menu opened inside the editor";
    EXPECT_TRUE (openMenuIn (*editor)->isShowing());
    saveSnapshot (*editor, juce::File (TARNIX_EDITOR_SCREENSHOT_DIR), "preset-menu.png");

    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return editor->getNumChildComponents() == ownChildren; });
    EXPECT_EQ (editor->getNumChildComponents(), ownChildren);

    // "Save preset…" asks for the name in a dialog inside the editor.
    auto& menu = dynamic_cast<KestrotarnixAudioProcessorEditor&> (*editor).getPresetMenu();
    tarnix::presets::MenuItem save;
    save.action = tarnix::presets::MenuItem::Action::save;
    menu.perform (save);
    pumpUntil ([&] { return menu.openDialog() != nullptr && menu.openDialog()->isShowing(); });

    auto* dialog = menu.openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), editor.get());
    EXPECT_TRUE (dialog->isShowing());
    EXPECT_TRUE (editor->getLocalBounds().contains (dialog->getBounds()));
    saveSnapshot (*editor, juce::File (TARNIX_EDITOR_SCREENSHOT_DIR), "preset-save-dialog.png");

    // Cancelled: nothing saved, the dialog gone.
    dialog->exitModalState (0);
    pumpUntil ([&] { return menu.openDialog() == nullptr && editor->getNumChildComponents() == ownChildren; });
    EXPECT_EQ (menu.openDialog(), nullptr);
    EXPECT_EQ (editor->getNumChildComponents(), ownChildren);
}
