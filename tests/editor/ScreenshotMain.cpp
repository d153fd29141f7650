// Opens the real editor in a window at its default size, moves some controls
// off their defaults, plays a loud block through the processor so the meter
// moves, moves the pointer onto a dial so the help line shows, and saves the window as PNG.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" tarnix_editor_screenshot docs/screenshot.png

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <cmath>
#include <iostream>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (2);
    } while (juce::Time::getMillisecondCounter() < end);
}

void setParameter (KestrotarnixAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.treeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

int run (const juce::File& output, const juce::String& hoverName)
{
    KestrotarnixAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    using namespace KestroParameters;
    setParameter (processor, inputID, 4.5f);
    setParameter (processor, outputID, -3.0f);
    setParameter (processor, driveID, 17.0f);
    setParameter (processor, hissVolumeID, 8.0f);
    setParameter (processor, dustVolumeID, -12.0f);
    setParameter (processor, vinylLFOID, 3.0f);
    setParameter (processor, stereoModeID, 1.0f);
    setParameter (processor, safeClipID, 0.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (300);

    // Move the pointer onto a control, as the user would.
    for (auto* child : editor->getChildren())
        if (child->getName() == hoverName)
            juce::Desktop::setMousePosition (child->localPointToGlobal (juce::Point<int> (child->getWidth() / 2, child->getHeight() * 3 / 10)));

    pumpMessages (300);

    // A loud passage, then one meter tick while it still rings.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.45f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) (block * 512 + i) / 48000.0f));

        processor.processBlock (buffer, midi);
    }

    dynamic_cast<juce::Timer&> (*editor).timerCallback();
    pumpMessages (100);
    dynamic_cast<juce::Timer&> (*editor).timerCallback();

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (snapshot, stream))
    {
        std::cerr << "Cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Wrote " << output.getFullPathName() << " (" << snapshot.getWidth() << " x " << snapshot.getHeight() << ")\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tarnix_editor_screenshot OUTPUT.png [NAME OF THE CONTROL UNDER THE POINTER]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    return run (output, argc > 2 ? juce::String (argv[2]) : juce::String ("Age"));
}
