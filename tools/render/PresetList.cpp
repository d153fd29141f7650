/*
 * Turns a preset name into settings in two stages, and prints the catalogue of presets.
 * choosePreset looks the name up and fills a ChosenPreset with either a factory name or a user
 * preset's state; applyPreset later puts that choice on the parameters, so a bad name fails before
 * any parameter changes. The helpers pass around plain pointers into the list read from the user's
 * folder, so that list has to outlive everything they return. Names are compared without regard to
 * case, except where two paths differ in nothing else.
 */
#include "PresetList.h"

#include "RenderText.h"

#include "FactoryPresets.h"
#include "ParameterGrid.h"
#include "UserPresetFolder.h"

#include <map>
#include <vector>

namespace tarnix::render
{
namespace
{
using presets::UserPreset;

// What the user types for a preset: "Kick", or "Drums/Kick" in a sub-folder.
juce::String fullName (const UserPreset& preset)
{
    return preset.folder.isEmpty() ? preset.name : preset.folder + "/" + preset.name;
}

juce::String quotedNames (const std::vector<const UserPreset*>& presets)
{
    juce::StringArray names;

    for (const auto* preset : presets)
        names.add ("\"" + fullName (*preset) + "\"");

    return names.joinIntoString (", ");
}

// The factory presets' own files, which installers copy into the user's
// folder, are no presets of the user's.
std::vector<const UserPreset*> withoutFactoryCopies (const std::vector<const UserPreset*>& presets)
{
    // Holds borrowed pointers in the order given; the presets stay in the caller's list.
    std::vector<const UserPreset*> own;

    for (const auto* preset : presets)
        if (! presets::isFactoryCopy (*preset))
            own.push_back (preset);

    return own;
}

// The user presets a name means: the one at that path in the folder, or else
// every one of that name, in any sub-folder.
std::vector<const UserPreset*> presetsNamed (const juce::String& wanted, const std::vector<UserPreset>& all)
{
    // One pass fills three candidate lists, and the choice between them comes afterwards. The
    // pointers refer to elements of `all`, which must stay alive and unchanged while the result is
    // used.
    std::vector<const UserPreset*> byPath, byName, exactPath;

    for (const auto& preset : all)
    {
        if (wanted.equalsIgnoreCase (fullName (preset)))
            byPath.push_back (&preset);

        if (wanted == fullName (preset))
            exactPath.push_back (&preset);

        if (wanted.equalsIgnoreCase (preset.name))
            byName.push_back (&preset);
    }

    // Two files whose names differ only in case: the exact spelling picks one.
    if (byPath.size() > 1 && exactPath.size() == 1)
        return exactPath;

    // A path match beats a bare name. With "Kick" and "Drums/Kick" in the folder, "kick" matches
    // one path and two names, and gives the top one alone. With just "Drums/Kick" and "Bass/Kick",
    // no path matches and both come back, for the caller to report as ambiguous.
    return byPath.empty() ? byName : byPath;
}
} // namespace

std::optional<Failure> choosePreset (const juce::String& name, const juce::File& userFolder, ChosenPreset& chosen)
{
    // Cleared first, so a failed search leaves no earlier choice behind.
    chosen = {};
    const auto wanted = name.trim();
    const auto* factory = presets::findFactoryPreset (wanted);
    // Kept in a variable because `named` points into it until the function returns.
    const auto all = presets::UserPresetFolder (userFolder).list();
    const auto named = presetsNamed (wanted, all);

    if (factory != nullptr)
    {
        // The table's own spelling rather than the typed one, as applyPreset looks the preset up
        // again by this name.
        chosen.factoryName = factory->name;

        // Installed copies of the factory presets are filtered out first; otherwise they would
        // raise the notice although nothing of the user's was passed over.
        if (const auto own = withoutFactoryCopies (named); ! own.empty())
        {
            juce::StringArray files;

            for (const auto* preset : own)
                files.add (quoted (preset->file.getFullPathName()));

            chosen.notice = "using the factory preset \"" + juce::String (factory->name) + "\", not your preset of the same name ("
                            + files.joinIntoString (", ") + ")";
        }

        return std::nullopt;
    }

    if (named.empty())
    {
        juce::StringArray names;

        for (const auto& preset : presets::factoryPresets())
            names.add (preset.name);

        // Suggests names that would work as typed: unreadable files are left out, and so are
        // presets whose bare name finds a factory preset.
        juce::StringArray own;

        for (const auto& preset : all)
            if (preset.isReadable() && presets::findFactoryPreset (preset.name) == nullptr)
                own.add (fullName (preset));

        return Failure { "unknown preset \"" + name + "\" (see tarnix-render --list-presets): " + names.joinIntoString (", ")
                             + (own.isEmpty() ? juce::String() : "; yours: " + own.joinIntoString (", ")),
                         exitUsage };
    }

    if (named.size() > 1)
        return Failure { "preset \"" + name + "\" is ambiguous: name one of " + quotedNames (named), exitUsage };

    // Exactly one candidate is left here, as none and several have both returned above.
    const auto& preset = *named.front();

    if (! preset.isReadable())
        return Failure { "cannot use preset \"" + fullName (preset) + "\": " + quoted (preset.file.getFullPathName())
                         + " is damaged or not a Tarnix preset" };

    // Stored in `chosen` because `all` ends with this function. The state is dereferenced only
    // after the isReadable check.
    chosen.userState = *preset.state;
    return std::nullopt;
}

void applyPreset (state::ParameterState& parameters, const ChosenPreset& preset)
{
    // An empty block means that no user preset was chosen, so nothing is loaded.
    if (preset.userState.getSize() > 0)
        parameters.load (preset.userState.getData(), preset.userState.getSize());

    // Set as a host sets parameters, so the processor hears of each change.
    if (const auto* factory = presets::findFactoryPreset (preset.factoryName))
        for (const auto& row : KestroParameters::parameterTable)
            parameters.setNormalised (row.param, KestroParameters::normalisedOf (row, factory->settings.get (row.param)));
}

juce::String presetList (const juce::File& userFolder)
{
    // The descriptions line up two columns after the longest name: if that has 8 characters, each
    // name is padded to 10.
    int width = 0;

    for (const auto& preset : presets::factoryPresets())
        width = juce::jmax (width, juce::String (preset.name).length());

    juce::String list;

    for (const auto& preset : presets::factoryPresets())
        list << juce::String (preset.name).paddedRight (' ', width + 2) << preset.description << "\n";

    const auto all = presets::UserPresetFolder (userFolder).list();
    std::vector<const UserPreset*> every;

    for (const auto& preset : all)
        every.push_back (&preset);

    const auto own = withoutFactoryCopies (every);
    const auto folder = userFolder.getFullPathName();

    // Either the folder gave no presets at all, or just copies of the factory ones; the second
    // case adds the remark in brackets, so that files the user can see there are accounted for.
    if (own.empty())
    {
        list << "\nNo presets of your own in " << folder
             << (every.empty() ? juce::String() : " (the factory presets' files there are listed above)") << "\n";
    }
    else
    {
        int ownWidth = 0;

        for (const auto* preset : own)
            ownWidth = juce::jmax (ownWidth, fullName (*preset).length());

        list << "\nYour presets, in " << folder << ":\n";

        for (const auto* preset : own)
        {
            // Unreadable files are listed with a remark rather than dropped, since choosePreset
            // refuses them by name too.
            if (preset->isReadable())
                list << "  " << fullName (*preset) << "\n";
            else
                list << "  " << fullName (*preset).paddedRight (' ', ownWidth + 2) << "unreadable: damaged or not a Tarnix preset\n";
        }
    }

    list << "\nStart from one with --preset NAME (in any case; --state and --set apply after it),\n"
            "for example --preset \"dusty lp\" --set Age=4\n";
    return list;
}
} // namespace tarnix::render
