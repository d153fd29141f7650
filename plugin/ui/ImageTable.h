#pragma once

// Every image of the editor, once: the file in resources/ (embedded as
// BinaryData), its pixel size and frame count. The editor, the meter, the
// tests, the editor benchmark and tarnix-artwork, which draws them, read it.
namespace tarnix::images
{
struct ImageSpec
{
    const char* fileName;
    int width, height; // the whole strip for a filmstrip
    int numFrames;     // 1 for a single image
    bool opaque;       // stored as 8-bit RGB instead of RGBA

    constexpr int frameHeight() const noexcept { return height / numFrames; }
    constexpr long long pixelCount() const noexcept { return (long long) width * height; }
};

inline constexpr ImageSpec faderStrip { "fader_strip.png", 104, 113664, 256, false };
inline constexpr ImageSpec dialStrip { "dial_strip.png", 180, 46080, 256, false };
inline constexpr ImageSpec meterNeedleStrip { "meter_needle_strip.png", 317, 28638, 129, false };
inline constexpr ImageSpec meterScale { "meter_scale.png", 180, 64, 1, false };
inline constexpr ImageSpec meterFace { "meter_face.png", 424, 196, 1, true };
inline constexpr ImageSpec panelBackground { "panel_background.png", 2000, 1200, 1, true };
inline constexpr ImageSpec headerLogo { "header_logo.png", 2163, 472, 1, false };
inline constexpr ImageSpec buttonOff { "button_off.png", 208, 208, 1, false };
inline constexpr ImageSpec buttonOn { "button_on.png", 208, 208, 1, false };

inline constexpr const ImageSpec* all[] = { &faderStrip, &dialStrip, &meterNeedleStrip,
                                            &meterScale, &meterFace, &panelBackground,
                                            &headerLogo, &buttonOff, &buttonOn };

static_assert (faderStrip.height % faderStrip.numFrames == 0 && dialStrip.height % dialStrip.numFrames == 0
                   && meterNeedleStrip.height % meterNeedleStrip.numFrames == 0,
               "a filmstrip is a whole number of frames");
} // namespace tarnix::images
