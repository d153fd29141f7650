#include "PluginEditor.h"

#include <BinaryData.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#if JUCE_LINUX
 #include <csetjmp>
 #include <png.h>
 #include <sys/mman.h>
#endif

namespace
{
constexpr int filmStripFrames = 256;
constexpr int textBoxHeight = 16;
constexpr int meterIntervalMs = 20;

// Used when the desktop knows no display, or reports one with no usable
// width: the size a common 1920-pixel screen gives.
constexpr float fallbackDisplayWidth = 1920.0f;

// Any real display lies in between; outside, the window's sizes would be
// empty or too large for an int.
constexpr float smallestDisplayWidth = 1.0f;
constexpr float largestDisplayWidth = 100000.0f;

float usableDisplayWidth (float displayWidth)
{
    return displayWidth >= smallestDisplayWidth && displayWidth <= largestDisplayWidth ? displayWidth : fallbackDisplayWidth;
}

// A stored size counts only when it is a number within the window's limits.
bool isWithin (float size, int minimum, int maximum)
{
    return size >= (float) minimum && size < (float) maximum + 1.0f;
}

juce::Image loadImage (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

//==============================================================================
// Opening the window for the first time decodes about 130 MB of pixels, nearly
// all of it the three filmstrips. Two things keep that short: the images are
// decoded on two threads at once, and (where JUCE decodes PNG with libpng) row
// by row straight into the image, which skips the full-size scratch copy that
// JUCE's loader makes. The results go into juce::ImageCache under the key that
// ImageCache::getFromMemory uses, so every later load is a cache hit and gets
// the very pixels that JUCE's own decoder would have produced.
struct Resource
{
    const char* data;
    int size;
};

juce::int64 cacheKeyOf (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}

#if JUCE_LINUX
struct PngSource
{
    const juce::uint8* data;
    size_t size;
    size_t position;
};

void readPngBytes (png_structp png, png_bytep destination, size_t length)
{
    auto& source = *static_cast<PngSource*> (png_get_io_ptr (png));

    if (length > source.size - source.position)
        png_error (png, "truncated");

    std::memcpy (destination, source.data + source.position, length);
    source.position += length;
}

[[noreturn]] void abandonPng (png_structp png, png_const_charp)
{
    std::longjmp (*static_cast<std::jmp_buf*> (png_get_error_ptr (png)), 1);
}

void ignorePngWarning (png_structp, png_const_charp) {}

struct PngHeader
{
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
};

// The same transforms as JUCE's loader: 8 bits per channel, RGB, alpha filler after.
bool readPngHeader (png_structp png, png_infop info, std::jmp_buf& jump, PngHeader& header) noexcept
{
    if (setjmp (jump) != 0)
        return false;

    png_read_info (png, info);

    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &header.width, &header.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    if (interlace != PNG_INTERLACE_NONE)
        return false; // needs several passes: left to JUCE

    if (bitDepth == 16)
        png_set_strip_16 (png);

    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand (png);

    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_bytep transAlpha = nullptr;
    png_color_16p transColour = nullptr;
    int numTrans = 0;
    png_get_tRNS (png, info, &transAlpha, &numTrans, &transColour);

    if (png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_expand (png);

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info (png, info);

    header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || numTrans != 0;
    return png_get_rowbytes (png, info) == (size_t) header.width * 4;
}

bool readPngRows (png_structp png, png_infop info, std::jmp_buf& jump, juce::uint8* row,
                  const juce::Image::BitmapData& destination, bool hasAlpha) noexcept
{
    if (setjmp (jump) != 0)
        return false;

    for (int y = 0; y < destination.height; ++y)
    {
        png_read_row (png, row, nullptr);

        const auto* src = row;
        auto* dest = destination.getLinePointer (y);

        if (hasAlpha)
        {
            for (int x = 0; x < destination.width; ++x, src += 4, dest += destination.pixelStride)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (dest);
                pixel->setARGB (src[3], src[0], src[1], src[2]);
                pixel->premultiply();
            }
        }
        else
        {
            for (int x = 0; x < destination.width; ++x, src += 4, dest += destination.pixelStride)
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0, src[0], src[1], src[2]);
        }
    }

    png_read_end (png, info);
    return true;
}

// A filmstrip is tens of megabytes of fresh memory: in 4 KB pages the first
// write to each costs more than decoding into it.
void preferLargePages (const juce::Image::BitmapData& pixels)
{
    constexpr auto largePage = (std::uintptr_t) 2 * 1024 * 1024;
    const auto start = (reinterpret_cast<std::uintptr_t> (pixels.data) + largePage - 1) & ~(largePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t> (pixels.data) + pixels.size) & ~(largePage - 1);

    if (end > start)
        madvise (reinterpret_cast<void*> (start), end - start, MADV_HUGEPAGE);
}

// A null image when the data is anything this reader does not handle.
juce::Image decodePngByRows (const Resource& resource)
{
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);

    if (png == nullptr)
        return {};

    auto* info = png_create_info_struct (png);
    std::jmp_buf jump;
    png_set_error_fn (png, &jump, abandonPng, ignorePngWarning);

    PngSource source { reinterpret_cast<const juce::uint8*> (resource.data), (size_t) resource.size, 0 };
    png_set_read_fn (png, &source, readPngBytes);

    // The data is compiled in; the chunk CRCs still guard it.
    png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);

    juce::Image image;
    PngHeader header;

    if (info != nullptr && readPngHeader (png, info, jump, header)
        && header.width > 0 && header.height > 0 && (juce::uint64) header.width * header.height <= (1u << 28))
    {
        juce::Image decoded (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) header.width, (int) header.height, false);
        decoded.getProperties()->set ("originalImageHadAlpha", decoded.hasAlphaChannel());
        std::vector<juce::uint8> row ((size_t) header.width * 4);

        {
            const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);
            preferLargePages (pixels);

            if (readPngRows (png, info, jump, row.data(), pixels, decoded.hasAlphaChannel()))
                image = decoded;
        }
    }

    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}
#endif

juce::Image decodeImage (const Resource& resource)
{
   #if JUCE_LINUX
    if (auto image = decodePngByRows (resource); image.isValid())
        return image;
   #endif

    return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
}

// Decodes whichever of the resources the image cache lacks, on two threads at
// once, and adds them to the cache. The returned images keep them in use until
// the caller lets go. Give the largest first: the threads take them in order.
std::vector<juce::Image> prefetchImages (std::vector<Resource> resources)
{
    std::vector<juce::Image> images (resources.size());
    std::vector<size_t> missing;

    for (size_t i = 0; i < resources.size(); ++i)
    {
        images[i] = juce::ImageCache::getFromHashCode (cacheKeyOf (resources[i].data));

        if (images[i].isNull())
            missing.push_back (i);
    }

    std::atomic<size_t> next { 0 };

    // The helper thread only decodes: the image cache is left to this thread.
    auto decodeMissing = [&]
    {
        for (auto n = next++; n < missing.size(); n = next++)
            images[missing[n]] = decodeImage (resources[missing[n]]);
    };

    if (missing.size() > 1 && juce::SystemStats::getNumCpus() > 1)
    {
        std::thread helper (decodeMissing);
        decodeMissing();
        helper.join();
    }
    else
    {
        decodeMissing();
    }

    for (auto i : missing)
        juce::ImageCache::addImageToCache (images[i], cacheKeyOf (resources[i].data));

    return images;
}
} // namespace

float KestrotarnixAudioProcessorEditor::getPrimaryDisplayWidth()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return usableDisplayWidth ((float) display->userArea.getWidth());

    return fallbackDisplayWidth;
}

KestrotarnixAudioProcessorEditor::KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor& p)
    : KestrotarnixAudioProcessorEditor (p, getPrimaryDisplayWidth())
{
}

KestrotarnixAudioProcessorEditor::KestrotarnixAudioProcessorEditor (KestrotarnixAudioProcessor& p, float displayWidth)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      ioSliderHelpTexts ({
          "Controls the gain of the signal coming into the plugin. Positive values will increase distortion if the Track button is on.",
          "Controls the volume of the signal coming out of the plugin (master volume).",
      }),
      mainSliderHelpTexts ({
          "Constrains the frequency response while distorting the mid range to model vintage audio recordings.",
          "Controls the volume of synthesized noise modeling the hiss of tape and vintage audio equiptment.",
          "Controls the volume of synthesized crackle to model vinyl dust and dirty potentiometers.",
          "Contols the frequency of an LFO modulating the amplitued of the hiss.",
      }),
      buttonHelpTexts ({
          "Toggles the input from the DAW track on and off. Off means you only hear the hiss and dust. Some DAWs require audio for this to run, though. Try kick-starting with an audio clip if it doesn't work.",
          "Sums the signal to mono in case you REALLY want that old-school recording vibe.",
          "Limits the output volume of the plugin with a hard clipper so that nothing blows up.",
      })
{
    // Held until the end of construction; the background and the logo stay in
    // the cache for the first paint.
    const auto decoded = prefetchImages ({
        { BinaryData::fader_strip_png, BinaryData::fader_strip_pngSize },
        { BinaryData::meter_needle_strip_png, BinaryData::meter_needle_strip_pngSize },
        { BinaryData::dial_strip_png, BinaryData::dial_strip_pngSize },
        { BinaryData::panel_background_png, BinaryData::panel_background_pngSize },
        { BinaryData::header_logo_png, BinaryData::header_logo_pngSize },
        { BinaryData::meter_face_png, BinaryData::meter_face_pngSize },
        { BinaryData::button_off_png, BinaryData::button_off_pngSize },
        { BinaryData::button_on_png, BinaryData::button_on_pngSize },
        { BinaryData::meter_scale_png, BinaryData::meter_scale_pngSize },
    });

    auto& treeState = audioProcessor.treeState;

    addAndMakeVisible (header);

    const auto faderStrip = loadImage (BinaryData::fader_strip_png, BinaryData::fader_strip_pngSize);

    for (const auto& param : audioProcessor.parameterMap.getIoSliderParams())
    {
        auto* fader = ioSliders.add (new kestro_gui::ImageFader());
        ioSliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (treeState, param.paramID, *fader));
        fader->setFilmStrip (faderStrip, filmStripFrames);
        fader->setName (param.paramName);
        fader->setSliderStyle (juce::Slider::LinearVertical);
        // Not the text box: pointing at the value box counts as leaving the control.
        fader->addMouseListener (this, false);
        addAndMakeVisible (fader);
    }

    const auto dialStrip = loadImage (BinaryData::dial_strip_png, BinaryData::dial_strip_pngSize);

    for (const auto& param : audioProcessor.parameterMap.getMainSliderParams())
    {
        auto* dial = mainSliders.add (new kestro_gui::ImageFader());
        mainSliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (treeState, param.paramID, *dial));
        dial->setFilmStrip (dialStrip, filmStripFrames);
        dial->setName (param.paramName);
        dial->addMouseListener (this, false);
        dial->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        addAndMakeVisible (dial);
    }

    const auto buttonOff = loadImage (BinaryData::button_off_png, BinaryData::button_off_pngSize);
    const auto buttonOn = loadImage (BinaryData::button_on_png, BinaryData::button_on_pngSize);

    for (const auto& param : audioProcessor.parameterMap.getButtonParams())
    {
        auto* button = buttons.add (new kestro_gui::ImageButton (buttonOff, buttonOn, param.paramName, param.paramName));
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (treeState, param.paramID, button->getButton()));
        // With its children: anywhere over the button, its caption included, shows its help.
        button->getButton().addMouseListener (this, true);
        addAndMakeVisible (button);
    }

    vuMeter.setImages (loadImage (BinaryData::meter_needle_strip_png, BinaryData::meter_needle_strip_pngSize),
                       loadImage (BinaryData::meter_scale_png, BinaryData::meter_scale_pngSize),
                       loadImage (BinaryData::meter_face_png, BinaryData::meter_face_pngSize));
    addAndMakeVisible (vuMeter);

    startTimer (meterIntervalMs);

    // Added last so that it lies above the header.
    addAndMakeVisible (helpLabel);
    helpLabel.setJustificationType (juce::Justification::centred);
    helpLabel.setColour (juce::Label::textColourId, juce::Colours::whitesmoke.withAlpha ((juce::uint8) 0x80));

    const auto defaultWidth = kestro_utils::PluginWindow::getDefaultWidth (usableDisplayWidth (displayWidth));
    const auto defaultHeight = (float) (0.6666666666666666 * defaultWidth);

    // Limits always come from the defaults, never from a restored size.
    const auto minimumWidth = (int) (0.65 * defaultWidth), minimumHeight = (int) (0.65 * defaultHeight);
    const auto maximumWidth = (int) (2.0 * defaultWidth), maximumHeight = (int) (2.0 * defaultHeight);

    // A stored size outside the limits (or no number at all, from a damaged
    // project) counts as none.
    const float storedWidth = audioProcessor.windowWidth;
    const float storedHeight = audioProcessor.windowHeight;

    if (isWithin (storedWidth, minimumWidth, maximumWidth) && isWithin (storedHeight, minimumHeight, maximumHeight))
        setSize ((int) storedWidth, (int) storedHeight);
    else
        setSize ((int) defaultWidth, (int) defaultHeight);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (1.5);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
}

KestrotarnixAudioProcessorEditor::~KestrotarnixAudioProcessorEditor()
{
    stopTimer();

    for (auto* dial : mainSliders)
        dial->removeMouseListener (this);

    for (auto* fader : ioSliders)
        fader->removeMouseListener (this);

    for (auto* button : buttons)
        button->getButton().removeMouseListener (this);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    const auto* source = event.eventComponent;

    for (int i = 0; i < mainSliders.size(); ++i)
        if (source == mainSliders[i])
            helpLabel.setText (mainSliderHelpTexts[i], juce::dontSendNotification);

    for (int i = 0; i < ioSliders.size(); ++i)
        if (source == ioSliders[i])
            helpLabel.setText (ioSliderHelpTexts[i], juce::dontSendNotification);

    for (int i = 0; i < buttons.size(); ++i)
        if (source == &buttons[i]->getButton())
            helpLabel.setText (buttonHelpTexts[i], juce::dontSendNotification);
}

void KestrotarnixAudioProcessorEditor::mouseExit (const juce::MouseEvent& event)
{
    const auto* source = event.eventComponent;

    for (int i = 0; i < mainSliders.size(); ++i)
        if (source == mainSliders[i])
            helpLabel.setText ({}, juce::dontSendNotification);

    for (int i = 0; i < ioSliders.size(); ++i)
        if (source == ioSliders[i])
            helpLabel.setText ({}, juce::dontSendNotification);

    for (int i = 0; i < buttons.size(); ++i)
        if (source == &buttons[i]->getButton())
            helpLabel.setText ({}, juce::dontSendNotification);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // Fetched on every paint: the cache keeps it decoded while it is in use.
    const auto background = loadImage (BinaryData::panel_background_png, BinaryData::panel_background_pngSize);

    if (! background.isValid())
        return;

    const auto W = getWidth();
    const auto H = getHeight();
    const auto w = (float) (0.9 * W);
    const auto h = (float) (0.82 * H);
    const auto x = ((float) W - w) * 0.5f;
    const auto y = (float) (0.13 * H);
    const juce::Rectangle<float> area (x, y, w, h);

    // Resampling 2000 x 1200 pixels is most of a full repaint, and the meter
    // repaints its part of it 50 times a second. At one device pixel per
    // window pixel the stretched result is kept and copied instead; other
    // scales draw directly, so nothing is ever shown at a lower resolution.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.setOpacity (1.0f);
        g.drawImage (background, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (stretchedBackgroundSource != background || stretchedBackground.getWidth() != W || stretchedBackground.getHeight() != H)
    {
        stretchedBackground = juce::Image (juce::Image::RGB, W, H, true);
        juce::Graphics stretched (stretchedBackground);
        stretched.fillAll (juce::Colours::black);
        stretched.drawImage (background, area, juce::RectanglePlacement::stretchToFit);
        stretchedBackgroundSource = background;
    }

    g.setOpacity (1.0f);
    g.drawImageAt (stretchedBackground, 0, 0);
}

void KestrotarnixAudioProcessorEditor::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    header.setBounds (0, 0, W, (int) (0.1 * H));
    helpLabel.setBounds ((int) (0.2 * W), 0, (int) (0.75 * W), (int) (0.1 * H));
    helpLabel.setFont (juce::Font ("Helvetica", (float) std::max (10.0, 0.015 * W), juce::Font::bold));

    const auto faderWidth = 0.075 * W;
    auto faderX = 0.125 * W;

    for (auto* fader : ioSliders)
    {
        fader->setBounds ((int) faderX, (int) (0.26 * H), (int) faderWidth, (int) (0.6 * H));
        fader->setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (float) faderWidth, textBoxHeight);
        faderX += 9.0 * faderWidth;
    }

    const auto dialSize = 0.11 * W;
    auto dialX = ioSliders.isEmpty() ? 0.0 : 1.1 * (ioSliders[0]->getX() + ioSliders[0]->getWidth());

    for (auto* dial : mainSliders)
    {
        dial->setBounds ((int) dialX, (int) (0.58 * H), (int) dialSize, (int) dialSize);
        dial->setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (float) (0.8 * dialSize), textBoxHeight);
        dialX += 1.36 * dialSize;
    }

    const auto buttonSize = 0.065 * W;
    auto buttonX = 0.4 * W;

    for (auto* button : buttons)
    {
        button->setBounds ((int) buttonX, (int) (0.83 * H), (int) buttonSize, (int) buttonSize);
        buttonX += buttonSize;
    }

    vuMeter.setBounds ((int) (0.345 * W), (int) (0.18 * H), (int) (0.3 * W), (int) (0.3 * H));

    audioProcessor.storeWindowSize (W, H);
}

//==============================================================================
void KestrotarnixAudioProcessorEditor::timerCallback()
{
    const auto level = audioProcessor.meterLevel.getNextValue();
    const auto reading = level > 0.0 ? (float) std::max (-100.0, 20.0 * std::log10 (level)) : -100.0f;

    vuMeter.getMeterSlider().setValue (reading, juce::sendNotificationAsync);
}
