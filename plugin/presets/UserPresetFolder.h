#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The user's own presets: .vstpreset files in the per-user VST3 preset
// folder, where VST3 hosts list them too.
namespace tarnix::presets
{
struct UserPreset
{
    juce::String name;   // the file's name without ".vstpreset"
    juce::String folder; // the sub-folder it lies in, '/'-separated; empty at the top
    juce::File file;
    // The component state, when the file is one of Tarnix's and its state is
    // accepted by the saved-state reader; nothing when it is unreadable.
    std::optional<juce::MemoryBlock> state;

    bool isReadable() const noexcept { return state.has_value(); }
};

// The component state in a preset file, when it is one of Tarnix's and the
// saved-state reader accepts its state; files too large to be one are not read.
std::optional<juce::MemoryBlock> readUserPresetState (const juce::File& file);

// True for a readable preset named as a factory preset (in any case) whose
// nine values are that preset's: the installers put the factory presets' own
// files into the user's folder, where VST3 hosts look, and those are not the
// user's presets.
bool isFactoryCopy (const UserPreset& preset);

// ~/.vst3/presets/Kestro/Tarnix on Linux, Documents\VST3 Presets\Kestro\Tarnix
// on Windows, ~/Library/Audio/Presets/Kestro/Tarnix on macOS.
juce::File defaultUserPresetFolder();

class UserPresetFolder
{
public:
    explicit UserPresetFolder (juce::File root = defaultUserPresetFolder());

    const juce::File& root() const noexcept { return folder; }

    // Every .vstpreset under the folder, by sub-folder and then by name
    // (ignoring case, numbers in order). A missing folder lists nothing.
    std::vector<UserPreset> list() const;

    // Why a name cannot become a preset's file name on any system Tarnix runs
    // on; empty when it can.
    static juce::String problemWithName (const juce::String& name);

    enum class Outcome
    {
        done,
        exists, // nothing changed: a preset of that name is there
        failed  // nothing changed; the message says why
    };

    struct Result
    {
        Outcome outcome;
        juce::String message;
        juce::File file;
    };

    // Writes through a temporary file that becomes the preset only once it is
    // whole, replacing a preset of the same name only when asked to.
    Result save (const juce::String& name, const juce::MemoryBlock& componentState, bool replaceExisting) const;
    Result rename (const UserPreset& preset, const juce::String& newName) const;
    Result remove (const UserPreset& preset) const;

private:
    juce::File folder;
};
} // namespace tarnix::presets
