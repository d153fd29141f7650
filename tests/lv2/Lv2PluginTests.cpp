/*
 * Checks the LV2 plug-in from two sides: what its description tells hosts through lilv, and how a
 * running instance behaves beside a processor driven directly. The parameter table and the factory
 * presets serve as the reference, so ports, ranges and states are compared with them rather than
 * with copied numbers. All the tests query the one world from Lv2World::get(), and data loaded
 * into it for the UI or a preset stays there. Each running test activates its own instance first,
 * then compares port values or saved state after its runs.
 */
#include "Lv2TestHost.h"
#include "FactoryPresetState.h"
#include "ProcessorHarness.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <set>

using namespace tarnix::test;
using namespace tarnix::test::lv2;

namespace
{
bool portIs (const LilvPort* port, const char* classUri)
{
    // The node is a temporary that lives to the end of the full expression, so the raw pointer
    // holds for the whole call.
    return lilv_port_is_a (Lv2World::get().plugin, port, uriNode (classUri).get());
}

bool portHas (const LilvPort* port, const char* propertyUri)
{
    return lilv_port_has_property (Lv2World::get().plugin, port, uriNode (propertyUri).get());
}

// The port's single value of `predicate`, as text ("" when it has none).
std::string portValue (const LilvPort* port, const char* predicate)
{
    // The caller owns this collection, and the text is copied out of it before it is freed.
    auto* values = lilv_port_get_value (Lv2World::get().plugin, port, uriNode (predicate).get());
    std::string text;
    // Several values give "" just as none does, so a port that states its name twice fails the
    // comparison with the expected name.
    if (values != nullptr && lilv_nodes_size (values) == 1)
        text = lilv_node_as_string (lilv_nodes_get_first (values));
    lilv_nodes_free (values);
    return text;
}
} // namespace

// Hosts store the control values by symbol and show them by name, range and
// unit: all from the parameter table, with the ports in the contract's order.
TEST (Lv2Plugin, PortsFollowTheContractAndTheParameterTable)
{
    const auto& w = Lv2World::get();
    ASSERT_NE (w.plugin, nullptr);
    EXPECT_TRUE (lilv_plugin_verify (w.plugin));
    // The plug-in's name comes as a new node to be freed here, whereas port symbols belong to
    // their ports and are never freed below.
    auto* name = lilv_plugin_get_name (w.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "Tarnix");
    lilv_node_free (name);
    // Fatal on purpose: lilv later writes one float per port into arrays of numPorts elements, so
    // a bundle with more ports would overrun them.
    ASSERT_EQ (lilv_plugin_get_num_ports (w.plugin), (uint32_t) numPorts);

    const std::pair<Port, bool> audio[] = { { inputLeft, true }, { inputRight, true }, { outputLeft, false }, { outputRight, false } };
    for (const auto& [index, isInput] : audio)
    {
        const auto* port = lilv_plugin_get_port_by_index (w.plugin, index);
        EXPECT_TRUE (portIs (port, LV2_CORE__AudioPort)) << index;
        EXPECT_TRUE (portIs (port, isInput ? LV2_CORE__InputPort : LV2_CORE__OutputPort)) << index;
    }

    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (w.plugin, minimum.data(), maximum.data(), defaults.data());
    // Collects the parameters' symbols first; the loop at the end adds the other ports' symbols
    // and fails on a repeat.
    std::set<std::string> symbols;

    for (const auto& row : KestroParameters::parameterTable)
    {
        SCOPED_TRACE (row.name);
        // The port comes from the parameter's own number, not from the row's position in the
        // table.
        const auto index = parameterPort ((std::size_t) row.param);
        const auto* port = lilv_plugin_get_port_by_index (w.plugin, index);
        EXPECT_TRUE (portIs (port, LV2_CORE__ControlPort));
        EXPECT_TRUE (portIs (port, LV2_CORE__InputPort));
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (w.plugin, port)), row.id);
        // The reverse lookup, from symbol to index, must land on the same port, since hosts
        // restore values by symbol.
        EXPECT_EQ (w.portIndex (row.id), index);
        EXPECT_EQ (portValue (port, LV2_CORE__name), row.name);
        EXPECT_EQ (minimum[index], row.min);
        EXPECT_EQ (maximum[index], row.max);
        EXPECT_EQ (defaults[index], row.defaultValue);
        EXPECT_EQ (portHas (port, LV2_CORE__toggled), row.isSwitch());
        // Rows in dB must carry the dB unit; for the others the expected text is empty, as they
        // have no unit to state.
        EXPECT_EQ (portValue (port, LV2_UNITS__unit), std::string (row.unit) == "dB" ? LV2_UNITS__db : "");
        symbols.insert (row.id);
    }

    const auto* meterPort = lilv_plugin_get_port_by_index (w.plugin, meter);
    EXPECT_TRUE (portIs (meterPort, LV2_CORE__ControlPort));
    EXPECT_TRUE (portIs (meterPort, LV2_CORE__OutputPort));

    const auto* latencyPort = lilv_plugin_get_port_by_index (w.plugin, latency);
    EXPECT_TRUE (portIs (latencyPort, LV2_CORE__ControlPort));
    EXPECT_TRUE (portIs (latencyPort, LV2_CORE__OutputPort));
    // lilv finds this port by its latency marking, not by its symbol, so hosts can compensate
    // without knowing the plug-in.
    EXPECT_EQ (lilv_plugin_get_latency_port_index (w.plugin), (uint32_t) latency);

    // The editor's size comes and goes as patch messages; hosts that run
    // audio only (lv2apply) leave these ports unconnected.
    const std::pair<Port, bool> messagePorts[] = { { atomControl, true }, { atomNotify, false } };
    for (const auto& [index, isInput] : messagePorts)
    {
        const auto* port = lilv_plugin_get_port_by_index (w.plugin, index);
        EXPECT_TRUE (portIs (port, LV2_ATOM__AtomPort)) << index;
        EXPECT_TRUE (portIs (port, isInput ? LV2_CORE__InputPort : LV2_CORE__OutputPort)) << index;
        EXPECT_EQ (portValue (port, LV2_ATOM__bufferType), LV2_ATOM__Sequence) << index;
        EXPECT_TRUE (lilv_port_supports_event (w.plugin, port, uriNode (LV2_PATCH__Message).get())) << index;
        EXPECT_TRUE (portHas (port, LV2_CORE__connectionOptional)) << index;
    }
    EXPECT_EQ (w.portIndex ("control"), (uint32_t) atomControl);
    EXPECT_EQ (w.portIndex ("notify"), (uint32_t) atomNotify);

    // The UI asks hosts for the notify port's messages.
    const auto ui = uriNode (uiUri);
    // The UI's own description has to be in the world before the search below can match its
    // notifications.
    lilv_world_load_resource (w.world, ui.get());
    auto* notifications = lilv_world_find_nodes (w.world, ui.get(), uriNode (LV2_UI__portNotification).get(), nullptr);
    int notifyNotifications = 0;
    LILV_FOREACH (nodes, i, notifications)
    {
        const auto* notification = lilv_nodes_get (notifications, i);
        const Node symbol (lilv_world_get (w.world, notification, uriNode (LV2_CORE__symbol).get(), nullptr));
        // Notifications for other ports are allowed; only those for "notify" are counted, and
        // there must be exactly one.
        if (symbol == nullptr || std::string (lilv_node_as_string (symbol.get())) != "notify")
            continue;
        ++notifyNotifications;
        EXPECT_TRUE (lilv_world_ask (w.world, notification, uriNode (LV2_UI__protocol).get(), uriNode (LV2_ATOM__eventTransfer).get()));
        EXPECT_TRUE (lilv_world_ask (w.world, notification, uriNode (LV2_UI__notifyType).get(), uriNode (LV2_ATOM__Object).get()));
    }
    lilv_nodes_free (notifications);
    EXPECT_EQ (notifyNotifications, 1);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        // The parameters' symbols are already in the set, so inserting them again would look like
        // a clash.
        if (isParameterPort (i))
            continue;
        const auto* symbol = lilv_node_as_string (lilv_port_get_symbol (w.plugin, lilv_plugin_get_port_by_index (w.plugin, i)));
        EXPECT_TRUE (symbols.insert (symbol).second) << "port " << i << ": symbols are unique";
    }
}

// The meter reads the output peak as the editor's meter does; the latency is 0.
TEST (Lv2Plugin, MeterAndLatencyOutputs)
{
    Lv2Plugin p (48000.0, 256);
    p.control (KestroParameters::Param::input) = 6.0f;
    p.activate();

    // The port's value at the first run is one the host set before activating
    // the plug-in: the processor's counterpart is a value set before preparing.
    auto processor = makeProcessor (2);
    applySettings (*processor, p.controls());
    prepare (*processor, 48000.0, 256);

    // 40 blocks make 10240 samples, about 213 ms: 10 blocks of signal, then 30 silent ones lasting
    // 160 ms.
    auto signal = makeTestSignal (2, 256 * 40, 48000.0, 0.5f);
    for (int start = 0; start < signal.getNumSamples(); start += 256)
    {
        // Loud, then silent: the meter rises at once and falls over half a second.
        if (start >= 256 * 10)
            signal.clear (start, 256);

        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 256);
        // The block above refers to the signal's own samples, so the processor's input is taken
        // before the plug-in's run can change them.
        auto copy = slice (signal, start, 256);
        p.run (block);
        process (*processor, copy);
        // Compared exactly, after every block: both sides get the same input, settings, rate and
        // block size, so the fall must match as well as the peak.
        ASSERT_EQ (p.ports[meter], (float) processor->meterLevel.getCurrentValue()) << "block at " << start;
        ASSERT_EQ (p.ports[latency], 0.0f);
    }
    // The 160 ms of silence are shorter than the half-second fall, so the meter is still above
    // zero here. This also rules out a match of two meters that never moved.
    EXPECT_GT (p.ports[meter], 0.0f);
}

// Every factory preset is in the bundle, and a host that applies it through
// lilv sets the ports to the preset's values and the plug-in to its state.
TEST (Lv2Plugin, EveryFactoryPresetMovesThePortsToItsValues)
{
    const auto& w = Lv2World::get();
    ASSERT_NE (w.plugin, nullptr);
    auto* presets = lilv_plugin_get_related (w.plugin, uriNode (LV2_PRESETS__Preset).get());
    ASSERT_NE (presets, nullptr);

    // One instance takes all the presets in turn, so a value that a preset fails to set shows up
    // as a leftover from the one before.
    Lv2Plugin p;
    p.activate();
    std::set<std::string> found;

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // The plug-in's data only points to its presets; a preset's values must be loaded before a
        // state can be built from them.
        lilv_world_load_resource (w.world, preset);
        const State state (lilv_state_new_from_world (w.world, uridMap(), preset));
        ASSERT_NE (state, nullptr) << lilv_node_as_uri (preset);

        const auto* label = lilv_state_get_label (state.get());
        ASSERT_NE (label, nullptr);
        SCOPED_TRACE (label);
        const auto* factory = tarnix::presets::findFactoryPreset (label);
        ASSERT_NE (factory, nullptr);
        // Labels go into a set, so two presets with the same label count once and the final size
        // check fails.
        found.insert (label);

        p.restore (state.get());
        for (const auto& row : KestroParameters::parameterTable)
            EXPECT_EQ (p.control (row.param), factory->settings.get (row.param)) << row.id;

        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        // A plug-in reads its control ports while running, so one silent block goes through before
        // the state is saved and compared.
        p.run (block);
        EXPECT_EQ (p.saveState(), tarnix::presets::factoryPresetState (*factory));
    }
    lilv_nodes_free (presets);

    // Every label found is a known factory preset, so equal counts mean that none is absent from
    // the bundle.
    EXPECT_EQ (found.size(), tarnix::presets::factoryPresets().size());
}
