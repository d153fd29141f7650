/*
 * Writes the Turtle files that describe the plug-in to LV2 hosts: the manifest, the plug-in and
 * its ports, the factory presets and, if wanted, the UI. Each text is put together in memory by
 * its own function, and writeLv2Bundle saves them. The files refer to each other's contents by URI
 * and port symbol, so a symbol written in one function must match its use in the others. The
 * functions for single ports return only the inside of a bracket; dspTtl writes the brackets and
 * separators round it.
 */
#include "Lv2Bundle.h"

#include "Lv2Ports.h"
#include "MeterPort.h"
#include "Turtle.h"

namespace tarnix::presets
{
namespace
{
using namespace tarnix::lv2;

// Written as a relative URI, so a host looks for the library inside the bundle folder. The name
// has to match the built file.
const juce::String binaryName = "libTarnix.so";

// Turtle prefixes hold for one document only, so each generated file starts with this block. A
// prefix used in any text below has to be declared here.
constexpr const char* prefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n";

// The audio ports point to the two group URIs and dspTtl defines the groups at its end. Both uses
// go through these functions, which keeps them equal.
juce::String plugin() { return turtle::uri (pluginUri); }
juce::String inputGroup() { return turtle::uri (juce::String (pluginUri) + ":in"); }
juce::String outputGroup() { return turtle::uri (juce::String (pluginUri) + ":out"); }

// What the manifest and presets.ttl both say of a preset, up to its label.
juce::String presetHead (const FactoryPreset& preset)
{
    // Ends in a semicolon with the statement still open: the caller adds its own properties and
    // the closing full stop.
    juce::String ttl;
    ttl << "\n"
        << turtle::uri (lv2PresetUri (preset)) << "\n"
        << "\ta pset:Preset ;\n"
        << "\tlv2:appliesTo " << plugin() << " ;\n"
        << "\trdfs:label " << turtle::string (preset.name) << " ;\n";
    return ttl;
}

// LV2 reads an odd minor or micro version, and minor version 0, as a
// development build that hosts may hide; doubling keeps every release even
// and every later version higher (1.0.0 is 200.0).
struct Lv2Version
{
    int minor, micro;
};

Lv2Version lv2Version (const juce::String& version)
{
    // Missing parts read as 0, so "1.2" counts as 1.2.0.
    const auto parts = juce::StringArray::fromTokens (version, ".", "");
    const auto part = [&] (int i) { return parts[i].getIntValue(); };
    // Major and minor share one number, as LV2 has no field for a major version: 1.2.3 becomes 2 *
    // (100 + 2) = 204 and 2 * 3 = 6. The minor part must stay below 100, since 1.100.0 and 2.0.0
    // would both give 400.0.
    return { 2 * (100 * part (0) + part (1)), 2 * part (2) };
}

juce::String manifestTtl (bool withUi)
{
    juce::String ttl (prefixes);
    // A host reads the manifest first, so it holds just enough to find the plug-in, its binary and
    // the files with the details.
    ttl << "\n"
        << plugin() << "\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << binaryName << "> ;\n"
        << "\trdfs:seeAlso <dsp.ttl>" << (withUi ? " , <ui.ttl>" : "") << " .\n";

    // The UI is a resource of its own, served by the same library. dspTtl links the plug-in to it
    // under the same flag.
    if (withUi)
        ttl << "\n"
            << turtle::uri (uiUri) << "\n"
            << "\ta ui:X11UI ;\n"
            << "\tlv2:binary <" << binaryName << "> ;\n"
            << "\trdfs:seeAlso <ui.ttl> .\n";

    // Naming each preset and its plug-in here lets a host list the presets before it loads
    // presets.ttl.
    for (const auto& preset : factoryPresets())
        ttl << presetHead (preset) << "\trdfs:seeAlso <presets.ttl> .\n";

    return ttl;
}

juce::String audioPortTtl (Port index, const char* symbol, const char* name, const char* designation)
{
    // The direction follows from the index and decides both the port class and the group.
    const auto isInput = index == inputLeft || index == inputRight;
    juce::String ttl;
    ttl << "\t\ta lv2:AudioPort , " << (isInput ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "\t\tlv2:index " << (int) index << " ;\n"
        << "\t\tlv2:symbol " << turtle::string (symbol) << " ;\n"
        << "\t\tlv2:name " << turtle::string (name) << " ;\n"
        << "\t\tpg:group " << (isInput ? inputGroup() : outputGroup()) << " ;\n"
        << "\t\tlv2:designation " << designation << " ;\n";
    // The text ends in a semicolon right before the caller's closing bracket, which Turtle allows.
    // The other port functions do the same.
    return ttl;
}

juce::String parameterPortTtl (const KestroParameters::ParameterRow& row)
{
    juce::String ttl;
    // The index comes from the parameter, not from the row's place in the table. The symbol is the
    // row's id, and uiTtl names the port by that same id.
    ttl << "\t\ta lv2:ControlPort , lv2:InputPort ;\n"
        << "\t\tlv2:index " << (int) parameterPort ((std::size_t) row.param) << " ;\n"
        << "\t\tlv2:symbol " << turtle::string (row.id) << " ;\n"
        << "\t\tlv2:name " << turtle::string (row.name) << " ;\n"
        << "\t\trdfs:comment " << turtle::string (row.help) << " ;\n"
        << "\t\tlv2:default " << turtle::number (row.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << turtle::number (row.min) << " ;\n"
        << "\t\tlv2:maximum " << turtle::number (row.max) << " ;\n";

    if (row.isSwitch())
        ttl << "\t\tlv2:portProperty lv2:toggled ;\n";

    // Only decibels are declared; a row with another unit gets no units line.
    if (juce::String (row.unit) == "dB")
        ttl << "\t\tunits:unit units:db ;\n";

    return ttl;
}

// The two atom ports the UI sends and receives the editor's size through.
juce::String messagePortTtl (Port index)
{
    // Any index other than atomControl is described as the notify output, so this must be called
    // with the two atom ports only.
    const auto isInput = index == atomControl;
    juce::String ttl;
    ttl << "\t\ta atom:AtomPort , " << (isInput ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "\t\tlv2:index " << (int) index << " ;\n"
        << "\t\tlv2:symbol " << (isInput ? "\"control\"" : "\"notify\"") << " ;\n"
        << "\t\tlv2:name " << (isInput ? "\"Control\"" : "\"Notify\"") << " ;\n"
        << "\t\trdfs:comment " << (isInput ? "\"Messages from the editor: its size\"" : "\"Messages to the editor: its saved size\"") << " ;\n"
        << "\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\tatom:supports patch:Message ;\n"
        << "\t\tlv2:designation lv2:control ;\n"
        // lv2apply and other hosts that only run audio leave it unconnected.
        << "\t\tlv2:portProperty lv2:connectionOptional ;\n";
    return ttl;
}

juce::String dspTtl (bool withUi)
{
    // Hosts compare the doubled numbers, while doap:revision below keeps the plain version string.
    const auto version = lv2Version (JucePlugin_VersionString);

    juce::String ttl (prefixes);
    ttl << "\n"
        << plugin() << "\n"
        << "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
        << "\tdoap:name " << turtle::string (JucePlugin_Name) << " ;\n"
        << "\trdfs:comment " << turtle::string (JucePlugin_Desc) << " ;\n"
        << "\tdoap:license <http://spdx.org/licenses/GPL-3.0-only> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\tfoaf:name " << turtle::string (JucePlugin_Manufacturer) << " ;\n"
        << "\t\tfoaf:homepage " << turtle::uri (JucePlugin_ManufacturerWebsite) << "\n"
        << "\t] ;\n"
        << "\tlv2:minorVersion " << version.minor << " ;\n"
        << "\tlv2:microVersion " << version.micro << " ;\n"
        << "\tdoap:release [\n"
        << "\t\ta doap:Version ;\n"
        << "\t\tdoap:revision " << turtle::string (JucePlugin_VersionString) << "\n"
        << "\t] ;\n"
        // Without urid:map the plug-in runs but cannot save or restore its state.
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n";

    if (withUi)
        ttl << "\tui:ui " << turtle::uri (uiUri) << " ;\n";

    // Opens the port list. Each further port is preceded by "] , [", which closes the one before
    // it, and the last bracket closes after atomNotify. The entries could stand in another order,
    // as each carries its own lv2:index.
    ttl << "\tpg:mainInput " << inputGroup() << " ;\n"
        << "\tpg:mainOutput " << outputGroup() << " ;\n"
        << "\tlv2:port [\n"
        << audioPortTtl (inputLeft, "in_left", "In Left", "pg:left")
        << "\t] , [\n"
        << audioPortTtl (inputRight, "in_right", "In Right", "pg:right")
        << "\t] , [\n"
        << audioPortTtl (outputLeft, "out_left", "Out Left", "pg:left")
        << "\t] , [\n"
        << audioPortTtl (outputRight, "out_right", "Out Right", "pg:right");

    // The separator comes first because the last audio port, or the parameter before, is still
    // open.
    for (const auto& row : KestroParameters::parameterTable)
        ttl << "\t] , [\n"
            << parameterPortTtl (row);

    // Meter and latency are values the plug-in writes for the host. Both are marked
    // connectionOptional, so the plug-in has to cope with a host that leaves them unconnected.
    ttl << "\t] , [\n"
        << "\t\ta lv2:ControlPort , lv2:OutputPort ;\n"
        << "\t\tlv2:index " << (int) meter << " ;\n"
        << "\t\tlv2:symbol \"meter\" ;\n"
        << "\t\tlv2:name \"Meter\" ;\n"
        << "\t\trdfs:comment \"The output peak the editor's meter shows, linear\" ;\n"
        << "\t\tlv2:minimum 0.0 ;\n"
        << "\t\tlv2:maximum " << turtle::number (meterPortMaximum) << " ;\n"
        << "\t\tlv2:portProperty lv2:connectionOptional ;\n"
        << "\t] , [\n"
        << "\t\ta lv2:ControlPort , lv2:OutputPort ;\n"
        << "\t\tlv2:index " << (int) latency << " ;\n"
        << "\t\tlv2:symbol \"latency\" ;\n"
        << "\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
        << "\t\tunits:unit units:frame ;\n"
        << "\t] , [\n"
        << messagePortTtl (atomControl)
        << "\t] , [\n"
        << messagePortTtl (atomNotify)
        << "\t] .\n";

    // The two stereo groups the audio ports belong to.
    for (const auto isInput : { true, false })
        ttl << "\n"
            << (isInput ? inputGroup() : outputGroup()) << "\n"
            << "\ta pg:StereoGroup , " << (isInput ? "pg:InputGroup" : "pg:OutputGroup") << " ;\n"
            << "\tlv2:symbol " << (isInput ? "\"in\"" : "\"out\"") << " ;\n"
            << "\tlv2:name " << (isInput ? "\"Input\"" : "\"Output\"") << " .\n";

    return ttl;
}

juce::String uiTtl()
{
    juce::String ttl (prefixes);
    // A host that lacks either required feature must not load the UI, whereas it may go on without
    // the optional ones.
    ttl << "\n"
        << turtle::uri (uiUri) << "\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent ;\n"
        // Without urid:map the editor's size is not saved; the rest works.
        << "\tlv2:optionalFeature ui:resize , ui:touch , urid:map ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
        << "\tui:portNotification [\n";

    // The inside of one entry, asking the host to pass a control port's changes to the UI as plain
    // floats. The symbol has to be one that dspTtl gives a port.
    const auto notification = [] (const char* symbol) {
        juce::String text;
        text << "\t\tui:plugin " << plugin() << " ;\n"
             << "\t\tlv2:symbol " << turtle::string (symbol) << " ;\n"
             << "\t\tui:protocol ui:floatProtocol\n";
        return text;
    };

    // This first entry fills the bracket opened above; the later ones bring their separator with
    // them.
    ttl << notification ("meter");

    for (const auto& row : KestroParameters::parameterTable)
        ttl << "\t] , [\n"
            << notification (row.id);

    // The plug-in's answers carrying the editor's size.
    ttl << "\t] , [\n"
        << "\t\tui:plugin " << plugin() << " ;\n"
        << "\t\tlv2:symbol \"notify\" ;\n"
        << "\t\tui:protocol atom:eventTransfer ;\n"
        << "\t\tui:notifyType atom:Object\n"
        << "\t] .\n";
    return ttl;
}

juce::String presetsTtl()
{
    juce::String ttl (prefixes);

    // No state: a preset sets the nine ports, and the plug-in follows them as
    // it follows any other port change.
    for (const auto& preset : factoryPresets())
    {
        ttl << presetHead (preset)
            << "\trdfs:comment " << turtle::string (preset.description) << " ;\n"
            << "\tlv2:port [\n";

        // The separator goes before every port but the first. Two values a and b come out as "[ a
        // ] , [ b ] .", the last bracket being written after the loop.
        auto first = true;

        // These ids serve as port symbols, so they must equal the row ids parameterPortTtl writes,
        // or the host finds no port to set.
        for (const auto& [id, value] : parameterValues (preset.settings))
        {
            ttl << (first ? "" : "\t] , [\n")
                << "\t\tlv2:symbol " << turtle::string (id) << " ;\n"
                << "\t\tpset:value " << turtle::number (value) << "\n";
            first = false;
        }

        ttl << "\t] .\n";
    }

    return ttl;
}

juce::Result write (const juce::File& file, const juce::String& text)
{
    // Written as UTF-8, which Turtle requires, with no byte order mark and with plain line feeds
    // on every platform. replaceWithText goes through a temporary file, so a failed write does not
    // leave a half-written target.
    return file.replaceWithText (text, false, false, "\n") ? juce::Result::ok()
                                                           : juce::Result::fail ("cannot write " + file.getFullPathName());
}
} // namespace

juce::String lv2PresetUri (const FactoryPreset& preset)
{
    // The slug tells the presets apart: two with the same slug would merge into one resource. The
    // manifest and presets.ttl both get the URI from here through presetHead, so their entries
    // always refer to the same preset.
    return juce::String (pluginUri) + ":preset-" + slugOf (preset);
}

juce::Result writeLv2Bundle (const juce::File& bundle, bool withUi)
{
    // createDirectory also succeeds when the folder exists, so a bundle can be written over an
    // earlier one.
    if (! bundle.createDirectory())
        return juce::Result::fail ("cannot create " + bundle.getFullPathName());

    // All three texts are built before the first is saved. The loop below stops at the first
    // failure and leaves the files already written in place.
    const std::pair<const char*, juce::String> files[] = {
        { "manifest.ttl", manifestTtl (withUi) },
        { "dsp.ttl", dspTtl (withUi) },
        { "presets.ttl", presetsTtl() },
    };

    for (const auto& [name, text] : files)
        if (auto written = write (bundle.getChildFile (name), text); written.failed())
            return written;

    const auto ui = bundle.getChildFile ("ui.ttl");

    // ui.ttl stays out of the list above because without a UI it has to be removed, not written.
    // The manifest and dsp.ttl mention the UI only when withUi is set, so all of them must be
    // given the same flag.
    if (withUi)
        return write (ui, uiTtl());

    // A bundle built with its UI before must not describe it now.
    return ui.existsAsFile() && ! ui.deleteFile() ? juce::Result::fail ("cannot remove " + ui.getFullPathName())
                                                  : juce::Result::ok();
}
} // namespace tarnix::presets
