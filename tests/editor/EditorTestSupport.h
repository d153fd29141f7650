#pragma once

#include "Header.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <kestro_modules/kestro_modules.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace juce
{
// JUCE's own single-step dispatch of the Linux message loop (modal loops are off).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_test
{
// Delivers pending messages (async updates, timers, repaints) for about ms milliseconds.
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// JUCE closes a menu at once while its application has no focus: gives the
// window the focus a real click would, and waits until JUCE has seen it
// (a slow build may take a while).
inline void focus (juce::Component& window)
{
    window.toFront (true);

    for (int i = 0; i < 500 && ! juce::Process::isForegroundProcess(); ++i)
        pumpMessages (10);

    pumpMessages (50);
}

// Pumps messages until condition holds or about timeoutMs have passed.
template <typename Condition>
bool pumpUntil (Condition&& condition, int timeoutMs = 3000)
{
    for (int waited = 0; waited < timeoutMs && ! condition(); waited += 10)
        pumpMessages (10);

    return condition();
}

// Saves the component as it is drawn now, as folder/name (a PNG), for a look.
inline void saveSnapshot (juce::Component& component, const juce::File& folder, const juce::String& name)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (component.createComponentSnapshot (component.getLocalBounds()), stream);
}

// The editor's children by role, found by type and order, as a user would see them.
struct EditorParts
{
    Header* header = nullptr;
    std::vector<kestro_gui::ImageFader*> faders; // Input, Output
    std::vector<kestro_gui::ImageFader*> dials;  // Age, Hiss Volume, Dust Volume, Movement
    std::vector<kestro_gui::ImageButton*> buttons;
    kestro_gui::VUMeter* meter = nullptr;
    juce::Label* helpLabel = nullptr;

    explicit EditorParts (juce::Component& editor)
    {
        std::vector<kestro_gui::ImageFader*> sliders;

        for (auto* child : editor.getChildren())
        {
            if (auto* h = dynamic_cast<Header*> (child))
                header = h;
            else if (auto* s = dynamic_cast<kestro_gui::ImageFader*> (child))
                sliders.push_back (s);
            else if (auto* b = dynamic_cast<kestro_gui::ImageButton*> (child))
                buttons.push_back (b);
            else if (auto* m = dynamic_cast<kestro_gui::VUMeter*> (child))
                meter = m;
            else if (auto* l = dynamic_cast<juce::Label*> (child))
                helpLabel = l;
        }

        for (auto* s : sliders)
            (s->getSliderStyle() == juce::Slider::LinearVertical ? faders : dials).push_back (s);
    }

    static juce::Label* textBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }
};

// A processor with an editor shown as a real window on the desktop.
struct ShownEditor
{
    KestrotarnixAudioProcessor processor;
    std::unique_ptr<KestrotarnixAudioProcessorEditor> editor;

    explicit ShownEditor (float displayWidth = 1920.0f)
    {
        editor = std::make_unique<KestrotarnixAudioProcessorEditor> (processor, displayWidth);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    ~ShownEditor()
    {
        editor.reset();
    }
};

// A software renderer that also notes what is drawn: every image with its
// transform and the colour it was drawn with, and every filled path's bounds
// with its colour.
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct ImageDraw
    {
        int imageWidth, imageHeight;
        juce::AffineTransform transform;
        juce::Colour colour; // its alpha is the opacity the image is drawn with
    };

    struct PathFill
    {
        juce::Rectangle<float> bounds;
        juce::Colour colour;
    };

    explicit RecordingContext (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void saveState() override
    {
        fills.push_back (fills.back());
        LowLevelGraphicsSoftwareRenderer::saveState();
    }

    void restoreState() override
    {
        if (fills.size() > 1)
            fills.pop_back();

        LowLevelGraphicsSoftwareRenderer::restoreState();
    }

    void setFill (const juce::FillType& fill) override
    {
        fills.back() = fill.colour;
        LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void setOpacity (float opacity) override
    {
        fills.back() = fills.back().withAlpha (opacity);
        LowLevelGraphicsSoftwareRenderer::setOpacity (opacity);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        images.push_back ({ image.getWidth(), image.getHeight(), t, fills.back() });
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        paths.push_back ({ path.getBoundsTransformed (t), fills.back() });
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    std::vector<ImageDraw> images;
    std::vector<PathFill> paths;

private:
    std::vector<juce::Colour> fills { juce::Colours::black };
};
} // namespace editor_test
