/*
 * Checks what a host learns from the CLAP module without playing audio: factory and descriptor,
 * ports and latency, parameter ranges, texts, and values after a flush. Each test but the first
 * makes its own HostedPlugin, so parameter values don't carry over between tests, while the loaded
 * module is shared by all of them. The parameter ids are written out as numbers here, so an id
 * that changes in the plug-in shows up as a failure.
 */
#include "ClapTestHost.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace tarnix::test;
using namespace tarnix::test::clap;

TEST (ClapPlugin, ModuleExportsOneDescribedEffect)
{
    const auto& module = ClapModule::get();
    // ASSERT ends the test here, because the lines below call through factory and entry.
    // ClapModule::get() sets factory only once entry has been initialised, so this one check
    // covers both.
    ASSERT_NE (module.factory, nullptr);
    EXPECT_EQ (module.entry->get_factory ("no.such.factory"), nullptr);
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    // Index 1 is one past the only plug-in, the first index that has to give null.
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);

    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "audio.kestro.tarnix");
    EXPECT_STREQ (d->name, "Tarnix");
    EXPECT_STREQ (d->vendor, "Kestro");
    EXPECT_STREQ (d->version, TARNIX_VERSION);

    std::set<std::string> features;
    // CLAP ends the feature list with a null pointer. A null list leaves the set empty, so the
    // comparison below fails instead of crashing.
    for (auto** f = d->features; f != nullptr && *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::set<std::string> { "audio-effect", "distortion", "stereo", "mono" }));

    // Only our id creates an instance.
    clap_host_t host {};
    host.clap_version = CLAP_VERSION;
    EXPECT_EQ (module.factory->create_plugin (module.factory, &host, "audio.kestro.other"), nullptr);
    // The id is right this time, so only the null host can be the reason for refusing.
    EXPECT_EQ (module.factory->create_plugin (module.factory, nullptr, d->id), nullptr);
}

TEST (ClapPlugin, PortsAreOneStereoPairInPlaceWithoutLatency)
{
    HostedPlugin p;
    ASSERT_NE (p.audioPorts, nullptr);
    ASSERT_NE (p.latency, nullptr);

    for (const bool isInput : { true, false })
    {
        ASSERT_EQ (p.audioPorts->count (p.plugin, isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (p.audioPorts->get (p.plugin, 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        // Naming the paired port tells the host that it may pass one buffer for both input and
        // output.
        EXPECT_EQ (info.in_place_pair, info.id); // both sides use id 0
        EXPECT_FALSE (p.audioPorts->get (p.plugin, 1, isInput, &info));
    }

    EXPECT_EQ (p.latency->get (p.plugin), 0u);
}

// The ids are stored in hosts' projects: these numbers may never change.
TEST (ClapPlugin, NineParametersWithStableIdsRangesAndDefaults)
{
    // Row i is compared with get_info for index i, so the order of the parameters is checked along
    // with their contents.
    struct Expected
    {
        clap_id id;
        const char* name;
        double min, max, defaultValue;
        bool stepped;
    };
    const Expected expected[] = {
        { 0x7101, "Input", -20, 20, 0, false },
        { 0x7102, "Output", -20, 20, 0, false },
        { 0x7103, "Age", 0, 30, 30, false },
        { 0x7104, "Hiss Volume", -30, 30, 0, false },
        { 0x7105, "Dust Volume", -30, 30, 0, false },
        { 0x7106, "Movement", 0, 10, 0, false },
        { 0x7107, "Track", 0, 1, 1, true },
        { 0x7108, "Mono", 0, 1, 0, true },
        { 0x7109, "Clip", 0, 1, 1, true },
    };

    HostedPlugin p;
    ASSERT_NE (p.params, nullptr);
    ASSERT_EQ (p.params->count (p.plugin), 9u);

    for (uint32_t i = 0; i < 9; ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (p.params->get_info (p.plugin, i, &info));
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (info.id, e.id);
        EXPECT_STREQ (info.name, e.name);
        // Exact comparison works because the limits and defaults are whole numbers, which float
        // and double both hold exactly.
        EXPECT_EQ (info.min_value, e.min);
        EXPECT_EQ (info.max_value, e.max);
        EXPECT_EQ (info.default_value, e.defaultValue);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.stepped);
        // The live value must match the announced default in a new instance.
        EXPECT_EQ (p.value (e.id), e.defaultValue);
    }

    clap_param_info_t info {};
    // Index 9 is one past the last parameter, and 0x7100 below is one less than the lowest id.
    EXPECT_FALSE (p.params->get_info (p.plugin, 9, &info));
    double v = 0;
    EXPECT_FALSE (p.params->get_value (p.plugin, 0x7100, &v));
}

// The host shows what the VST3 shows, and reads back what it shows.
TEST (ClapPlugin, TextsAreTheVst3sBothWays)
{
    HostedPlugin p;
    auto processor = makeProcessor (2);

    struct Case
    {
        clap_id id;
        double value;
        const char* text;
    };
    // Two decimals are kept, so 6.666 reads "6.67" and 0.004 reads "0.00". The stepped parameters
    // give On and Off instead of numbers.
    const Case cases[] = {
        { 0x7101, 3.5, "3.50" },
        { 0x7101, -20, "-20.00" },
        { 0x7102, 0.004, "0.00" },
        { 0x7103, 30, "30.00" },
        { 0x7104, -7.25, "-7.25" },
        { 0x7106, 6.666, "6.67" },
        { 0x7107, 1, "On" },
        { 0x7108, 0, "Off" },
        { 0x7109, 1, "On" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The result is dereferenced at once, so each id in cases must have a row in the parameter
        // table.
        const auto& row = *KestroParameters::findClapRow (c.id);
        auto* parameter = processor->treeState.getParameter (row.id);

        char text[256] {};
        ASSERT_TRUE (p.params->value_to_text (p.plugin, c.id, c.value, text, sizeof (text)));
        EXPECT_STREQ (text, c.text);
        // JUCE parameters work on a 0 to 1 scale, so the plain value is normalised before its text
        // is asked for.
        EXPECT_EQ (juce::String (text), parameter->getText (parameter->convertTo0to1 ((float) c.value), 128));

        double back = 0;
        ASSERT_TRUE (p.params->text_to_value (p.plugin, c.id, text, &back));
        // The reference is what the processor reads from the same text, not c.value: 6.666 was
        // shown as "6.67" and can't come back unchanged.
        EXPECT_EQ ((float) back, parameter->convertFrom0to1 (parameter->getValueForText (text)));
    }

    // A small host buffer gets a cut, terminated text; nonsense is refused.
    char small[3] = { 'x', 'x', 'x' };
    // The full text would be "-12.50". Three bytes hold two characters and the terminator, which
    // leaves "-1", and the call still succeeds.
    ASSERT_TRUE (p.params->value_to_text (p.plugin, 0x7101, -12.5, small, sizeof (small)));
    EXPECT_STREQ (small, "-1");
    char text[64] {};
    EXPECT_FALSE (p.params->value_to_text (p.plugin, 0x7101, std::nan (""), text, sizeof (text)));
    EXPECT_FALSE (p.params->value_to_text (p.plugin, 0x1, 0, text, sizeof (text)));
    double v = 0;
    EXPECT_FALSE (p.params->text_to_value (p.plugin, 0x1, "1", &v));
    EXPECT_FALSE (p.params->text_to_value (p.plugin, 0x7101, nullptr, &v));
}

TEST (ClapPlugin, FlushSetsParametersWhileNotProcessing)
{
    HostedPlugin p;
    // 99.0 lies above the maximum of 30 for 0x7103, so that event is applied as 30 and not
    // dropped.
    p.flush ({ { 0, 0x7101, 4.0 }, { 0, 0x7108, 1.0 }, { 0, 0x7103, 99.0 } });
    EXPECT_EQ (p.value (0x7101), 4.0);
    EXPECT_EQ (p.value (0x7108), 1.0);
    EXPECT_EQ (p.value (0x7103), 30.0); // clamped

    // Active: the values reach the parameters through the main thread too.
    ASSERT_TRUE (p.activate (48000.0));
    // While active, flush runs as an audio-thread call, but the value is read outside it. The
    // change must arrive without a process call in between.
    p.flush ({ { 0, 0x7102, -6.5 } });
    EXPECT_EQ (p.value (0x7102), -6.5);
}
