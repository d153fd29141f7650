// tarnix-artwork: draws the plug-in's nine images and writes them as PNG.
//
//   tarnix-artwork OUTPUT_DIR [NAME...]        write all images, or only those named
//   tarnix-artwork --contact-sheet OUT.png [SCALE]    frames of every strip and every single image
//   tarnix-artwork --editor-preview OUT.png [SCALE]   the images laid out as the editor shows them
//   tarnix-artwork --decode-times DIR           size and decode time of each PNG in DIR
//   tarnix-artwork --frame NAME FRAME OUT.png [ZOOM]   one frame (or image), enlarged for inspection
//   tarnix-artwork --meter-preview DB OUT.png [ZOOM]    the meter composed for a reading

#include "Artwork.h"
#include "Preview.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <ctime>
#include <iostream>

namespace
{
// Reports a failed run on stderr and hands back exit code 1, so callers can write return fail
// (...).
int fail (const juce::String& message)
{
    std::cerr << "tarnix-artwork: " << message << std::endl;
    return 1;
}

// Exit code 2 sets a wrong command line apart from a run that failed, which gives 1.
int usage()
{
    std::cerr << "usage: tarnix-artwork OUTPUT_DIR [NAME...]\n"
                 "       tarnix-artwork --contact-sheet OUT.png [SCALE]\n"
                 "       tarnix-artwork --editor-preview OUT.png [SCALE]\n"
                 "       tarnix-artwork --decode-times DIR\n"
                 "       tarnix-artwork --frame NAME FRAME OUT.png [ZOOM]\n"
                 "       tarnix-artwork --meter-preview DB OUT.png [ZOOM]\n";
    return 2;
}

// Returns false if the file cannot be opened, the encoder fails or the stream has recorded an
// error; the caller words the message.
bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so without this the new PNG would follow the
    // old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out) && out.getStatus().wasOk();
}

// The plug-in relies on these; a mistake here must never reach resources/.
juce::String checkShape (const art::ArtworkEntry& entry, const juce::Image& image)
{
    // An empty result means the image passed. numFrames must not be zero, because it divides
    // below.
    if (image.getWidth() != entry.width || image.getHeight() != entry.height)
        return juce::String (entry.fileName) + ": drawn at " + juce::String (image.getWidth()) + " x "
               + juce::String (image.getHeight()) + ", expected " + juce::String (entry.width) + " x "
               + juce::String (entry.height);

    // Frames are cut at height / numFrames rows. A height of 1000 with 256 frames would leave 232
    // rows over, and the strip could not be split evenly.
    if (entry.height % entry.numFrames != 0)
        return juce::String (entry.fileName) + ": height is not a multiple of the frame count";

    const auto expected = entry.opaque ? juce::Image::RGB : juce::Image::ARGB;

    if (image.getFormat() != expected)
        return juce::String (entry.fileName) + ": wrong pixel format";

    return {};
}

// Draws, checks and writes one image at a time and stops at the first problem, so files finished
// before it stay on disk. An empty list selects the whole catalogue.
int writeAll (const juce::File& dir, const juce::StringArray& only)
{
    if (! dir.createDirectory())
        return fail ("cannot create " + dir.getFullPathName());

    for (auto& entry : art::catalogue())
    {
        // A name matches with or without its extension, so both knob.png and knob would select an
        // entry called knob.png. The comparison is case-sensitive.
        if (! only.isEmpty() && ! only.contains (entry.fileName)
            && ! only.contains (juce::String (entry.fileName).upToLastOccurrenceOf (".", false, false)))
            continue;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto image = entry.make();
        const auto problem = checkShape (entry, image);

        // The check comes before writePng, which deletes the existing file, so a misshapen image
        // leaves the previous one in place.
        if (problem.isNotEmpty())
            return fail (problem);

        const auto file = dir.getChildFile (entry.fileName);

        if (! writePng (image, file))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << juce::String (entry.fileName).paddedRight (' ', 24) << juce::String (file.getSize()).paddedLeft (' ', 10)
                  << " bytes   drawn in " << juce::String ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 1)
                  << " s" << std::endl;
    }

    return 0;
}

// Needs every catalogue image in the directory; the first that is missing or does not decode ends
// the run with an error.
int decodeTimes (const juce::File& dir)
{
    // CPU time is reported beside wall time: on a busy machine the wall clock
    // mostly measures the other processes.
    std::cout << "image                        bytes   wall ms    cpu ms   (best of 5)" << std::endl;
    double total = 0.0, totalCpu = 0.0;

    for (auto& entry : art::catalogue())
    {
        const auto file = dir.getChildFile (entry.fileName);
        juce::MemoryBlock data;

        // The file is read into memory before the clocks start, so disk access stays out of the
        // figures.
        if (! file.loadFileAsData (data))
            return fail ("cannot read " + file.getFullPathName());

        // Starting values far above a real decode time, so the first run replaces them.
        double best = 1.0e9, bestCpu = 1.0e9;

        for (int run = 0; run < 5; ++run)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto cpuStart = std::clock();
            const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
            // Clock ticks become milliseconds: ticks / CLOCKS_PER_SEC is seconds, times 1000.
            const auto cpu = 1000.0 * (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

            if (! image.isValid())
                return fail (file.getFullPathName() + " does not decode");

            // The minimum is the run least disturbed by other work. Wall and CPU minima are kept
            // separately and may come from different runs.
            best = std::min (best, elapsed);
            bestCpu = std::min (bestCpu, cpu);
        }

        total += best;
        totalCpu += bestCpu;
        std::cout << juce::String (entry.fileName).paddedRight (' ', 24) << juce::String ((int) data.getSize()).paddedLeft (' ', 10)
                  << juce::String (best, 1).paddedLeft (' ', 10) << juce::String (bestCpu, 1).paddedLeft (' ', 10)
                  << std::endl;
    }

    std::cout << "total                             " << juce::String (total, 1).paddedLeft (' ', 10)
              << juce::String (totalCpu, 1).paddedLeft (' ', 10) << std::endl;
    return 0;
}
} // namespace

// The first argument picks the mode. Options are tested first and whatever is left is taken as the
// output directory, so a new option has to be handled above the check for a leading dash.
int main (int argc, char* argv[])
{
    // Fonts for the preview captions need the message manager; the artwork itself does not.
    juce::ScopedJuceInitialiser_GUI juce;

    // The program name is left out, so args[0] is the mode or the directory. Reading past the end
    // of a StringArray gives an empty string, which the optional arguments below rely on.
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (args[0] == "--contact-sheet" || args[0] == "--editor-preview")
    {
        if (args.size() < 2)
            return usage();

        // Relative paths are resolved against the working directory, while an absolute path is
        // used as it is.
        const auto out = cwd.getChildFile (args[1]);
        auto sheet = args[0] == "--contact-sheet" ? art::renderContactSheet() : art::renderEditorPreview();
        const float scale = args.size() > 2 ? args[2].getFloatValue() : 1.0f;

        // Scaling only shrinks: 0.5 halves both sides, while 1 or more, zero, a negative value or
        // text that parses as 0 keeps the full size.
        if (scale > 0.0f && scale < 1.0f)
            sheet = sheet.rescaled (juce::roundToInt ((float) sheet.getWidth() * scale),
                                    juce::roundToInt ((float) sheet.getHeight() * scale),
                                    juce::Graphics::highResamplingQuality);

        return writePng (sheet, out) ? 0 : fail ("cannot write " + out.getFullPathName());
    }

    if (args[0] == "--meter-preview")
    {
        if (args.size() < 3)
            return usage();

        const auto out = cwd.getChildFile (args[2]);
        // A missing zoom reads as an empty string, parses to 0 and is raised to 1.
        const auto image = art::renderMeterPreview (args[1].getFloatValue(), juce::jmax (1, args[3].getIntValue()));
        return writePng (image, out) ? 0 : fail ("cannot write " + out.getFullPathName());
    }

    if (args[0] == "--frame")
    {
        if (args.size() < 4)
            return usage();

        for (auto& entry : art::catalogue())
        {
            // A prefix is enough, and the first match in catalogue order wins, so a short name can
            // select an earlier entry than intended.
            if (! juce::String (entry.fileName).startsWith (args[1]))
                continue;

            // The entry can only be drawn whole, so asking for one frame of a strip still renders
            // all of them.
            const auto image = entry.make();
            const int frameH = entry.height / entry.numFrames;
            // Out of range frames are clamped: with 256 frames, 999 becomes 255 and -1 becomes 0.
            // An entry with one frame always gives frame 0.
            const int frame = juce::jlimit (0, entry.numFrames - 1, args[2].getIntValue());
            const int zoom = juce::jmax (1, args[4].getIntValue());
            const auto crop = image.getClippedImage ({ 0, frame * frameH, entry.width, frameH });
            juce::Image big (juce::Image::ARGB, entry.width * zoom, frameH * zoom, true);
            {
                // The braces end the Graphics object before big is encoded, so its drawing is
                // complete by then.
                juce::Graphics g (big);
                // The checkerboard makes transparent areas visible; its squares grow with the zoom
                // and always span 8 image pixels.
                g.fillCheckerBoard (big.getBounds().toFloat(), 8.0f * (float) zoom, 8.0f * (float) zoom,
                                    juce::Colour (0xff3a3a3e), juce::Colour (0xff444448));
                // Low quality avoids smoothing, so each source pixel stays a sharp block that can
                // be inspected.
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                g.drawImage (crop, big.getBounds().toFloat());
            }
            const auto out = cwd.getChildFile (args[3]);
            return writePng (big, out) ? 0 : fail ("cannot write " + out.getFullPathName());
        }

        return fail ("no image named " + args[1]);
    }

    if (args[0] == "--decode-times")
        return args.size() == 2 ? decodeTimes (cwd.getChildFile (args[1])) : usage();

    // Without this a mistyped option would be created as a directory and filled with images. A
    // directory whose name starts with a dash can still be given as ./-name.
    if (args[0].startsWith ("-"))
        return usage();

    // Everything after the directory is an image name; with none given the list is empty and
    // writeAll draws them all.
    juce::StringArray only (args);
    only.remove (0);
    return writeAll (cwd.getChildFile (args[0]), only);
}
