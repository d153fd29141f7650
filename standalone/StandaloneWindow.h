#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// JUCE's standalone window, with a Presets button beside its Options button
// in the title bar: the editor's own preset menu, for a user who does not
// know that a right-click on the editor opens it.
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                      juce::PropertySet* settings, bool takeOwnershipOfSettings);

    void resized() override;

    // Opens the preset menu of the editor shown now; false when there is none.
    bool showPresetMenu();

    juce::TextButton& getPresetsButton() noexcept { return presetsButton; }

    // JUCE's Options button, which the base class keeps to itself.
    juce::Button* findOptionsButton() const;

private:
    juce::TextButton presetsButton { "Presets" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
