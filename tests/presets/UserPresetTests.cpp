/*
 * Tests the preset file format and the folder that stores such files. Factory states serve as
 * sample data: encodeVst3Preset wraps one in the file container, decodeVst3Preset gets it back or
 * returns nothing, and UserPresetFolder saves, lists, renames and removes the resulting files. The
 * folder tests work on real files in a ScratchFolder of their own, and they check the names left
 * on disk as well as the reported outcome, so a stray file shows up as a failure.
 */
#include "FactoryPresetState.h"
#include "ScratchFolder.h"
#include "UserPresetFolder.h"
#include "Vst3PresetFile.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_MAC
 #include <csignal>
 #include <sys/resource.h>
#endif

using namespace tarnix::presets;

namespace
{
// The name must be that of a factory preset, as the lookup result is dereferenced unchecked.
juce::MemoryBlock stateOf (const char* presetName) { return factoryPresetState (*findFactoryPreset (presetName)); }

// Comparing down to a bool keeps gtest from printing both blocks byte by byte when they differ.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b) { return a == b; }

} // namespace

#ifdef TARNIX_VST3_PRESETS_DIR
// Built only when the build defines the folder of reference files. Each is looked up by preset
// name and must match in both directions: encoding gives exactly its bytes, and decoding it gives
// the state back.
TEST (Vst3PresetFile, EncodesEveryFactoryPresetAsTheSdkWriterDoesAndDecodesIt)
{
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock written;
        ASSERT_TRUE (juce::File (TARNIX_VST3_PRESETS_DIR).getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (written));

        const auto state = factoryPresetState (preset);
        EXPECT_TRUE (sameBytes (encodeVst3Preset (state), written));

        const auto decoded = decodeVst3Preset (written.getData(), written.getSize());
        ASSERT_TRUE (decoded.has_value());
        EXPECT_TRUE (sameBytes (*decoded, state));
    }
}
#endif

TEST (Vst3PresetFile, RefusesWhatIsNotThisPluginsPreset)
{
    const auto good = encodeVst3Preset (stateOf ("Lo-Fi Beat Dust"));
    const auto size = good.getSize();

    // Patches a copy and leaves its length alone, so each case differs from a valid file in one
    // field only.
    const auto changed = [&] (size_t offset, const void* bytes, size_t count) {
        auto copy = good;
        copy.copyFrom (bytes, (int) offset, count);
        return copy;
    };
    // An offset equal to the size is the first one past the last byte. The huge value would
    // overflow a signed 64-bit sum if a chunk size were simply added to it.
    const juce::int64 beyond = (juce::int64) size, negative = -1, huge = std::numeric_limits<juce::int64>::max();
    const juce::int32 manyEntries = 0x7fffffff;
    // The chunk list ends the file: a 4-byte mark, a 4-byte entry count and one 20-byte entry, 28
    // bytes in all. Within the entry the chunk's ID comes first (list + 8), then its offset (list
    // + 12) and its size (list + 20), which is where the cases below write.
    const auto listOffset = size - 4 - 4 - 20;

    const struct
    {
        const char* what;
        juce::MemoryBlock data;
    } cases[] = {
        { "empty", {} },
        { "another file type", changed (0, "RIFF", 4) },
        { "another plug-in's class ID", changed (8, "0000000000000000", 16) },
        { "the chunk list past the end", changed (40, &beyond, 8) },
        { "the chunk list inside the header", changed (40, &negative, 8) },
        { "no list where the offset points", changed (listOffset, "Lost", 4) },
        { "more entries than the file holds", changed (listOffset + 4, &manyEntries, 4) },
        { "no component chunk", changed (listOffset + 8, "Cont", 4) },
        { "the component chunk past the end", changed (listOffset + 12, &huge, 8) },
        { "a negative component size", changed (listOffset + 20, &negative, 8) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (decodeVst3Preset (c.data.getData(), c.data.getSize()).has_value()) << c.what;

    // Cut anywhere, the list at the end is lost.
    for (size_t length = 0; length < size; ++length)
        EXPECT_FALSE (decodeVst3Preset (good.getData(), length).has_value()) << "cut to " << length;

    // Hosts write the class ID's digits in either case.
    const auto lower = componentClassIdText().toLowerCase();
    // The patched block is a temporary that lives until the end of this statement, long enough for
    // the decoder to read it. Its length is still that of the valid file.
    EXPECT_TRUE (decodeVst3Preset (changed (8, lower.toRawUTF8(), 32).getData(), size).has_value());
}

TEST (UserPresetFolder, SavedPresetsListSortedByFolderAndNameWithTheUnreadableMarked)
{
    ScratchFolder scratch;
    const UserPresetFolder folder (scratch.root);
    EXPECT_TRUE (UserPresetFolder (scratch.root.getChildFile ("missing")).list().empty());

    const auto dusty = stateOf ("Lo-Fi Beat Dust");
    // Saved with 10 before 9 and in mixed case. The list must put "Track 9" first, so numbers are
    // compared by value and case is ignored; plain text order would put "10" ahead of "9".
    ASSERT_EQ (folder.save ("track 10", dusty, false).outcome, UserPresetFolder::Outcome::done);
    ASSERT_EQ (folder.save ("Track 9", dusty, false).outcome, UserPresetFolder::Outcome::done);
    // Saves through a folder object one level down; the outer folder must then list the file under
    // "Drums".
    UserPresetFolder (scratch.root.getChildFile ("Drums")).save ("Kick", dusty, false);

    // Damaged, foreign or refused by the state reader: listed, never loaded.
    scratch.root.getChildFile ("garbage.vstpreset").replaceWithText ("not a preset");
    // A valid container whose class ID has its first eight digits overwritten, so only the ID
    // check can refuse it.
    auto foreign = encodeVst3Preset (dusty);
    foreign.copyFrom ("00000000", 8, 8);
    scratch.root.getChildFile ("foreign.vstpreset").replaceWithData (foreign.getData(), foreign.getSize());
    juce::MemoryBlock crafted;
    juce::File (TARNIX_CRAFTED_DIR).getChildFile ("nested-65.state").loadFileAsData (crafted);
    // The container around the crafted state is well formed, so the refusal has to come from the
    // check of the state inside it.
    const auto refused = encodeVst3Preset (crafted);
    scratch.root.getChildFile ("refused.vstpreset").replaceWithData (refused.getData(), refused.getSize());
    scratch.root.getChildFile ("notes.txt").replaceWithText ("not listed");

    const auto presets = folder.list();
    juce::StringArray listed;
    // Prints folder, name and mark, so a root preset begins with a bar. The expected text has the
    // root presets before those in "Drums", with unreadable ones sorted in among the rest.
    for (const auto& preset : presets)
        listed.add (preset.folder + "|" + preset.name + "|" + (preset.isReadable() ? "ok" : "unreadable"));

    EXPECT_EQ (listed.joinIntoString (" "),
               "|foreign|unreadable |garbage|unreadable |refused|unreadable |Track 9|ok |track 10|ok Drums|Kick|ok");
    // Index 3 is "Track 9" in the order just checked.
    EXPECT_TRUE (sameBytes (*presets[3].state, dusty));
}

TEST (UserPresetFolder, SavingNeverOverwritesUnaskedAndLeavesNoHalfFile)
{
    ScratchFolder scratch;
    // The folder does not exist yet, so the first save has to make it.
    const UserPresetFolder folder (scratch.root.getChildFile ("new"));
    // Two different states, so reading the file back tells which save it came from.
    const auto first = stateOf ("Lo-Fi Beat Dust"), second = stateOf (factoryPresets().back().name);

    EXPECT_EQ (folder.save ("Mine", first, false).outcome, UserPresetFolder::Outcome::done);
    const auto again = folder.save ("Mine", second, false);
    EXPECT_EQ (again.outcome, UserPresetFolder::Outcome::exists);
    EXPECT_EQ (again.message, "A preset called \"Mine\" exists already.");
    EXPECT_TRUE (sameBytes (*folder.list().front().state, first));

    EXPECT_EQ (folder.save ("Mine", second, true).outcome, UserPresetFolder::Outcome::done);
    EXPECT_TRUE (sameBytes (*folder.list().front().state, second));
    // The replaced preset must leave one file, with no temporary or backup copy beside it.
    EXPECT_EQ (scratch.fileNames().joinIntoString (","), "new/Mine.vstpreset");

    const auto refused = folder.save ("a/b", first, false);
    EXPECT_EQ (refused.outcome, UserPresetFolder::Outcome::failed);
    EXPECT_TRUE (refused.message.contains ("cannot contain"));

#if JUCE_LINUX || JUCE_MAC
    // A disk that fills up part-way: writes past the limit fail, as on a full disk.
    {
        rlimit saved {};
        getrlimit (RLIMIT_FSIZE, &saved);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns an error that save() can report.
        const auto previousHandler = signal (SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        // Only the soft limit is lowered, so it can be raised again without privileges. 100 bytes
        // is too little for the preset: the 48-byte header and 28-byte list leave 24 for the
        // state.
        tiny.rlim_cur = 100;
        setrlimit (RLIMIT_FSIZE, &tiny);

        const auto full = folder.save ("Other", first, false);

        // Limit and handler apply to the whole process, so both are put back before the checks;
        // otherwise later writes, gtest's own included, could fail too.
        setrlimit (RLIMIT_FSIZE, &saved);
        signal (SIGXFSZ, previousHandler);
        EXPECT_EQ (full.outcome, UserPresetFolder::Outcome::failed);
        EXPECT_EQ (full.message, "Cannot write the preset in " + folder.root().getFullPathName() + " (is the disk full or read-only?)");
    }
#endif
    // A folder that cannot be made: a file stands where it would go.
    scratch.root.getChildFile ("blocked").replaceWithText ("x");
    const auto unmade = UserPresetFolder (scratch.root.getChildFile ("blocked/sub")).save ("Other", first, false);
    EXPECT_EQ (unmade.outcome, UserPresetFolder::Outcome::failed);
    EXPECT_TRUE (unmade.message.startsWith ("Cannot make the preset folder")) << unmade.message;

    // Neither failed save of "Other" may leave anything behind, not even a partly written file.
    EXPECT_EQ (scratch.fileNames().joinIntoString (","), "blocked,new/Mine.vstpreset");
}

TEST (UserPresetFolder, RenamesAndDeletesWithoutReplacingAnother)
{
    ScratchFolder scratch;
    const UserPresetFolder folder (scratch.root);
    const auto dusty = stateOf ("Lo-Fi Beat Dust");
    folder.save ("One", dusty, false);
    folder.save ("Two", dusty, false);

    // Sorted by name, "One" is at index 0 and "Two" at index 1. The refused renames leave "One"
    // where it was, so the same entry can be used again for the rename to "Three".
    auto presets = folder.list();
    EXPECT_EQ (folder.rename (presets[0], "Two").outcome, UserPresetFolder::Outcome::exists);
    EXPECT_EQ (folder.rename (presets[0], "").outcome, UserPresetFolder::Outcome::failed);
    EXPECT_EQ (folder.rename (presets[0], "Three").outcome, UserPresetFolder::Outcome::done);
    // Listed afresh, because the earlier entry still points at the old file. Where the file system
    // ignores case, the new name already seems taken by the preset itself, and that must not count
    // as a clash.
    EXPECT_EQ (folder.rename (folder.list()[0], "THREE").outcome, UserPresetFolder::Outcome::done);
    EXPECT_EQ (scratch.fileNames().joinIntoString (","), "THREE.vstpreset,Two.vstpreset");

    presets = folder.list();
    EXPECT_EQ (folder.remove (presets[1]).outcome, UserPresetFolder::Outcome::done);
    // The entry still names the file just deleted, so a second removal must report failure.
    EXPECT_EQ (folder.remove (presets[1]).outcome, UserPresetFolder::Outcome::failed);
    EXPECT_EQ (scratch.fileNames().joinIntoString (","), "THREE.vstpreset");
}

TEST (UserPresetFolder, NamesEveryFileSystemTakes)
{
    // Device names reserved on Windows are refused in either case and also with an extension, as
    // in "nul.vstpreset". "COM10" and "console" pass, so merely starting with such a name is no
    // reason to refuse.
    const struct
    {
        const char* name;
        bool usable;
    } cases[] = {
        { "Warm tape", true },
        { "Bänd – 70s", true },
        { "v1.2", true },
        { "", false },
        { "   ", false },
        { "a/b", false },
        { "a\\b", false },
        { "a:b", false },
        { "what?", false },
        { "\"q\"", false },
        { "tab\there", false },
        { ".hidden", false },
        { "end.", false },
        { "end ", false },
        { "CON", false },
        { "nul.vstpreset", false },
        { "com1", false },
        { "COM10", true },
        { "LPT9", false },
        { "console", true },
    };

    // The names are read as UTF-8 because one of them has letters outside ASCII.
    for (const auto& c : cases)
        EXPECT_EQ (UserPresetFolder::problemWithName (juce::CharPointer_UTF8 (c.name)).isEmpty(), c.usable) << c.name;

    // 245 letters and the ten characters of ".vstpreset" make 255, the longest file name common
    // file systems take; one letter more is too long.
    EXPECT_TRUE (UserPresetFolder::problemWithName (juce::String::repeatedString ("a", 245)).isEmpty());
    EXPECT_FALSE (UserPresetFolder::problemWithName (juce::String::repeatedString ("a", 246)).isEmpty());
    // The limit counts bytes, not characters: 123 letters of two bytes each make 246, one over.
    EXPECT_FALSE (UserPresetFolder::problemWithName (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 123)).isEmpty());
}
