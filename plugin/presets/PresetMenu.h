#pragma once

#include "UserPresetFolder.h"

#include <juce_core/juce_core.h>

#include <vector>

// What the editor's preset menu holds, apart from how it is drawn: the
// factory presets in the catalogue's order, the user's presets (sub-menus by
// folder; the factory presets' own files, which installers copy there, left
// out), the file actions and the steps to the previous and next preset.
namespace tarnix::presets
{
// The preset last loaded from the menu. Not saved with the state: a project
// reopens with its own values, whichever preset they came from.
struct PresetChoice
{
    enum class Kind
    {
        none,
        factory,
        user
    };

    Kind kind = Kind::none;
    int factoryIndex = -1; // into factoryPresets()
    juce::File userFile;
    juce::String name;

    bool isUser() const noexcept { return kind == Kind::user; }
};

struct MenuItem
{
    enum class Action
    {
        none, // a heading, or an entry that cannot be used
        loadFactory,
        loadUser,
        save,
        rename,
        remove,
        showFolder,
        previous,
        next
    };

    Action action = Action::none;
    juce::String text;
    juce::StringArray subMenu; // the folders it lies in, outermost first
    int index = -1;            // loadFactory: into factoryPresets(); loadUser: into the user list
    bool enabled = true;
    bool ticked = false;
    bool isHeading = false;
    bool separatorBefore = false;
};

std::vector<MenuItem> presetMenuItems (const std::vector<UserPreset>& userPresets, const PresetChoice& current);

// The preset `step` places on (-1 previous, +1 next) in the menu's order:
// the factory presets, then the readable user presets; wrapping round. From
// no preset, or one no longer there, next is the first and previous the last.
PresetChoice steppedChoice (const std::vector<UserPreset>& userPresets, const PresetChoice& current, int step);

PresetChoice factoryChoice (int factoryIndex);
PresetChoice userChoice (const UserPreset& preset);
} // namespace tarnix::presets
