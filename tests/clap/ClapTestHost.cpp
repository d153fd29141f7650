/*
 * Plays the host's side of CLAP for the tests. The module is loaded once and shared, while each
 * HostedPlugin creates its own instance of plug-in 0 and converts JUCE buffers, event lists and
 * byte blocks into CLAP's C structures. Host callbacks find their HostedPlugin through host_data
 * and mostly just record what was asked, for the tests to read later. Calls that belong to the
 * audio thread go through asAudioThread, and the thread checks answer from inAudioCall. Activation
 * must come before processing; the destructor deactivates and destroys.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#ifdef _WIN32
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #define WIN32_LEAN_AND_MEAN
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace tarnix::test::clap
{
namespace
{
// The module's clap_entry, or nullptr with the loader's reason.
const clap_plugin_entry_t* openModule (const juce::String& path, void*& handle)
{
#ifdef _WIN32
    auto* module = LoadLibraryW (path.toWideCharPointer());
    handle = module;
    if (module == nullptr)
    {
        ADD_FAILURE() << "LoadLibrary " << path << ": error " << GetLastError();
        return nullptr;
    }
    // clap_entry is a struct, not a function. GetProcAddress returns a function pointer type for
    // any symbol, hence the reinterpret_cast.
    return reinterpret_cast<const clap_plugin_entry_t*> (GetProcAddress (module, "clap_entry"));
#else
    // RTLD_NOW resolves the symbols here, so a missing one fails the load and not some later call.
    // RTLD_LOCAL keeps the module's symbols from being used by libraries loaded afterwards.
    handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        ADD_FAILURE() << "dlopen: " << dlerror();
        return nullptr;
    }
    return static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
#endif
}
} // namespace

// Loads and starts the module on the first call and returns the same object from then on. A load
// failure is reported only in the test that happened to call first, so callers have to check
// factory themselves.
ClapModule& ClapModule::get()
{
    static ClapModule module = [] {
        ClapModule m;
        // The path as this system writes it (under Wine, a drive letter and backslashes).
        const auto path = juce::File (TARNIX_CLAP_PATH).getFullPathName();
        m.entry = openModule (path, m.handle);
        // openModule has already reported this case. A module that loads but lacks clap_entry has
        // a handle, gets past this line and is reported below.
        if (m.handle == nullptr)
            return m;

        // The order matters: the pointer is checked before its fields are read, and the version
        // before init is called.
        if (m.entry == nullptr || ! clap_version_is_compatible (m.entry->clap_version) || ! m.entry->init (path.toRawUTF8()))
        {
            ADD_FAILURE() << "clap_entry missing or refused to start";
            // Cleared so that a non-null entry means init has succeeded.
            m.entry = nullptr;
            return m;
        }

        m.factory = static_cast<const clap_plugin_factory_t*> (m.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        // deinit and unloading are left to the end of the process: JUCE's
        // statics inside the module outlive the tests' instances.
        return m;
    }();
    return module;
}

//==============================================================================
EventList::EventList (std::initializer_list<ParamEvent> list)
    : EventList()
{
    // Events keep the order of the list and aren't sorted by time, so a test can send them out of
    // order.
    for (const auto& event : list)
        add (event);
}

void EventList::add (const ParamEvent& event)
{
    clap_event_param_value_t e {};
    // The header's size is that of the whole event, not of the header alone.
    e.header = { sizeof (e), event.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    e.param_id = event.id;
    // In CLAP, -1 is the wildcard for note, port, channel and key, so the event reaches the
    // parameter as a whole. The zeros from the initialiser would name a real port, channel and
    // key.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = event.value;
    addRaw (&e, sizeof (e));
}

// Copies the bytes, so the caller's event need not outlive the call. It takes events of any type,
// not just the parameter values that add builds.
void EventList::addRaw (const void* event, size_t size)
{
    // Whole uint64_t words give the copy the 8-byte alignment that a double in an event needs. The
    // size is rounded up: 13 bytes take (13 + 7) / 8 = 2 words, 8 bytes take 1.
    std::vector<uint64_t> copy ((size + 7) / 8);
    std::memcpy (copy.data(), event, size);
    storage.push_back (std::move (copy));

    events.ctx = &storage;
    // Lambdas without captures convert to the plain function pointers CLAP expects, so the storage
    // has to come in through ctx.
    events.size = [] (const clap_input_events_t* list) { return (uint32_t) static_cast<const std::vector<std::vector<uint64_t>>*> (list->ctx)->size(); };
    events.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
        const auto& all = *static_cast<const std::vector<std::vector<uint64_t>>*> (list->ctx);
        return index < all.size() ? reinterpret_cast<const clap_event_header_t*> (all[index].data()) : nullptr;
    };
}

//==============================================================================
namespace
{
HostedPlugin& hostOf (const clap_host_t* host) { return *static_cast<HostedPlugin*> (host->host_data); }
} // namespace

// Extensions are matched by the text of their id, and null means the host lacks one. Timers are
// offered only when the constructor was told to, which lets a test run the plug-in on a host
// without them.
const void* HostedPlugin::hostExtension (const clap_host_t* host, const char* id)
{
    auto& self = hostOf (host);
    // The flag is up only around create_plugin, so asking for extensions from init is accepted.
    EXPECT_FALSE (self.creating) << "get_extension called from create_plugin";
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &self.threadCheck;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &self.hostParams;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 && self.offerTimers)
        return &self.hostTimers;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &self.hostGui;
    return nullptr;
}

HostedPlugin::HostedPlugin (bool withTimers)
    : offerTimers (withTimers)
{
    host.clap_version = CLAP_VERSION;
    // The plug-in is given the address of host, and host_data holds the address of this object, so
    // a HostedPlugin must stay where it is while its plug-in lives.
    host.host_data = this;
    host.name = "tarnix test host";
    host.vendor = "Kestro";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    host.request_restart = [] (const clap_host_t* h) { ++hostOf (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    // Only counted, like the restart requests: nothing here calls the plug-in's on_main_thread in
    // return.
    host.request_callback = [] (const clap_host_t* h) { ++hostOf (h).callbackRequests; };

    // One real thread can play both roles. On mainThread exactly one of the two answers is true at
    // a time, because being inside an audio call rules out the main role.
    threadCheck.is_main_thread = [] (const clap_host_t* h) { return std::this_thread::get_id() == hostOf (h).mainThread && ! hostOf (h).inAudioCall; };
    threadCheck.is_audio_thread = [] (const clap_host_t* h) { return hostOf (h).inAudioCall; };

    // The headers' thread rules for the host's functions, checked as the plug-in calls them.
    hostParams.rescan = [] (const clap_host_t* h, clap_param_rescan_flags) {
        EXPECT_FALSE (hostOf (h).inAudioCall) << "rescan is [main-thread]";
        ++hostOf (h).rescans;
    };
    hostParams.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    // Counted but not carried out; the test decides when to call flush.
    hostParams.request_flush = [] (const clap_host_t* h) {
        EXPECT_FALSE (hostOf (h).inAudioCall) << "request_flush is [!audio-thread]";
        ++hostOf (h).flushRequests;
    };

    // Ids count up and aren't reused, so an id kept after its timer is gone can't match a newer
    // one.
    hostTimers.register_timer = [] (const clap_host_t* h, uint32_t period, clap_id* id) {
        auto& self = hostOf (h);
        EXPECT_FALSE (self.inAudioCall) << "timers are registered on the main thread";
        *id = self.nextTimer++;
        // No clock runs behind this list. The period is only recorded, and fireTimers makes the
        // calls.
        self.timers.push_back ({ *id, period });
        return true;
    };
    hostTimers.unregister_timer = [] (const clap_host_t* h, clap_id id) {
        EXPECT_FALSE (hostOf (h).inAudioCall) << "timers are unregistered on the main thread";
        auto& t = hostOf (h).timers;
        // The sizes before and after tell whether the id was found; an unknown id returns false.
        const auto before = t.size();
        t.erase (std::remove_if (t.begin(), t.end(), [id] (auto& timer) { return timer.first == id; }), t.end());
        return t.size() != before;
    };

    outEvents.ctx = this;
    // Receives what the plug-in sends from both process and flush. Type, id and value are copied
    // out, since the event's memory belongs to the plug-in.
    outEvents.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event) {
        auto& self = *static_cast<HostedPlugin*> (list->ctx);
        EXPECT_EQ (event->space_id, CLAP_CORE_EVENT_SPACE_ID);
        if (event->type == CLAP_EVENT_PARAM_VALUE)
        {
            EXPECT_EQ (event->size, sizeof (clap_event_param_value_t));
            const auto& e = *reinterpret_cast<const clap_event_param_value_t*> (event);
            self.outputEvents.push_back ({ event->type, e.param_id, e.value });
        }
        else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            EXPECT_EQ (event->size, sizeof (clap_event_param_gesture_t));
            // Gesture events carry no value, so 0.0 just fills the field.
            self.outputEvents.push_back ({ event->type, reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id, 0.0 });
        }
        else
            ADD_FAILURE() << "unexpected output event type " << event->type;
        return true;
    };

    hostGui.resize_hints_changed = [] (const clap_host_t*) {};
    // Every size is accepted and noted, but the plug-in's own set_size isn't called from here.
    hostGui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height) {
        hostOf (h).resizeRequests.push_back ({ width, height });
        return true;
    };
    hostGui.request_show = [] (const clap_host_t*) { return false; };
    hostGui.request_hide = [] (const clap_host_t*) { return false; };
    hostGui.closed = [] (const clap_host_t*, bool) {};

    const auto& module = ClapModule::get();
    if (module.factory == nullptr)
        return;

    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    // The plug-in may not call the host while it is being created.
    creating = true;
    plugin = module.factory->create_plugin (module.factory, &host, descriptor->id);
    creating = false;
    // init comes after creating is cleared, because from init on the plug-in may query the host.
    // The || skips init when create_plugin returned null.
    if (plugin == nullptr || ! plugin->init (plugin))
    {
        ADD_FAILURE() << "the plug-in was not created";
        plugin = nullptr;
        return;
    }

    // CLAP allows get_extension only once init has succeeded. A pointer is null when the plug-in
    // doesn't offer that extension.
    params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
    latency = static_cast<const clap_plugin_latency_t*> (plugin->get_extension (plugin, CLAP_EXT_LATENCY));
    gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    timerSupport = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
}

// Calls each registered timer once, in order of registration and whatever its period. The plug-in
// must offer timer support if any timer is registered.
void HostedPlugin::fireTimers()
{
    // A copy, because on_timer may register or unregister timers, and changing the vector during
    // the loop would invalidate its iterators.
    const auto now = timers;
    for (const auto& timer : now)
        timerSupport->on_timer (plugin, timer.first);
}

HostedPlugin::~HostedPlugin()
{
    if (plugin == nullptr)
        return;

    // CLAP doesn't allow an active plug-in to be destroyed. When it isn't active this call returns
    // at once.
    deactivate();
    plugin->destroy (plugin);
}

// Takes the plug-in through both steps CLAP asks for, activate on the main thread and then
// start_processing as the audio thread. Either one refusing gives false.
bool HostedPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    // Blocks may then hold 1 to maxFrames samples, which the buffers given to process have to
    // respect.
    if (! plugin->activate (plugin, sampleRate, 1, maxFrames))
        return false;

    // Set before start_processing, so a plug-in that refuses to start is still deactivated later.
    active = true;
    return asAudioThread ([&] { return plugin->start_processing (plugin); });
}

void HostedPlugin::deactivate()
{
    if (! active)
        return;

    // The reverse order of activate: processing stops on the audio side before the main thread
    // deactivates.
    asAudioThread ([&] { plugin->stop_processing (plugin); });
    plugin->deactivate (plugin);
    active = false;
}

// Plays one block and leaves the result in buffer in both modes. With inPlace false the plug-in
// reads from a copy of the input, so its output can't overwrite samples it has yet to read.
clap_process_status HostedPlugin::process (juce::AudioBuffer<float>& buffer, const EventList& events, bool inPlace)
{
    juce::AudioBuffer<float> input;
    if (! inPlace)
        input.makeCopyOf (buffer);

    // CLAP takes arrays of channel pointers, and in and out point into these vectors, so they must
    // live until processRaw returns.
    std::vector<float*> inChannels, outChannels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        outChannels.push_back (buffer.getWritePointer (ch));
        inChannels.push_back (inPlace ? buffer.getWritePointer (ch) : input.getWritePointer (ch));
    }

    // The zeroed fields mean something too: data64 is null, so only 32-bit samples are offered,
    // and constant_mask marks no channel as constant.
    clap_audio_buffer_t in {};
    in.data32 = inChannels.data();
    in.channel_count = (uint32_t) buffer.getNumChannels();
    clap_audio_buffer_t out {};
    out.data32 = outChannels.data();
    out.channel_count = (uint32_t) buffer.getNumChannels();

    clap_process_t process {};
    // In CLAP, -1 says that no steady time is available. The transport also stays null, as for a
    // host without a timeline.
    process.steady_time = -1;
    process.frames_count = (uint32_t) buffer.getNumSamples();
    process.audio_inputs = &in;
    process.audio_outputs = &out;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events.list();
    process.out_events = &outEvents;
    return processRaw (&process);
}

clap_process_status HostedPlugin::processRaw (const clap_process_t* process)
{
    return asAudioThread ([&] { return plugin->process (plugin, process); });
}

// CLAP wants flush on the audio thread while the plug-in is active and on the main thread
// otherwise, so one call serves a test in either state.
void HostedPlugin::flush (const EventList& events)
{
    if (active)
        asAudioThread ([&] { params->flush (plugin, events.list(), &outEvents); });
    else
        params->flush (plugin, events.list(), &outEvents);
}

double HostedPlugin::value (clap_id id)
{
    // If get_value fails, NaN comes back. It equals nothing, so a comparison in the test fails as
    // well and can't pass on a stray 0.
    double v = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (params->get_value (plugin, id, &v)) << id;
    return v;
}

juce::MemoryBlock HostedPlugin::save()
{
    juce::MemoryOutputStream bytes;
    clap_ostream_t stream {};
    stream.ctx = &bytes;
    // A state of 250 bytes written in one go takes three calls, of 100, 100 and 50 bytes. A
    // plug-in that ignores the returned count would lose the rest.
    stream.write = [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
        // A host that takes at most 100 bytes a call.
        const auto taken = std::min<uint64_t> (size, 100);
        static_cast<juce::MemoryOutputStream*> (s->ctx)->write (data, (size_t) taken);
        return (int64_t) taken;
    };

    // A failed save gives an empty block, so a test that needs a state should check its size.
    if (! state->save (plugin, &stream))
        return {};

    return bytes.getMemoryBlock();
}

bool HostedPlugin::load (const void* data, size_t size, size_t chunk)
{
    struct Reader
    {
        const char* data;
        size_t size, position, chunk;
    } reader { static_cast<const char*> (data), size, 0, chunk };

    clap_istream_t stream {};
    stream.ctx = &reader;
    // Each read returns the smallest of what was asked, what is left and chunk. With 20 bytes, a
    // chunk of 7 and large requests, the reads give 7, 7 and 6, then 0 for the end of the stream.
    // A chunk of 0 would look like an empty stream.
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t wanted) -> int64_t {
        auto& r = *static_cast<Reader*> (s->ctx);
        const auto n = std::min<uint64_t> ({ wanted, r.size - r.position, r.chunk });
        // load (nullptr, 0) leaves data null, and memcpy must not get a null pointer even for zero
        // bytes.
        if (n > 0) // an empty stream has no data at all
            std::memcpy (buffer, r.data + r.position, (size_t) n);
        r.position += (size_t) n;
        return (int64_t) n;
    };

    // reader and stream live on this stack frame, so the plug-in has to finish reading before its
    // load returns.
    return state->load (plugin, &stream);
}
} // namespace tarnix::test::clap
