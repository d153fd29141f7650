/*
 * Builds the preset menu as a flat list of items and finds the preset that lies a number of steps
 * from the current one. Both walk the factory presets first and then the user presets in the order
 * given, leaving out factory copies. Unreadable user presets appear in the menu disabled, while
 * stepping passes over them. Nothing is loaded, saved or deleted here: an item only carries the
 * action and index for whoever handles the choice.
 */
#include "PresetMenu.h"

#include "FactoryPresets.h"

namespace tarnix::presets
{
namespace
{
MenuItem heading (const juce::String& text, bool separatorBefore)
{
    MenuItem item;
    item.text = text;
    item.isHeading = true;
    item.enabled = false;
    item.separatorBefore = separatorBefore;
    return item;
}

MenuItem action (MenuItem::Action what, const juce::String& text, bool enabled = true, bool separatorBefore = false)
{
    MenuItem item;
    item.action = what;
    item.text = text;
    item.enabled = enabled;
    item.separatorBefore = separatorBefore;
    return item;
}

// "…", which opens a dialog before anything happens.
juce::String asking (const juce::String& text) { return text + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")); }

// Compares files, not names, so presets that share a name in different folders are not ticked
// together.
bool isCurrentUserPreset (const UserPreset& preset, const PresetChoice& current)
{
    return current.isUser() && preset.file == current.userFile;
}
} // namespace

// The index is used unchecked, so it must lie within factoryPresets().
PresetChoice factoryChoice (int factoryIndex)
{
    return { PresetChoice::Kind::factory, factoryIndex, {}, factoryPresets()[(size_t) factoryIndex].name };
}

PresetChoice userChoice (const UserPreset& preset) { return { PresetChoice::Kind::user, -1, preset.file, preset.name }; }

std::vector<MenuItem> presetMenuItems (const std::vector<UserPreset>& userPresets, const PresetChoice& current)
{
    std::vector<MenuItem> items;
    items.push_back (heading ("Factory presets", false));

    const auto& factory = factoryPresets();

    for (size_t i = 0; i < factory.size(); ++i)
    {
        auto item = action (MenuItem::Action::loadFactory, factory[i].name);
        item.index = (int) i;
        item.ticked = current.kind == PresetChoice::Kind::factory && current.factoryIndex == (int) i;
        items.push_back (item);
    }

    items.push_back (heading ("Your presets", true));
    // Compared with the size after the loop, this also notices a list that held nothing but
    // factory copies.
    const auto firstUserItem = items.size();
    const UserPreset* currentUser = nullptr;

    for (size_t i = 0; i < userPresets.size(); ++i)
    {
        const auto& preset = userPresets[i];

        if (isFactoryCopy (preset))
            continue;

        auto item = action (preset.isReadable() ? MenuItem::Action::loadUser : MenuItem::Action::none,
                            preset.isReadable() ? preset.name : preset.name + " (unreadable)",
                            preset.isReadable());
        // Counts positions in userPresets, including skipped ones: if entry 0 is a factory copy,
        // the first item shown carries index 1.
        item.index = (int) i;
        // A folder "Bass/Warm" nests the item two submenus deep; an empty folder leaves it at the
        // top level.
        item.subMenu = juce::StringArray::fromTokens (preset.folder, "/", {});
        item.subMenu.removeEmptyStrings();
        item.ticked = isCurrentUserPreset (preset, current);
        items.push_back (item);

        // Stays null when the current choice is not a listed user preset, which disables Rename
        // and Delete below. An unreadable preset can still be current, and so be renamed or
        // deleted.
        if (item.ticked)
            currentUser = &preset;
    }

    if (items.size() == firstUserItem)
        items.push_back (action (MenuItem::Action::none, "None saved yet", false));

    items.push_back (action (MenuItem::Action::save, asking ("Save preset"), true, true));
    items.push_back (action (MenuItem::Action::rename,
                             asking (currentUser != nullptr ? "Rename \"" + currentUser->name + "\"" : juce::String ("Rename")),
                             currentUser != nullptr));
    items.push_back (action (MenuItem::Action::remove,
                             asking (currentUser != nullptr ? "Delete \"" + currentUser->name + "\"" : juce::String ("Delete")),
                             currentUser != nullptr));
    items.push_back (action (MenuItem::Action::showFolder, "Show preset folder"));
    items.push_back (action (MenuItem::Action::previous, "Previous preset", true, true));
    items.push_back (action (MenuItem::Action::next, "Next preset"));
    return items;
}

PresetChoice steppedChoice (const std::vector<UserPreset>& userPresets, const PresetChoice& current, int step)
{
    std::vector<PresetChoice> order;

    for (size_t i = 0; i < factoryPresets().size(); ++i)
        order.push_back (factoryChoice ((int) i));

    for (const auto& preset : userPresets)
        if (preset.isReadable() && ! isFactoryCopy (preset))
            order.push_back (userChoice (preset));

    // Remains -1 when the current choice is not among the presets that can be stepped to, such as
    // an unreadable one.
    int position = -1;

    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& candidate = order[i];
        const bool same = candidate.kind == current.kind
                          && (current.isUser() ? candidate.userFile == current.userFile
                                               : candidate.factoryIndex == current.factoryIndex);

        if (same && current.kind != PresetChoice::Kind::none)
            position = (int) i;
    }

    const int count = (int) order.size();

    // Without a position to start from, a forward step lands on the first preset and any other
    // step on the last.
    if (position < 0)
        return order[(size_t) (step > 0 ? 0 : count - 1)];

    // Adding count before the second remainder keeps the index from going negative: with 5
    // presets, position 0 and step -1, -1 % 5 is -1, then 4, the last preset. From position 4,
    // step 1 wraps to 0.
    return order[(size_t) (((position + step) % count + count) % count)];
}
} // namespace tarnix::presets
