#pragma once

#include "EditorPresetMenu.h"
#include "Header.h"
#include "PluginProcessor.h"

#include <kestro_modules/kestro_modules.h>

#include <utility>
#include <vector>

// The plug-in window: one bitmap widget per parameter, the header, the level
// meter and a help line, laid out as fixed proportions of the window size.
// Every size the window takes is written back into the processor, so it
// survives closing the window and saving the host's project.
class KestrotarnixAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         public juce::Timer
{
public:
    // Sizes the window from the primary display's user area.
    explicit KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor&);

    // Sizes the window as it would on a display whose user area is
    // displayWidth logical pixels wide.
    KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor&, float displayWidth);

    ~KestrotarnixAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The width of the primary display's user area, or 1920 when no display is known.
    static float getPrimaryDisplayWidth();

private:
    // Declaration order matters: the attachment lists follow the widgets so
    // that the attachments are destroyed first.
    KestrotarnixAudioProcessor& audioProcessor;

    Header header;

    juce::OwnedArray<kestro_gui::ImageFader> ioSliders;
    juce::OwnedArray<kestro_gui::ImageFader> mainSliders;
    juce::OwnedArray<kestro_gui::ImageButton> buttons;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

    // Each control's help line, under the component that tells of the pointer.
    std::vector<std::pair<juce::Component*, juce::String>> helpTexts;

    kestro_gui::VUMeter vuMeter;

    juce::Label helpLabel;

    // After every component its dialogs may sit on top of.
    EditorPresetMenu presetMenu { audioProcessor, *this };

public:
    // The preset menu a right-click on the background or the header opens.
    EditorPresetMenu& getPresetMenu() noexcept { return presetMenu; }

private:
    // Where the panel background is stretched to.
    juce::Rectangle<float> getPanelArea() const;
    void makeStretchedBackground (const juce::Image& background);

    // The window as the background paints it, black with the panel stretched
    // into its band, at one device pixel per window pixel; and the decoded
    // image it was made from.
    juce::Image stretchedBackground;
    juce::Image stretchedBackgroundSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrotarnixAudioProcessorEditor)
};
