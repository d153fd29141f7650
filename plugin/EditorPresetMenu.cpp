/*
 * Runs the preset menu and the dialogs it leads to. open reads the user's presets, builds the menu
 * and passes the chosen item to perform, which loads, saves, renames or deletes and keeps the
 * processor's presetChoice in step with the outcome. Menus and dialogs answer asynchronously,
 * possibly after this object is gone, so their callbacks reach it through a weak pointer to self.
 * At most one dialog is held at a time, and no menu opens while it is up.
 */
#include "EditorPresetMenu.h"

#include "FactoryPresets.h"
#include "PresetLoading.h"

#include <map>

using namespace tarnix::presets;

namespace
{
// Return values of the dialogs' buttons, which come back as the modal result. JUCE also gives 0
// when a dialog is dismissed without a button, so that counts as cancelled.
enum DialogResult
{
    cancelled = 0,
    accepted = 1
};

// Adds items to menu; items in a folder go into its sub-menu, in the order
// the folders first appear.
void addItems (juce::PopupMenu& menu, const std::vector<MenuItem>& items, const std::vector<int>& positions, int depth)
{
    // The map sorts by name, so this list keeps the order in which the folders first appeared.
    std::vector<juce::String> folders;
    std::map<juce::String, std::vector<int>> inFolder;

    for (const auto position : positions)
    {
        const auto& item = items[(size_t) position];

        // depth is the number of folder levels already entered. An item with the path { "A", "B" }
        // goes into A at depth 0 and into B at depth 1, and is added as a plain item at depth 2,
        // where its separator or heading is first looked at.
        if (item.subMenu.size() > depth)
        {
            const auto& name = item.subMenu[depth];

            if (inFolder.find (name) == inFolder.end())
                folders.push_back (name);

            inFolder[name].push_back (position);
            continue;
        }

        // The folders of a section close it, before whatever comes next.
        if (depth == 0 && (item.separatorBefore || item.isHeading))
        {
            for (const auto& folder : folders)
            {
                juce::PopupMenu sub;
                addItems (sub, items, inFolder[folder], depth + 1);
                menu.addSubMenu (folder, sub);
            }

            // A folder name that comes up again in the next section starts a sub-menu of its own
            // there.
            folders.clear();
            inFolder.clear();
        }

        if (item.isHeading)
        {
            menu.addSectionHeader (item.text);
            continue;
        }

        if (item.separatorBefore)
            menu.addSeparator();

        // The ID is the position in the whole item list plus one, also inside sub-menus, so it is
        // unique across the menu and never 0, which JUCE reports for a menu closed without a
        // choice. The item at position 4 gets ID 5, and open looks up 5 - 1.
        menu.addItem (position + 1, item.text, item.enabled, item.ticked);
    }

    // Folders with no later section to close them come last, below the plain items.
    for (const auto& folder : folders)
    {
        juce::PopupMenu sub;
        addItems (sub, items, inFolder[folder], depth + 1);
        menu.addSubMenu (folder, sub);
    }
}
} // namespace

EditorPresetMenu::EditorPresetMenu (KestrotarnixAudioProcessor& p, juce::Component& e, UserPresetFolder f)
    : processor (p), editor (e), folder (std::move (f)), self (std::make_shared<EditorPresetMenu*> (this))
{
}

// self is cleared before the dialog goes, so a callback that runs during or after its destruction
// finds no menu to act on.
EditorPresetMenu::~EditorPresetMenu()
{
    *self = nullptr;
    dialog.reset();
}

void EditorPresetMenu::refresh() { listed = folder.list(); }

juce::PopupMenu EditorPresetMenu::makeMenu (const std::vector<MenuItem>& items)
{
    std::vector<int> positions (items.size());

    for (size_t i = 0; i < items.size(); ++i)
        positions[i] = (int) i;

    juce::PopupMenu menu;
    addItems (menu, items, positions, 0);
    return menu;
}

void EditorPresetMenu::show() { open (juce::PopupMenu::Options().withParentComponent (&editor).withMousePosition()); }

void EditorPresetMenu::showUnder (juce::Rectangle<int> screenArea)
{
    auto options = juce::PopupMenu::Options().withParentComponent (&editor);
    // JUCE keeps the menu inside the editor's area less its border, and
    // places it at the editor's corner when the target lies wholly outside:
    // an area above reaches down into the editor instead.
    const auto top = editor.getScreenY() + editor.getLookAndFeel().getPopupMenuBorderSizeWithOptions (options) + 1;

    // With the editor at screen y 100 and a border of 2, top is 103: an area from 60 to 95 is
    // stretched to 60 to 103, while one that ends at 103 or lower is left as it is.
    if (screenArea.getBottom() < top)
        screenArea.setBottom (top);

    open (options.withTargetScreenArea (screenArea));
}

void EditorPresetMenu::open (const juce::PopupMenu::Options& options)
{
    // A menu item may open a dialog of its own, and showDialog would then destroy the one still
    // waiting for an answer.
    if (dialog != nullptr)
        return;

    // Read just before the items are made, since a user item's index points into listed.
    refresh();
    const auto items = presetMenuItems (listed, processor.presetChoice);
    const std::weak_ptr<EditorPresetMenu*> weak = self;

    makeMenu (items).showMenuAsync (options,
                                    [weak, items] (int chosen) {
                                        // The menu can outlive this object. The callback has its
                                        // own copy of items, so the ID is looked up in the list
                                        // the menu was built from.
                                        const auto alive = weak.lock();

                                        if (alive && *alive != nullptr && chosen > 0 && chosen <= (int) items.size())
                                            (*alive)->perform (items[(size_t) chosen - 1]);
                                    });
}

// Only a user preset can make this fail, and then presetChoice keeps its old value. A choice that
// is neither factory nor user loads nothing but still becomes the current one.
bool EditorPresetMenu::load (const PresetChoice& choice)
{
    if (choice.kind == PresetChoice::Kind::factory)
        loadFactoryPreset (processor, choice.factoryIndex);
    else if (choice.isUser() && ! loadUserPreset (processor, choice.userFile))
        return false;

    processor.presetChoice = choice;
    return true;
}

// Writes the processor's whole current state under this name. presetChoice moves to the new file
// only when the outcome is done; the list is read again in either case. The -1 stands where a
// factory preset has its index.
UserPresetFolder::Result EditorPresetMenu::save (const juce::String& name, bool replaceExisting)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto result = folder.save (name, state, replaceExisting);

    if (result.outcome == UserPresetFolder::Outcome::done)
        processor.presetChoice = { PresetChoice::Kind::user, -1, result.file, name };

    refresh();
    return result;
}

// The result points into listed, so it is valid only until the next refresh; perform copies the
// preset before it opens a dialog. It is nullptr when the current choice is not a user preset or
// its file is no longer in the list.
const UserPreset* EditorPresetMenu::currentUserPreset() const
{
    for (const auto& preset : listed)
        if (processor.presetChoice.isUser() && preset.file == processor.presetChoice.userFile)
            return &preset;

    return nullptr;
}

void EditorPresetMenu::perform (const MenuItem& item)
{
    using Action = MenuItem::Action;

    switch (item.action)
    {
        case Action::loadFactory:
            load (factoryChoice (item.index));
            break;

        case Action::loadUser:
            // An index outside the current list is passed over without a message.
            if (item.index >= 0 && item.index < (int) listed.size() && ! load (userChoice (listed[(size_t) item.index])))
                tell ("Preset not loaded", "\"" + listed[(size_t) item.index].file.getFullPathName() + "\" is not a Tarnix preset that can be read.");
            break;

        case Action::previous:
        case Action::next:
        {
            // Read again so that the step goes through the presets that are in the folder now.
            refresh();
            const auto choice = steppedChoice (listed, processor.presetChoice, item.action == Action::next ? 1 : -1);
            // Factory presets cannot fail in load, so the file to name is a user preset's.
            if (! load (choice))
                tell ("Preset not loaded", "\"" + choice.userFile.getFullPathName() + "\" is not a Tarnix preset that can be read.");
            break;
        }

        case Action::save:
            askForName ("Save preset", processor.presetChoice.isUser() ? processor.presetChoice.name : juce::String(), "Save",
                        [this] (const juce::String& name) { saveAskingToReplace (name); });
            break;

        case Action::rename:
            if (const auto* preset = currentUserPreset())
            {
                // Copied because the answer comes later, and refresh may have replaced the list by
                // then.
                const auto toRename = *preset;
                askForName ("Rename preset", toRename.name, "Rename",
                            [this, toRename] (const juce::String& name) {
                                const auto result = folder.rename (toRename, name);
                                refresh();

                                if (result.outcome == UserPresetFolder::Outcome::done)
                                    processor.presetChoice = { PresetChoice::Kind::user, -1, result.file, name };
                                else
                                    tell ("Preset not renamed", result.message);
                            });
            }
            break;

        case Action::remove:
            if (const auto* preset = currentUserPreset())
            {
                const auto toDelete = *preset;
                askToConfirm ("Delete preset", "Delete \"" + toDelete.name + "\"? This cannot be undone.", "Delete",
                              [this, toDelete] {
                                  const auto result = folder.remove (toDelete);
                                  refresh();

                                  // Only the choice is cleared; no other preset is loaded in place
                                  // of the deleted one.
                                  if (result.outcome == UserPresetFolder::Outcome::done)
                                      processor.presetChoice = {};
                                  else
                                      tell ("Preset not deleted", result.message);
                              });
            }
            break;

        case Action::showFolder:
            // Made first, so the file manager has a folder to open.
            folder.root().createDirectory();
            folder.root().startAsProcess();
            break;

        case Action::none:
            break;
    }
}

// Tries first without replacing, so an existing preset is overwritten only after the user
// confirms. That question opens from the name dialog's own callback, which works because
// showDialog has let go of the first dialog by then.
void EditorPresetMenu::saveAskingToReplace (const juce::String& name)
{
    const auto result = save (name, false);

    if (result.outcome == UserPresetFolder::Outcome::exists)
        askToConfirm ("Replace preset", result.message + " Replace it?", "Replace", [this, name] {
            const auto replaced = save (name, true);

            if (replaced.outcome != UserPresetFolder::Outcome::done)
                tell ("Preset not saved", replaced.message);
        });
    else if (result.outcome == UserPresetFolder::Outcome::failed)
        tell ("Preset not saved", result.message);
}

void EditorPresetMenu::askForName (const juce::String& title, const juce::String& initialName, const juce::String& button,
                                   std::function<void (const juce::String&)> onName)
{
    auto window = std::make_unique<juce::AlertWindow> (title, "Presets are kept in " + folder.root().getFullPathName(),
                                                       juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", initialName, "Name:");
    window->addButton (button, accepted, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", cancelled, juce::KeyPress (juce::KeyPress::escapeKey));
    // Owned by the window. The pointer is still good in the callback below because showDialog
    // keeps the window alive until after onResult.
    auto* nameEditor = window->getTextEditor ("name");

    showDialog (std::move (window), [nameEditor, onName] (int result) {
        if (result == accepted)
            onName (nameEditor->getText().trim());
    });
    // Has to follow showDialog: a component can take the keyboard focus only once it is showing.
    nameEditor->grabKeyboardFocus();
}

void EditorPresetMenu::askToConfirm (const juce::String& title, const juce::String& message, const juce::String& button,
                                     std::function<void()> onConfirm)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon);
    window->addButton (button, accepted, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", cancelled, juce::KeyPress (juce::KeyPress::escapeKey));
    showDialog (std::move (window), [onConfirm] (int result) {
        if (result == accepted)
            onConfirm();
    });
}

void EditorPresetMenu::tell (const juce::String& title, const juce::String& message)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon);
    window->addButton ("OK", accepted, juce::KeyPress (juce::KeyPress::returnKey));
    showDialog (std::move (window), [] (int) {});
}

void EditorPresetMenu::showDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (int)> onResult)
{
    dialog = std::move (window);
    editor.addAndMakeVisible (*dialog);
    dialog->centreAroundComponent (&editor, dialog->getWidth(), dialog->getHeight());
    dialog->setCentrePosition (editor.getLocalBounds().getCentre());

    // The callbacks passed in as onResult use this without a check of their own, so the test for a
    // living menu must stay ahead of the call to onResult.
    const std::weak_ptr<EditorPresetMenu*> weak = self;
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([weak, onResult] (int result) {
                                 const auto alive = weak.lock();

                                 if (! alive || *alive == nullptr)
                                     return;

                                 // Gone before the answer is acted on, which may open the next dialog.
                                 auto* menu = *alive;
                                 // Taking the window out leaves dialog null, so onResult can show
                                 // another dialog without destroying this one, and open works
                                 // again.
                                 auto finished = std::move (menu->dialog);
                                 menu->editor.removeChildComponent (finished.get());
                                 // Holds the window until the message loop runs this empty
                                 // function, so it is not destroyed within its own callback. The
                                 // pointer is shared because callAsync takes a std::function,
                                 // which must be copyable.
                                 juce::MessageManager::callAsync ([finished = std::shared_ptr<juce::AlertWindow> (std::move (finished))] {});
                                 onResult (result);
                             }),
                             false);
}
