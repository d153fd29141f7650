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
    // JUCE's window sized and placed itself from the editor's saved size,
    // which may be larger than this screen.
    fitToScreen (true);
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

    // Also after "Reset to default state", which puts in a new editor. A
    // window that grew stays on the screen; one that shrank stays where it is.
    const auto grew = getWidth() > lastSize.x || getHeight() > lastSize.y;
    lastSize = { getWidth(), getHeight() };
    fitToScreen (grew);
}

void StandaloneWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    // On another screen, other limits; where the user puts it is the user's choice.
    fitToScreen (false);
}

void StandaloneWindow::fitToScreen (bool placeInside)
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    auto* limits = editor != nullptr ? editor->getConstrainer() : nullptr;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    if (fitting || limits == nullptr || display == nullptr)
        return;

    const juce::ScopedValueSetter<bool> guard (fitting, true);

    if (fittedEditor.getComponent() != editor)
    {
        fittedEditor = editor;
        editorMaximum = { limits->getMaximumWidth(), limits->getMaximumHeight() };
    }

    // Everything the window puts around the editor: title bar, borders, the
    // window manager's frame.
    auto frame = juce::BorderSize<int>();

    if (auto* peer = getPeer())
        if (const auto frameSize = peer->getFrameSizeIfPresent())
            frame = *frameSize;

    const auto area = display->userArea;
    const auto aroundWidth = getWidth() - editor->getWidth() + frame.getLeftAndRight();
    const auto aroundHeight = getHeight() - editor->getHeight() + frame.getTopAndBottom();
    const auto fitsWidth = juce::jmax (limits->getMinimumWidth(), juce::jmin (editorMaximum.x, area.getWidth() - aroundWidth));
    const auto fitsHeight = juce::jmax (limits->getMinimumHeight(), juce::jmin (editorMaximum.y, area.getHeight() - aroundHeight));

    if (limits->getMaximumWidth() != fitsWidth || limits->getMaximumHeight() != fitsHeight)
        limits->setMaximumSize (fitsWidth, fitsHeight);

    if (editor->getWidth() > fitsWidth || editor->getHeight() > fitsHeight)
        setBoundsConstrained (getBounds().withSize (juce::jmin (getWidth(), fitsWidth + aroundWidth - frame.getLeftAndRight()),
                                                    juce::jmin (getHeight(), fitsHeight + aroundHeight - frame.getTopAndBottom())));

    // Then into the usable area, where it fits.
    const auto outer = frame.addedTo (getBounds());

    if (placeInside && ! area.contains (outer) && outer.getWidth() <= area.getWidth() && outer.getHeight() <= area.getHeight())
        setTopLeftPosition (frame.subtractedFrom (outer.constrainedWithin (area)).getPosition());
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
