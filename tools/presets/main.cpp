// tarnix-presets: writes the factory presets as the files hosts browse. Runs
// at build time.
//   tarnix-presets --vst3 DIR      DIR/<name>.vstpreset for every preset
//   tarnix-presets --lv2 BUNDLE    the Turtle files of the LV2 bundle, its UI's included
//   tarnix-presets --lv2-no-ui BUNDLE   the same for a bundle built without the UI

#include "FactoryPresetState.h"
#include "Lv2Bundle.h"
#include "Vst3PresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
juce::Result writeVst3Presets (const juce::File& dir)
{
    if (! dir.createDirectory())
        return juce::Result::fail ("cannot create " + dir.getFullPathName());

    // A renamed or removed preset must not linger from an earlier build.
    for (const auto& old : dir.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    for (const auto& preset : tarnix::presets::factoryPresets())
    {
        const auto file = dir.getChildFile (juce::File::createLegalFileName (preset.name) + ".vstpreset");

        if (auto written = tarnix::presets::writeVst3PresetFile (file, tarnix::presets::factoryPresetState (preset)); written.failed())
            return written;
    }

    return juce::Result::ok();
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter tree needs the message manager; no window opens.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc < 3 || argc % 2 == 0)
    {
        std::cerr << "usage: tarnix-presets [--vst3 DIR] [--lv2 BUNDLE | --lv2-no-ui BUNDLE]\n";
        return 2;
    }

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i + 1]));
        juce::Result result = juce::Result::fail ("unknown option " + option);

        if (option == "--vst3")
            result = writeVst3Presets (target);
        else if (option == "--lv2" || option == "--lv2-no-ui")
            result = tarnix::presets::writeLv2Bundle (target, option == "--lv2");

        if (result.failed())
        {
            std::cerr << "tarnix-presets: " << result.getErrorMessage() << "\n";
            return 1;
        }
    }

    return 0;
}
