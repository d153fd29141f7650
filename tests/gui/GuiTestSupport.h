#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace gui_test
{
// A filmstrip whose frame k is filled with a colour whose red channel is k, so a
// painted pixel tells which frame was drawn.
inline juce::Image makeIndexedStrip (int frameWidth, int frameHeight, int numFrames, int extraRows = 0)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * numFrames + extraRows, true);
    juce::Graphics g (strip);

    for (int k = 0; k < numFrames; ++k)
    {
        g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 0x55));
        g.fillRect (0, k * frameHeight, frameWidth, frameHeight);
    }

    if (extraRows > 0)
    {
        // Rows past the last whole frame, in a colour no frame uses.
        g.setColour (juce::Colour (0xff123456));
        g.fillRect (0, frameHeight * numFrames, frameWidth, extraRows);
    }

    return strip;
}

inline juce::Image makeSolidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// The component and its children painted as they would be on screen, on a
// transparent background.
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Which frame of an indexed strip a painted pixel shows; -1 if the pixel is not
// an opaque strip pixel.
inline int frameAt (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);

    if (pixel.getAlpha() != 255 || (int) pixel.getRed() + (int) pixel.getGreen() != 255)
        return -1;

    return pixel.getRed();
}

inline bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}

inline int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> predicate)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

inline int maxAlpha (const juce::Image& image)
{
    int result = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());

    return result;
}

// The failure text as a widget of the given size is expected to draw it.
inline juce::Image renderMessage (int width, int height, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::whitesmoke);
    g.setFont (12.0f);
    g.drawText (text, juce::Rectangle<int> (width, height).toFloat(), juce::Justification::centred, true);
    return image;
}

// JUCE installs its forgiving X error handler only for standalone apps. Without a
// window manager (a bare Xvfb) some window-manager atoms do not exist, and Xlib's
// default handler would end the test process on the first window JUCE creates.
inline void ignoreXErrors()
{
#if JUCE_LINUX
    static const bool installed = [] {
        // Makes JUCE load libX11 and open the display first.
        juce::Desktop::getInstance().getDisplays();

        auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (lib == nullptr)
            lib = dlopen ("libX11.so.6", RTLD_LAZY);
        if (lib == nullptr)
            return false;

        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
        {
            setHandler ([] (void*, void*) { return 0; });
            return true;
        }

        return false;
    }();

    juce::ignoreUnused (installed);
#endif
}

// Puts a component on the (virtual) desktop and drives the real mouse through its
// peer, so Component::isMouseOver and isMouseButtonDown answer as for a user.
// The window goes to the display's bottom-right corner, away from the windows that
// other suites open on the same display.
class DesktopMouse
{
public:
    DesktopMouse (juce::Component& c, int width, int height) : component (c)
    {
        ignoreXErrors();

        auto screen = juce::Rectangle<int> (1280, 1024);
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            screen = display->totalArea;

        component.setBounds (screen.getRight() - width - 4, screen.getBottom() - height - 4, width, height);
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~DesktopMouse()
    {
        moveTo ({ -50, -50 });
        component.removeFromDesktop();
    }

    void moveTo (juce::Point<int> local) { send (local, {}); }
    void press (juce::Point<int> local) { send (local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)); }
    void release (juce::Point<int> local) { send (local, {}); }

    void click (juce::Point<int> local)
    {
        press (local);
        release (local);
    }

private:
    void send (juce::Point<int> local, juce::ModifierKeys mods)
    {
        auto* peer = component.getPeer();
        ASSERT_NE (peer, nullptr);

        juce::Desktop::setMousePosition (component.localPointToGlobal (local));
        time += 100;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace gui_test
