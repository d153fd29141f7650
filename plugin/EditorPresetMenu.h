#pragma once

#include "PluginProcessor.h"
#include "presets/PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The editor's preset menu: the factory presets, the user's own (.vstpreset
// files in the per-user VST3 preset folder) and what can be done with them.
// Its dialogs open inside the editor, never as windows of their own, so they
// go with it whatever the host does with its window.
class EditorPresetMenu
{
public:
    EditorPresetMenu (KestrotarnixAudioProcessor& processor, juce::Component& editor,
                      tarnix::presets::UserPresetFolder folder = tarnix::presets::UserPresetFolder());
    ~EditorPresetMenu();

    // Lists the user's presets anew and opens the menu at the pointer.
    void show();
    // The same, under an area of the screen (a button). One above the editor,
    // as in the standalone app's title bar, gets the menu at the editor's top.
    void showUnder (juce::Rectangle<int> screenArea);

    // The menu for the items, each item's ID its position in items plus one.
    static juce::PopupMenu makeMenu (const std::vector<tarnix::presets::MenuItem>& items);

    // What choosing an item does; save, rename and delete ask first.
    void perform (const tarnix::presets::MenuItem& item);

    // The steps the dialogs end in, without asking.
    tarnix::presets::UserPresetFolder::Result save (const juce::String& name, bool replaceExisting);
    bool load (const tarnix::presets::PresetChoice& choice);

    // The presets the menu shows, as last listed.
    const std::vector<tarnix::presets::UserPreset>& userPresets() const noexcept { return listed; }
    void refresh();

    // The dialog open now, if any (for the tests).
    juce::AlertWindow* openDialog() const noexcept { return dialog.get(); }

private:
    void askForName (const juce::String& title, const juce::String& initialName, const juce::String& button,
                     std::function<void (const juce::String&)> onName);
    void askToConfirm (const juce::String& title, const juce::String& message, const juce::String& button,
                       std::function<void()> onConfirm);
    void tell (const juce::String& title, const juce::String& message);
    void showDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (int)> onResult);

    void open (const juce::PopupMenu::Options& options);
    void saveAskingToReplace (const juce::String& name);
    const tarnix::presets::UserPreset* currentUserPreset() const;

    KestrotarnixAudioProcessor& processor;
    juce::Component& editor;
    tarnix::presets::UserPresetFolder folder;
    std::vector<tarnix::presets::UserPreset> listed;
    std::unique_ptr<juce::AlertWindow> dialog;
    // Callbacks that may arrive after this object is gone check it first.
    std::shared_ptr<EditorPresetMenu*> self;
};
