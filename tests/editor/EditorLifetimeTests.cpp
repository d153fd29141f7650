#include "EditorTestSupport.h"

#include <atomic>
#include <thread>

using namespace editor_test;

// The host may open and close the window at any time while audio runs and
// automation changes parameters on other threads.
TEST (EditorLifetime, OpensAndClosesWhileAudioAndAutomationRun)
{
    constexpr int blockSize = 256;
    KestrotarnixAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, automationRounds { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (! stop)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::yield();
        }
    });

    std::thread automation ([&] {
        juce::Random random (2);
        const auto parameters = processor.getParameters();

        while (! stop)
        {
            for (auto* parameter : parameters)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (random.nextFloat());
                parameter->endChangeGesture();
            }

            ++automationRounds;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    juce::Image canvas (juce::Image::ARGB, 1008, 672, true);
    // Some editors get a window of their own. Under Wine each costs about two
    // seconds, so fewer there; every editor is still made, laid out and dropped.
#if JUCE_WINDOWS
    constexpr int windowEvery = 20;
#else
    constexpr int windowEvery = 4;
#endif

    for (int round = 0; round < 200; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (processor.getActiveEditor(), editor.get());

        if (round % windowEvery == 0)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        // Layout, painting, the meter and queued parameter updates all run.
        editor->setBoundsConstrained ({ 0, 0, 900 + (round % 7) * 50, 600 });
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, false);
        dynamic_cast<KestrotarnixAudioProcessorEditor&> (*editor).timerCallback();
        pumpMessages (round % 10 == 0 ? 25 : 1);
    }

    // Messages queued for editors that are gone must not reach them.
    pumpMessages (50);

    stop = true;
    audio.join();
    automation.join();

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (automationRounds.load(), 0);
}
