/*
 * Adds the factory presets to an LV2 bundle that already has a manifest. Two Turtle texts are
 * built from the same factoryPresets() table: full descriptions with their states for presets.ttl,
 * and short entries for manifest.ttl that point there. Both take their subjects from
 * lv2PresetUri(), which ties an entry to its description. The existing manifest is checked, cut at
 * the marker and written back last.
 */
#include "Lv2Presets.h"

#include "FactoryPresetState.h"

namespace tarnix::presets
{
namespace
{
// manifest.ttl is rewritten by JUCE's helper on every build of the bundle;
// everything from this line on is ours.
constexpr const char* manifestMarker = "# Factory presets";
constexpr const char* presetsFileName = "presets.ttl";

// Backslashes are doubled first, because the quote step adds backslashes of its own that must stay
// single: a"b becomes "a\"b".
juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String presetsTtl (const juce::String& pluginUri)
{
    juce::String ttl;
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

    for (const auto& preset : factoryPresets())
    {
        ttl << "\n<" << lv2PresetUri (pluginUri, preset) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << turtleString (preset.name) << " ;\n"
            << "\trdfs:comment " << turtleString (preset.description) << " ;\n"
            << "\tstate:state [\n"
            << "\t\t<" << pluginUri << ":StateString> " << turtleString (factoryPresetState (preset).toBase64Encoding()) << "\n"
            << "\t] .\n";
    }

    return ttl;
}

juce::String manifestEntries (const juce::String& pluginUri)
{
    juce::String ttl;
    ttl << manifestMarker << " (their states are in " << presetsFileName << ")\n";

    for (const auto& preset : factoryPresets())
        ttl << "<" << lv2PresetUri (pluginUri, preset) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << turtleString (preset.name) << " ;\n"
            << "\trdfs:seeAlso <" << presetsFileName << "> .\n\n";

    return ttl;
}
} // namespace

// The plug-in URI urn:x and the slug soft give urn:x:preset-soft, so a changed slug is a different
// preset to hosts.
juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPreset& preset)
{
    return pluginUri + ":preset-" + slugOf (preset);
}

juce::Result addLv2Presets (const juce::File& bundle, const juce::String& pluginUri)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
        return juce::Result::fail ("no manifest.ttl in " + bundle.getFullPathName());

    auto text = manifest.loadFileAsString();

    // The wrapper's manifest declares the pset, lv2 and rdfs prefixes we use.
    if (! text.contains ("@prefix pset:") || ! text.contains ("<" + pluginUri + ">"))
        return juce::Result::fail (manifest.getFullPathName() + " does not describe " + pluginUri);

    // Without this cut a second run would list the presets twice; a manifest without the marker
    // stays whole.
    if (const auto ours = text.indexOf (manifestMarker); ours >= 0)
        text = text.substring (0, ours);

    // Written before the manifest, so a failure here leaves the manifest as it was.
    if (! bundle.getChildFile (presetsFileName).replaceWithText (presetsTtl (pluginUri), false, false, "\n"))
        return juce::Result::fail ("cannot write " + bundle.getChildFile (presetsFileName).getFullPathName());

    // Trimming first keeps the gap at one blank line however often this runs.
    if (! manifest.replaceWithText (text.trimEnd() + "\n\n" + manifestEntries (pluginUri), false, false, "\n"))
        return juce::Result::fail ("cannot write " + manifest.getFullPathName());

    return juce::Result::ok();
}
} // namespace tarnix::presets
