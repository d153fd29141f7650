/*
 * Checks the preset menu from its list of entries down to its effect on a running processor. The
 * listing and stepping tests work on made-up UserPreset values and touch no disk; describe() turns
 * the resulting items into text, so a whole menu is compared as one string. The editor tests drive
 * EditorPresetMenu against a real KestrotarnixAudioProcessor and compare complete serialized
 * states, which catches a change in any stored value. Expected factory lines are built from
 * factoryPresets() itself, so they follow that list.
 */
#include "EditorPresetMenu.h"
#include "FactoryPresetState.h"
#include "FactoryPresets.h"
#include "PresetMenu.h"
#include "ScratchFolder.h"
#include "UserPresetFolder.h"

#include <gtest/gtest.h>

using namespace tarnix::presets;

namespace
{
// One line per entry: kind, text, sub-menu, and marks for disabled (-) and ticked (*).
juce::String describe (const std::vector<MenuItem>& items)
{
    juce::StringArray lines;

    for (const auto& item : items)
    {
        // The separator belongs to the item that follows it, so it becomes a line of its own in
        // front. An item "Kick" in sub-menu "Drums" reads "Drums > Kick"; nested folders are
        // joined with a slash, as in "Drums/Old > Snare".
        auto line = (item.separatorBefore ? juce::String ("---\n") : juce::String()) + (item.isHeading ? "# " : "")
                    + (item.subMenu.isEmpty() ? juce::String() : item.subMenu.joinIntoString ("/") + " > ") + item.text;
        // Headings are left unmarked here because "# " already sets them apart, whatever their
        // enabled flag says.
        if (! item.enabled && ! item.isHeading)
            line << " -";
        if (item.ticked)
            line << " *";
        lines.add (line);
    }

    return lines.joinIntoString ("\n");
}

UserPreset preset (const char* folder, const char* name, bool readable = true)
{
    // Nothing is created at this path. A readable preset gets a one-byte placeholder as its state,
    // and an absent state is what makes a preset unreadable, so tests that compare states must set
    // a real one.
    return { name, folder, juce::File ("/presets").getChildFile (folder).getChildFile (juce::String (name) + ".vstpreset"),
             readable ? std::optional<juce::MemoryBlock> (juce::MemoryBlock (1)) : std::nullopt };
}

// With the default of -1 no index matches and no line is ticked.
juce::String factoryLines (int ticked = -1)
{
    juce::StringArray lines;
    for (size_t i = 0; i < factoryPresets().size(); ++i)
        lines.add (juce::String (factoryPresets()[i].name) + ((int) i == ticked ? " *" : ""));
    return lines.joinIntoString ("\n");
}

// Goes through CharPointer_UTF8 because juce::String's plain char* constructor expects ASCII.
const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

// Takes the value in the parameter's own units, such as -12 for a level, and converts it to the 0
// to 1 range that setValueNotifyingHost expects. The id must exist, since the pointer is used
// unchecked.
void setParameter (KestrotarnixAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.treeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (KestrotarnixAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Counts the gestures a load makes, as a host recording an undo step sees them.
struct GestureCounter : juce::AudioProcessorListener
{
    int begun = 0, ended = 0, changed = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changed; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
};
} // namespace

TEST (PresetMenu, ListsFactoryThenUserPresetsByFolderWithTheActions)
{
    // Builds the closing block of the menu. Without a current user preset, Rename and Delete carry
    // no name and are disabled, hence the " -" after them; the other actions stay enabled.
    const auto tail = [] (const juce::String& current) {
        const bool user = current.isNotEmpty();
        return "---\nSave preset" + ellipsis + "\n" + (user ? "Rename \"" + current + "\"" + ellipsis : "Rename" + ellipsis + " -") + "\n"
               + (user ? "Delete \"" + current + "\"" + ellipsis : "Delete" + ellipsis + " -")
               + "\nShow preset folder\n---\nPrevious preset\nNext preset";
    };

    // The installers' copy of a factory preset is no preset of the user's; one
    // that only shares the name is.
    auto dustyCopy = preset ("", "Dusty LP");
    // Replaces the placeholder byte with the factory bytes, so name and state both match and the
    // menu must leave the entry out. The next preset has one factory preset's name with another's
    // state and must stay listed.
    dustyCopy.state = factoryPresetState (*findFactoryPreset ("Dusty LP"));
    auto notDusty = preset ("", "Clean Crackle");
    notDusty.state = factoryPresetState (*findFactoryPreset ("Dusty LP"));

    // The order matters: it is the order the expected text lists them in, and the choice of "Kick"
    // below takes index 4. "Mine" occurs both at the root and in "Keys" to show that the folder
    // tells the two apart.
    const std::vector<UserPreset> several { notDusty, dustyCopy, preset ("", "Mine"), preset ("", "Wrecked", false), preset ("Drums", "Kick"),
                                            preset ("Drums/Old", "Snare"), preset ("Keys", "Mine") };
    PresetChoice second = factoryChoice (1);
    PresetChoice kick = userChoice (several[4]);
    // A choice made from a preset that is not in the list. It must tick nothing and leave Rename
    // and Delete disabled, as if no preset were chosen.
    PresetChoice gone = userChoice (preset ("", "Deleted meanwhile"));

    const struct
    {
        const char* what;
        std::vector<UserPreset> user;
        PresetChoice current;
        juce::String expected;
    } cases[] = {
        { "no user presets, none chosen", {}, {}, "# Factory presets\n" + factoryLines() + "\n---\n# Your presets\nNone saved yet -\n" + tail ({}) },
        { "only the installers' copies", { dustyCopy }, {}, "# Factory presets\n" + factoryLines() + "\n---\n# Your presets\nNone saved yet -\n" + tail ({}) },
        { "a factory preset chosen", {}, second, "# Factory presets\n" + factoryLines (1) + "\n---\n# Your presets\nNone saved yet -\n" + tail ({}) },
        { "user presets in folders, one unreadable, a name twice",
          several,
          kick,
          "# Factory presets\n" + factoryLines() + "\n---\n# Your presets\nClean Crackle\nMine\nWrecked (unreadable) -\nDrums > Kick *\nDrums/Old > Snare\nKeys > Mine\n"
              + tail ("Kick") },
        { "the chosen user preset is gone", several, gone,
          "# Factory presets\n" + factoryLines() + "\n---\n# Your presets\nClean Crackle\nMine\nWrecked (unreadable) -\nDrums > Kick\nDrums/Old > Snare\nKeys > Mine\n"
              + tail ({}) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (presetMenuItems (c.user, c.current)), c.expected) << c.what;

    // The JUCE menu nests the folders and gives each item its position.
    const auto items = presetMenuItems (several, kick);
    const auto menu = EditorPresetMenu::makeMenu (items);
    int topLevelSubMenus = 0;
    // This iterator does not descend, so "Old" inside "Drums" is not counted.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        topLevelSubMenus += it.getItem().subMenu != nullptr ? 1 : 0;
    EXPECT_EQ (topLevelSubMenus, 2); // Drums (holding Old) and Keys

    // Passing true descends into the sub-menus, so items in nested folders are checked as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        // IDs are positions plus one, because JUCE keeps 0 for items without an ID, such as
        // separators and sub-menu parents. ID 1 therefore belongs to items[0].
        if (const auto id = it.getItem().itemID; id > 0)
        {
            EXPECT_EQ (it.getItem().text, items[(size_t) id - 1].text);
        }
    }
}

TEST (PresetMenu, PreviousAndNextRunThroughFactoryThenReadableUserPresetsAndWrap)
{
    // The unreadable preset sits between the two readable ones, so stepping forward from "A" has
    // to skip it to reach "B".
    const std::vector<UserPreset> user { preset ("", "A"), preset ("", "Broken", false), preset ("X", "B") };
    const int lastFactory = (int) factoryPresets().size() - 1;

    // With no choice, or one whose preset is gone, a step forward starts at the first factory
    // preset. Stepping back from the first factory preset wraps to "B", the last readable user
    // preset, and stepping forward from "B" wraps to the front again.
    const struct
    {
        PresetChoice from;
        int step;
        juce::String expected;
    } cases[] = {
        { {}, 1, factoryPresets().front().name },
        { {}, -1, "B" },
        { factoryChoice (0), -1, "B" },
        { factoryChoice (lastFactory), 1, "A" },
        { userChoice (user[0]), 1, "B" }, // past the unreadable one
        { userChoice (user[2]), 1, factoryPresets().front().name },
        { userChoice (preset ("", "Gone")), 1, factoryPresets().front().name },
    };

    for (const auto& c : cases)
        EXPECT_EQ (steppedChoice (user, c.from, c.step).name, c.expected) << c.from.name << " " << c.step;
}

TEST (EditorPresetMenu, AFactoryPresetLoadsAsItsPresetFileAndOneUndoableChange)
{
    for (size_t i = 0; i < factoryPresets().size(); ++i)
    {
        SCOPED_TRACE (factoryPresets()[i].name);
        // A new processor for each preset keeps values and gesture counts from carrying over to
        // the next round.
        KestrotarnixAudioProcessor processor;
        juce::Component editor;
        EditorPresetMenu menu (processor, editor, UserPresetFolder (juce::File()));
        GestureCounter gestures;
        // Added after the menu is built, so only what perform() causes is counted.
        processor.addListener (&gestures);

        MenuItem item;
        item.action = MenuItem::Action::loadFactory;
        item.index = (int) i;
        menu.perform (item);

        // The processor holds a plain pointer to the listener, so it is taken off before the
        // counter goes out of scope.
        processor.removeListener (&gestures);
        EXPECT_EQ (stateOf (processor), factoryPresetState (factoryPresets()[i]));
        // The total must equal the number of parameters for each factory preset, however many
        // values that preset alters, and each gesture begun must also be ended.
        EXPECT_EQ (gestures.begun, KestroParameters::parameterCount);
        EXPECT_EQ (gestures.ended, KestroParameters::parameterCount);
        EXPECT_EQ (processor.presetChoice.factoryIndex, (int) i);
    }
}

TEST (EditorPresetMenu, AUserPresetRoundTripsAllNineValuesAndLeavesTheWindowSizeAlone)
{
    ScratchFolder scratch;
    KestrotarnixAudioProcessor processor;
    juce::Component editor;
    EditorPresetMenu menu (processor, editor, UserPresetFolder (scratch.root));

    // Every parameter off its default.
    const std::pair<const char*, float> values[] = { { "inputID", 4.5f }, { "outputID", -3.0f }, { "driveID", 17.0f }, { "hissVolumeID", 8.0f }, { "dustVolumeID", -12.0f }, { "vinylLFOID", 3.0f }, { "sourceModeID", 0.0f }, { "modeID", 1.0f }, { "safeClipID", 0.0f } };
    // Stops the build when a parameter is added without a test value here.
    static_assert (std::size (values) == KestroParameters::parameterCount);

    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
    // The window size is part of the serialized state, so it is set before the snapshot is taken.
    processor.storeWindowSize (900, 600);
    const auto saved = stateOf (processor);

    // Asserted rather than expected, since the code below takes the first user preset by index.
    ASSERT_EQ (menu.save ("Mine", false).outcome, UserPresetFolder::Outcome::done);
    ASSERT_EQ (menu.userPresets().size(), 1u);
    EXPECT_TRUE (processor.presetChoice.isUser());

    // Elsewhere, then back: every value returns, the size stays where the user put it.
    menu.load (factoryChoice (0));
    // The preset was saved at 900 by 600. A different size set before loading shows whether the
    // load brings the old one back.
    processor.storeWindowSize (1200, 800);
    ASSERT_TRUE (menu.load (userChoice (menu.userPresets()[0])));

    for (const auto& [id, value] : values)
        EXPECT_FLOAT_EQ (processor.treeState.getParameter (id)->convertFrom0to1 (processor.treeState.getParameter (id)->getValue()), value) << id;
    EXPECT_EQ (processor.windowWidth.load(), 1200.0f);

    // With the saved size restored, the window no longer accounts for a difference and the whole
    // state can be compared byte for byte.
    processor.storeWindowSize (900, 600);
    EXPECT_EQ (stateOf (processor), saved);

    // A file damaged since it was listed: refused, nothing changed.
    const auto before = stateOf (processor);
    menu.userPresets()[0].file.replaceWithText ("damaged");
    EXPECT_FALSE (menu.load (userChoice (menu.userPresets()[0])));
    EXPECT_EQ (stateOf (processor), before);
}
