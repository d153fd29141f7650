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
    void moved() override;

    // Opens the preset menu of the editor shown now; false when there is none.
    bool showPresetMenu();

    juce::TextButton& getPresetsButton() noexcept { return presetsButton; }

    // JUCE's Options button, which the base class keeps to itself.
    juce::Button* findOptionsButton() const;

private:
    // Lowers the editor's largest size to what fits the usable area of the
    // screen the window is on and shrinks the window to fit; with
    // `placeInside`, also moves it into that area.
    void fitToScreen (bool placeInside);

    juce::TextButton presetsButton { "Presets" };

    // The editor whose limits were lowered, and the largest size it allows itself.
    juce::Component::SafePointer<juce::AudioProcessorEditor> fittedEditor;
    juce::Point<int> editorMaximum;
    juce::Point<int> lastSize;
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
