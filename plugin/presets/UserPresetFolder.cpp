/*
 * Reads, lists, saves, renames and deletes preset files below one root folder. Nothing is cached:
 * list() searches the disk and decodes the files again on each call. A file becomes a readable
 * preset only after a size check, the container decoder and the saved-state reader; one that fails
 * stays in the list without a state. save() and rename() first put the name through
 * problemWithName(), then share moveWithoutReplacing() for moves that must not overwrite. Failures
 * come back as a Result or an empty optional.
 */
#include "UserPresetFolder.h"

#include "FactoryPresets.h"
#include "SavedStateReader.h"
#include "Vst3PresetFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarnix::presets
{
namespace
{
const juce::String extension (".vstpreset");

// A state the reader accepts is at most this large; a preset file adds its
// header and chunk list. Larger files are not read at all.
constexpr juce::int64 largestPresetFile = (juce::int64) state::maxTreeBytes + 4096;

// The longest file name the common file systems take, in bytes.
constexpr int longestFileName = 255;

std::filesystem::path pathOf (const juce::File& file)
{
    // toStdString() gives UTF-8, which a path built directly from a std::string on Windows would
    // read in the system's code page, garbling names such as "Flöte".
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

// Moves from onto to only when to does not exist: the link fails if it
// does, so a preset made meanwhile by another program is never lost.
bool moveWithoutReplacing (const juce::File& from, const juce::File& to, std::error_code& error)
{
    std::filesystem::create_hard_link (pathOf (from), pathOf (to), error);

    if (! error)
    {
        // For a moment the file has both names; dropping the old one completes the move.
        std::filesystem::remove (pathOf (from), error);
        return true;
    }

    if (error == std::errc::file_exists || to.exists())
    {
        // Returning false with the error cleared tells the callers that the name is taken; false
        // with an error set means that the move itself failed. The exists() test is needed because
        // a file system without links may report another error even when the target is there.
        error.clear();
        return false;
    }

    // A file system without hard links (FAT on a stick): checked just above.
    error.clear();
    std::filesystem::rename (pathOf (from), pathOf (to), error);
    return ! error;
}

juce::String systemReason (const std::error_code& error) { return juce::String (error.message()); }
} // namespace

std::optional<juce::MemoryBlock> readUserPresetState (const juce::File& file)
{
    if (file.getSize() > largestPresetFile)
        return std::nullopt;

    juce::MemoryBlock bytes;

    // A missing file has size 0, so it passes the size check and is turned away here.
    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    auto componentState = decodeVst3Preset (bytes.getData(), bytes.getSize());

    // The decoder checks only the container, so the state inside needs its own check. The parsed
    // tree is dropped and the bytes are returned as they stood in the file.
    if (! componentState || ! state::readSavedState (componentState->getData(), componentState->getSize()).isAccepted())
        return std::nullopt;

    return componentState;
}

bool isFactoryCopy (const UserPreset& preset)
{
    // The name lookup comes first, so a preset with a name of its own is never parsed again here.
    const auto* factory = findFactoryPreset (preset.name);

    if (factory == nullptr || ! preset.isReadable())
        return false;

    const auto tree = state::readSavedState (preset.state->getData(), preset.state->getSize()).tree;

    for (const auto& [id, value] : parameterValues (factory->settings))
    {
        // The comparison is exact, without tolerance: one value moved slightly, or one parameter
        // absent from the state, makes this the user's own preset.
        const auto child = tree.getChildWithProperty ("id", id);

        if (! child.isValid() || (float) child["value"] != value)
            return false;
    }

    return true;
}

// Only builds the path. The folder may not exist yet: list() then returns nothing, and save()
// creates it.
juce::File defaultUserPresetFolder()
{
#if JUCE_WINDOWS
    const auto base = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
#elif JUCE_MAC
    const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Audio/Presets");
#else
    const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets");
#endif
    return base.getChildFile ("Kestro").getChildFile ("Tarnix");
}

UserPresetFolder::UserPresetFolder (juce::File root) : folder (std::move (root)) {}

std::vector<UserPreset> UserPresetFolder::list() const
{
    std::vector<UserPreset> presets;

    if (! folder.isDirectory())
        return presets;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*" + extension, juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        // Unreadable files are added too, with an empty state, so callers must check isReadable()
        // before using it.
        presets.push_back ({ file.getFileNameWithoutExtension(),
                             file.getParentDirectory().getRelativePathFrom (folder).replaceCharacter ('\\', '/'),
                             file,
                             readUserPresetState (file) });

        // The relative path from the root to itself is ".", while UserPreset promises an empty
        // folder at the top.
        if (presets.back().folder == ".")
            presets.back().folder = {};
    }

    std::sort (presets.begin(), presets.end(), [] (const UserPreset& a, const UserPreset& b) {
        if (const auto byFolder = a.folder.compareNatural (b.folder); byFolder != 0)
            return byFolder < 0;

        // Natural order puts "Pad 2" before "Pad 10", where plain text order would reverse them.
        return a.name.compareNatural (b.name) < 0;
    });
    return presets;
}

juce::String UserPresetFolder::problemWithName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "A preset needs a name.";

    // A slash would also make getChildFile() step into another folder instead of naming a file in
    // this one.
    for (const auto c : name)
        if (c < 0x20 || juce::String ("/\\:*?\"<>|").containsChar (c))
            return "A preset's name cannot contain / \\ : * ? \" < > | or control characters.";

    if (name.startsWithChar ('.'))
        return "A preset's name cannot start with a dot.";

    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return "A preset's name cannot end with a dot or a space.";

    // Names Windows keeps for devices, with or without an extension.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    // The stem ends at the first dot and is in upper case, so "con.old" gives "CON" and is
    // refused, while "Console" passes.
    for (const auto* reserved : { "CON", "PRN", "AUX", "NUL" })
        if (stem == reserved)
            return "\"" + name + "\" is a device's name on Windows.";

    // Exactly one digit from 1 to 9 must follow: "com1" is refused, "COM0" and "COM10" pass.
    if ((stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem.length() == 4 && stem.getLastCharacter() >= '1'
        && stem.getLastCharacter() <= '9')
        return "\"" + name + "\" is a device's name on Windows.";

    // Bytes count, not characters. The extension takes 10, leaving 245 for the name: 122 letters
    // "é" at two bytes each fit (244), 123 do not (246).
    if ((int) (name + extension).getNumBytesAsUTF8() > longestFileName)
        return "The name is too long.";

    return {};
}

UserPresetFolder::Result UserPresetFolder::save (const juce::String& name, const juce::MemoryBlock& componentState,
                                                 bool replaceExisting) const
{
    if (const auto problem = problemWithName (name); problem.isNotEmpty())
        return { Outcome::failed, problem, {} };

    const auto target = folder.getChildFile (name + extension);

    // Answers the common case before anything is written. The name can still be taken before the
    // move below, which therefore checks again.
    if (target.exists() && ! replaceExisting)
        return { Outcome::exists, "A preset called \"" + name + "\" exists already.", target };

    if (const auto made = folder.createDirectory(); made.failed())
        return { Outcome::failed, "Cannot make the preset folder " + folder.getFullPathName() + ": " + made.getErrorMessage(), {} };

    // Hidden, in the same folder (so the rename cannot cross file systems),
    // and gone whatever happens below unless it became the preset.
    const auto temporary = folder.getChildFile (".saving-" + juce::String::toHexString (juce::Random().nextInt64()) + ".tmp");
    const auto data = encodeVst3Preset (componentState);
    bool written = false;
    {
        // The inner block closes the file before its size is read and it is moved; Windows does
        // not rename a file that is open this way.
        juce::FileOutputStream out (temporary);
        written = out.openedOk() && out.write (data.getData(), data.getSize());
        // Buffered data may reach the disk only now, so the status is asked for after the flush.
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    // The stream does not notice a short write (a disk that filled up part-way).
    written = written && temporary.getSize() == (juce::int64) data.getSize();

    if (! written)
    {
        temporary.deleteFile();
        return { Outcome::failed, "Cannot write the preset in " + folder.getFullPathName() + " (is the disk full or read-only?)", {} };
    }

    std::error_code error;

    // A plain rename replaces the old preset in one step, so there is no moment without a preset
    // of that name.
    if (replaceExisting)
        std::filesystem::rename (pathOf (temporary), pathOf (target), error);
    else if (! moveWithoutReplacing (temporary, target, error) && ! error)
    {
        // The move left the temporary file in place, so it has to be deleted here.
        temporary.deleteFile();
        return { Outcome::exists, "A preset called \"" + name + "\" exists already.", target };
    }

    if (error)
    {
        temporary.deleteFile();
        return { Outcome::failed, "Cannot save the preset as " + target.getFullPathName() + ": " + systemReason (error), {} };
    }

    return { Outcome::done, {}, target };
}

UserPresetFolder::Result UserPresetFolder::rename (const UserPreset& preset, const juce::String& newName) const
{
    if (const auto problem = problemWithName (newName); problem.isNotEmpty())
        return { Outcome::failed, problem, {} };

    // A sibling keeps the preset in its sub-folder, whereas save() writes straight into the root.
    const auto target = preset.file.getSiblingFile (newName + extension);
    std::error_code error;

    if (target == preset.file)
        return { Outcome::done, {}, target };

    // Only the case differs: a case-blind file system sees the same file.
    if (target.getFullPathName().equalsIgnoreCase (preset.file.getFullPathName()))
        std::filesystem::rename (pathOf (preset.file), pathOf (target), error);
    else if (! moveWithoutReplacing (preset.file, target, error) && ! error)
        return { Outcome::exists, "A preset called \"" + newName + "\" exists already.", target };

    if (error)
        return { Outcome::failed, "Cannot rename " + preset.file.getFullPathName() + ": " + systemReason (error), {} };

    return { Outcome::done, {}, target };
}

UserPresetFolder::Result UserPresetFolder::remove (const UserPreset& preset) const
{
    std::error_code error;

    // remove() gives false without an error when there was no file, which is reported as "it is
    // gone" rather than as success.
    if (! std::filesystem::remove (pathOf (preset.file), error) || error)
        return { Outcome::failed,
                 "Cannot delete " + preset.file.getFullPathName() + (error ? ": " + systemReason (error) : juce::String (": it is gone")),
                 {} };

    return { Outcome::done, {}, {} };
}
} // namespace tarnix::presets
