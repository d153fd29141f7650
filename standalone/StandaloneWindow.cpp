#include "StandaloneWindow.h"

#include "PluginEditor.h"

namespace
{
constexpr int buttonGap = 4;
}

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                    juce::PropertySet* settings, bool takeOwnershipOfSettings)
    : juce::StandaloneFilterWindow (title, backgroundColour, settings, takeOwnershipOfSettings)
{
    juce::Component::addAndMakeVisible (presetsButton);
    // As Options does: the menu opens on the press and is chosen from on the release.
    presetsButton.setTriggeredOnMouseDown (true);
    presetsButton.onClick = [this] { showPresetMenu(); };
    resized();
}

juce::Button* StandaloneWindow::findOptionsButton() const
{
    // The title bar's own buttons are not text buttons; Options is the only other one.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button != &presetsButton)
            return button;

    return nullptr;
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();

    if (auto* options = findOptionsButton())
        presetsButton.setBounds (options->getBounds().translated (options->getWidth() + buttonGap, 0));
}

bool StandaloneWindow::showPresetMenu()
{
    // Looked up on each click: "Reset to default state" replaces the editor.
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<KestrotarnixAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;

    if (editor == nullptr)
        return false;

    editor->getPresetMenu().showUnder (presetsButton.getScreenBounds());
    return true;
}
