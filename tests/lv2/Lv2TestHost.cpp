/*
 * Loads the LV2 bundle under test through lilv and plays the host's part for one plug-in instance
 * at a time. A single world is set up on first use and holds the plug-in description; each
 * Lv2Plugin instantiates from it and owns the port values and atom buffers it connects. Parameters
 * and messages are written into that storage between runs, a run processes one stereo block, and
 * the plug-in's notifications are read from the notify buffer before the next run. State goes two
 * ways: straight through the plug-in's state interface, or through lilv together with the port
 * values. Both sides use one URID table, so their type numbers agree.
 */
#include "Lv2TestHost.h"
#include "UridTable.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace tarnix::test::lv2
{
namespace
{
UridTable& uridTable()
{
    // Made on first use and shared by all instances, so a URI maps to the same number in each of
    // them and in the states passed between them.
    static UridTable table;
    return table;
}
} // namespace

LV2_URID_Map* uridMap() { return &uridTable().map; }
LV2_URID_Unmap* uridUnmap() { return &uridTable().unmap; }
LV2_URID urid (const char* uri) { return UridTable::mapUri (&uridTable(), uri); }

Node uriNode (const char* uri) { return Node (lilv_new_uri (Lv2World::get().world, uri)); }

const EditorSizeAtoms& sizeAtoms()
{
    static const EditorSizeAtoms atoms (uridMap());
    return atoms;
}

// The bundle this build made, unless the environment names another (an unpacked package).
juce::File bundleFolder()
{
    // A variable that is set but empty counts as unset, and the built-in path is used.
    const auto named = juce::SystemStats::getEnvironmentVariable ("TARNIX_LV2_BUNDLE", {});
    return juce::File (named.isNotEmpty() ? named : juce::String (TARNIX_LV2_BUNDLE));
}

Lv2World& Lv2World::get()
{
    // The lambda runs once, so a bundle that fails to load is reported by the first caller; later
    // ones just find `plugin` null.
    static Lv2World instance = [] {
        Lv2World w;
        w.world = lilv_world_new();
        // Only the bundle under test: nothing from the machine's LV2 folders.
        const auto path = bundleFolder().getFullPathName() + "/";
        // A bundle URI has to end in a slash for lilv, and getFullPathName() gives none, hence the
        // one added to `path`.
        auto* bundle = lilv_new_file_uri (w.world, nullptr, path.toRawUTF8());
        lilv_world_load_bundle (w.world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (w.world, pluginUri);
        // The plug-in belongs to the world, not to the URI node, so the node can be freed right
        // after the lookup.
        w.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (w.world), uri);
        lilv_node_free (uri);
        if (w.plugin == nullptr)
        {
            ADD_FAILURE() << "no " << pluginUri << " in " << path;
            return w;
        }
        // Port values live in arrays of numPorts, and lilv fills one default per port the plug-in
        // really has, so another count must never reach Lv2Plugin.
        if (lilv_plugin_get_num_ports (w.plugin) != numPorts)
        {
            ADD_FAILURE() << "the plug-in has " << lilv_plugin_get_num_ports (w.plugin) << " ports, not " << (int) numPorts;
            w.plugin = nullptr;
            return w;
        }

        // lilv closes the binary when its last instance goes; JUCE's statics
        // inside it must outlive the tests' instances, so it stays loaded.
        if (auto* file = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (w.plugin)), nullptr))
        {
            EXPECT_NE (dlopen (file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr) << dlerror();
            lilv_free (file);
        }
        return w;
    }();
    return instance;
}

// An unknown symbol gives numPorts, one past the last index; callers filter the result with
// isParameterPort. `plugin` must not be null.
uint32_t Lv2World::portIndex (const char* symbol) const
{
    auto* node = lilv_new_string (world, symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);
    return port != nullptr ? lilv_port_get_index (plugin, port) : (uint32_t) numPorts;
}

//==============================================================================
Lv2Plugin::Lv2Plugin (double sampleRate, uint32_t maxBlockLength, bool withFeatures)
    : maxBlock (maxBlockLength), maxBlockInt ((int32_t) maxBlockLength)
{
    const auto intType = urid (LV2_ATOM__Int);
    // The options point at the member maxBlockInt and hold no copy, so it has to live as long as
    // the instance may read them.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockInt });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &maxBlockInt });
    // The entry with key 0 and no value ends the list.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    mapFeature = { LV2_URID__map, uridMap() };
    unmapFeature = { LV2_URID__unmap, uridUnmap() };
    // Taken only after the last push_back, which could have moved the array.
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    if (withFeatures)
        featureList = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature };
    // LV2 feature lists end in null. Without features the list is this null alone, as from a host
    // that offers nothing.
    featureList.push_back (nullptr);

    const auto& w = Lv2World::get();
    if (w.plugin == nullptr)
        return;

    instance = lilv_plugin_instantiate (w.plugin, sampleRate, featureList.data());
    if (instance == nullptr)
    {
        ADD_FAILURE() << "the plug-in was not instantiated";
        return;
    }

    std::array<float, numPorts> defaults {};
    // The null arguments skip minimum and maximum. lilv gives NaN for a port with no default, so
    // only parameter ports take theirs from here.
    lilv_plugin_get_port_ranges_float (w.plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        // Outputs start at a value the plug-in never writes, so a test sees whether it did.
        ports[i] = isParameterPort (i) ? defaults[i] : -1.0f;
        // Connected once for the instance's life: a value put into `ports` is what the next run
        // reads. Audio ports are connected anew in run().
        if (i >= firstParameter && i < atomControl)
            lilv_instance_connect_port (instance, i, &ports[i]);
    }

    clearControl();
    offerNotifyRoom();
    connectAtomPorts (true);
}

Lv2Plugin::~Lv2Plugin()
{
    if (instance == nullptr)
        return;

    // LV2 wants an active instance deactivated before it is freed; on an inactive one this does
    // nothing.
    deactivate();
    lilv_instance_free (instance);
}

void Lv2Plugin::setControls (const tarnix::Settings& settings)
{
    for (const auto& row : KestroParameters::parameterTable)
        control (row.param) = settings.get (row.param);
}

// Reads the host's side of the ports, not the plug-in's settings. After restoreState() the two can
// differ, since that leaves `ports` alone.
tarnix::Settings Lv2Plugin::controls() const
{
    tarnix::Settings settings;
    for (const auto& row : KestroParameters::parameterTable)
        settings.set (row.param, ports[parameterPort ((std::size_t) row.param)]);
    return settings;
}

void Lv2Plugin::activate()
{
    // A second activate() fails the test and returns here, before the plug-in is called.
    ASSERT_FALSE (active);
    lilv_instance_activate (instance);
    active = true;
}

void Lv2Plugin::deactivate()
{
    if (! active)
        return;

    lilv_instance_deactivate (instance);
    active = false;
}

// Processes one block, at most as long as announced to the constructor. The result lands in
// `buffer` either way; with `inPlace` false the plug-in reads from a copy, so its inputs and
// outputs do not overlap.
void Lv2Plugin::run (juce::AudioBuffer<float>& buffer, bool inPlace)
{
    jassert (buffer.getNumChannels() == 2 && (uint32_t) buffer.getNumSamples() <= maxBlock);
    juce::AudioBuffer<float> input;
    if (! inPlace)
        input.makeCopyOf (buffer);

    auto& in = inPlace ? buffer : input;
    lilv_instance_connect_port (instance, inputLeft, in.getWritePointer (0));
    lilv_instance_connect_port (instance, inputRight, in.getWritePointer (1));
    lilv_instance_connect_port (instance, outputLeft, buffer.getWritePointer (0));
    lilv_instance_connect_port (instance, outputRight, buffer.getWritePointer (1));
    // The plug-in's last output replaced the notify header, so the room is offered again before
    // each run.
    offerNotifyRoom();
    lilv_instance_run (instance, (uint32_t) buffer.getNumSamples());
    // Emptied after the run, so a sent message is delivered once. The notify buffer is left for
    // notified() to read.
    clearControl();
}

void Lv2Plugin::send (const Atom& message)
{
    auto& sequence = controlSequence();
    // The event's time, then the message, header and all.
    const auto eventSize = (uint32_t) (sizeof (LV2_Atom_Event::time) + lv2_atom_pad_size ((uint32_t) message.size()));
    // A 20-byte message is padded to 24, and with 8 bytes of time makes an event of 32. An atom's
    // size leaves out its own 8-byte header, so that is added: an empty sequence then grows from
    // 16 bytes to 48.
    if (sizeof (LV2_Atom) + sequence.atom.size + eventSize > atomBufferSize || message.size() < sizeof (LV2_Atom))
    {
        ADD_FAILURE() << "no room for the message";
        return;
    }
    // The end is found from the old size, so the size may grow only after the event is written.
    auto* event = lv2_atom_sequence_end (&sequence.body, sequence.atom.size);
    event->time.frames = 0;
    std::memcpy (&event->body, message.data(), message.size());
    sequence.atom.size += eventSize;
}

// For an output atom port the host states the capacity as a Chunk's size; the plug-in overwrites
// the header with the sequence it writes.
void Lv2Plugin::offerNotifyRoom()
{
    auto& notify = notifySequence();
    notify.atom.type = urid (LV2_ATOM__Chunk);
    notify.atom.size = notifyRoom;
}

void Lv2Plugin::connectAtomPorts (bool connected)
{
    lilv_instance_connect_port (instance, atomControl, connected ? controlBuffer.data() : nullptr);
    lilv_instance_connect_port (instance, atomNotify, connected ? notifyBuffer.data() : nullptr);
}

void Lv2Plugin::clearControl()
{
    auto& sequence = controlSequence();
    sequence.atom.type = urid (LV2_ATOM__Sequence);
    // Just the body's unit and pad, which is a sequence of no events.
    sequence.atom.size = sizeof (LV2_Atom_Sequence_Body);
    sequence.body.unit = urid (LV2_ATOM__frameTime);
    sequence.body.pad = 0;
}

std::vector<Atom> Lv2Plugin::notified()
{
    std::vector<Atom> events;
    auto& notify = notifySequence();
    // A type still reading Chunk means that the plug-in wrote no sequence in the last run.
    if (notify.atom.type != urid (LV2_ATOM__Sequence) || sizeof (LV2_Atom) + notify.atom.size > atomBufferSize)
    {
        ADD_FAILURE() << "the notify port holds no sequence";
        return events;
    }
    for (auto* event = lv2_atom_sequence_begin (&notify.body); ! lv2_atom_sequence_is_end (&notify.body, notify.atom.size, event);
         event = lv2_atom_sequence_next (event))
    {
        EXPECT_EQ (event->time.frames, 0);
        const auto* bytes = reinterpret_cast<const uint8_t*> (&event->body);
        // Copies header and body without the padding, so the atoms outlast the next run.
        events.emplace_back (bytes, bytes + sizeof (LV2_Atom) + event->body.size);
    }
    return events;
}

//==============================================================================
const LV2_State_Interface* Lv2Plugin::stateInterface() const
{
    return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
}

juce::MemoryBlock Lv2Plugin::saveState()
{
    const auto* state = stateInterface();
    if (state == nullptr)
    {
        ADD_FAILURE() << "no state interface";
        return {};
    }

    struct Stored
    {
        juce::MemoryBlock bytes;
        int properties = 0;
    } stored;

    // Captures nothing, because LV2 takes a plain C function pointer; results go through the
    // handle to `stored`.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags) -> LV2_State_Status {
        auto& s = *static_cast<Stored*> (handle);
        ++s.properties;
        EXPECT_EQ (key, urid (stateKeyUri));
        EXPECT_EQ (type, urid (LV2_ATOM__String));
        EXPECT_TRUE ((flags & LV2_STATE_IS_POD) && (flags & LV2_STATE_IS_PORTABLE));
        // An atom:String carries its terminating zero.
        if (key == urid (stateKeyUri) && type == urid (LV2_ATOM__String) && size > 0 && static_cast<const char*> (value)[size - 1] == 0)
        {
            // Decoded at once, as the value need not outlive the callback. If the key, type or
            // ending is wrong, the returned block stays empty.
            EXPECT_TRUE (s.bytes.fromBase64Encoding (static_cast<const char*> (value)));
        }
        return LV2_STATE_SUCCESS;
    };

    EXPECT_EQ (state->save (lilv_instance_get_handle (instance), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features()),
               LV2_STATE_SUCCESS);
    EXPECT_EQ (stored.properties, 1) << "one property: the state string";
    return stored.bytes;
}

LV2_State_Status Lv2Plugin::restoreState (const juce::MemoryBlock& bytes)
{
    const auto text = bytes.toBase64Encoding();
    // The size counts the terminating zero, as an atom:String does: 10 characters are passed as 11
    // bytes.
    return restoreProperty (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urid (LV2_ATOM__String));
}

// Hands the plug-in one raw property, well formed or not, and returns its verdict. Type 0, which
// no URI maps to, stands for a missing key. `value` is only borrowed for the call.
LV2_State_Status Lv2Plugin::restoreProperty (const void* value, size_t size, LV2_URID type)
{
    struct Property
    {
        const void* value;
        size_t size;
        LV2_URID type;
    } property { value, size, type };

    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* sizeOut, uint32_t* typeOut, uint32_t* flags) -> const void* {
        const auto& p = *static_cast<const Property*> (handle);
        if (key != urid (stateKeyUri) || p.type == 0)
            return nullptr;
        *sizeOut = p.size;
        *typeOut = p.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return p.value;
    };

    return stateInterface()->restore (lilv_instance_get_handle (instance), retrieve, &property, 0, features());
}

// Has lilv collect the plug-in's own state and, through getValue, the current parameter port
// values. Null from getValue means no value for that port.
State Lv2Plugin::snapshot()
{
    const auto getValue = [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void* {
        const auto index = Lv2World::get().portIndex (symbol);
        if (! isParameterPort (index))
            return nullptr;
        *size = sizeof (float);
        *type = urid (LV2_ATOM__Float);
        return &static_cast<Lv2Plugin*> (self)->ports[index];
    };

    return State (lilv_state_new_from_instance (Lv2World::get().plugin, instance, uridMap(), nullptr, nullptr, nullptr, nullptr, getValue,
                                                this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features()));
}

void Lv2Plugin::restore (const LilvState* state)
{
    const auto setValue = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
        // Hosts skip values of ports the plug-in does not have (the 1.0.0 wrapper's bypass).
        const auto index = Lv2World::get().portIndex (symbol);
        if (! isParameterPort (index))
            return;
        // Numbers may come in other types than float: an Int 6 is stored as 6.0f. Any other type
        // or a wrong size fails the test and leaves the port as it was.
        if (type == urid (LV2_ATOM__Float) && size == sizeof (float))
            std::memcpy (&static_cast<Lv2Plugin*> (self)->ports[index], value, sizeof (float));
        else if (type == urid (LV2_ATOM__Double) && size == sizeof (double))
            static_cast<Lv2Plugin*> (self)->ports[index] = (float) *static_cast<const double*> (value);
        else if (type == urid (LV2_ATOM__Int) && size == sizeof (int32_t))
            static_cast<Lv2Plugin*> (self)->ports[index] = (float) *static_cast<const int32_t*> (value);
        else
            ADD_FAILURE() << symbol << ": a port value of type " << uridUnmap()->unmap (uridUnmap()->handle, type);
    };

    // Passes the stored properties to the plug-in and the port values to setValue, which only
    // fills `ports`; the plug-in sees those at its next run.
    lilv_state_restore (state, instance, setValue, this, 0, features());
}
} // namespace tarnix::test::lv2
