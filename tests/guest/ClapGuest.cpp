// The CLAP as a host sees it: clap_entry, the plug-in factory, one plug-in per
// instance or editor, the editor on the host's timer.

#include "Guest.h"

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnix::guest
{
namespace
{
// The id asked of the factory for each plug-in made here. If create_plugin returns null for it,
// the owner's valid() turns false.
constexpr const char* pluginId = "audio.kestro.tarnix";

// The host side one plug-in talks to: timers for its editor, nothing else.
struct ClapHost
{
    // The plug-in is handed a pointer to this struct, and host_data leads from it back to the
    // ClapHost, so the object must stay at one address for as long as the plug-in exists.
    clap_host_t host {};
    clap_host_timer_support_t timerSupport {};
    clap_host_gui_t gui {};
    // Ids registered and not yet unregistered: ClapEditor::idle() fires them, and ~ClapPlugin
    // expects none to remain.
    std::vector<clap_id> timers;
    clap_id nextTimer = 1;

    ClapHost()
    {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "Tarnix guest test";
        host.vendor = "Kestro";
        host.url = "";
        host.version = "1";
        // Lambdas without captures convert to the C function pointers CLAP wants, so state is
        // reached through host_data. An id other than the two tested gets null, CLAP's answer for
        // an extension the host lacks.
        host.get_extension = [] (const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<ClapHost*> (h->host_data);

            if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
                return &self->timerSupport;
            if (std::strcmp (id, CLAP_EXT_GUI) == 0)
                return &self->gui;
            return nullptr;
        };
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t*) {};

        // The requested period is ignored: one pass of idle() fires each registered timer once.
        // Ids count up from 1 and are not handed out again after unregistering.
        timerSupport.register_timer = [] (const clap_host_t* h, uint32_t, clap_id* id) {
            auto* self = static_cast<ClapHost*> (h->host_data);
            *id = self->nextTimer++;
            self->timers.push_back (*id);
            return true;
        };
        timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id id) {
            auto& timers = static_cast<ClapHost*> (h->host_data)->timers;
            const auto found = std::find (timers.begin(), timers.end(), id);

            // An unknown id, or one unregistered twice, is refused and leaves the list as it was.
            if (found == timers.end())
                return false;

            timers.erase (found);
            return true;
        };

        gui.resize_hints_changed = [] (const clap_host_t*) {};
        gui.request_resize = [] (const clap_host_t*, uint32_t, uint32_t) { return true; };
        gui.request_show = [] (const clap_host_t*) { return true; };
        gui.request_hide = [] (const clap_host_t*) { return true; };
        gui.closed = [] (const clap_host_t*, bool) {};
    }
};

// One plug-in, created and initialised; destroyed with the object.
struct ClapPlugin
{
    ClapHost host;
    const clap_plugin_t* plugin = nullptr;

    explicit ClapPlugin (const clap_plugin_factory_t& factory)
    {
        plugin = factory.create_plugin (&factory, &host.host, pluginId);

        // CLAP has the host destroy a plug-in whose init fails. The pointer is then cleared so
        // that the destructor does not destroy it again and valid() reports the failure.
        if (plugin != nullptr && ! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
        }
    }

    ~ClapPlugin()
    {
        if (plugin != nullptr)
            plugin->destroy (plugin);

        // Checked after destroy, since the plug-in may unregister timers as late as that. The host
        // member is still alive at this point to take those calls.
        EXPECT_TRUE (host.timers.empty()) << "the CLAP left " << host.timers.size() << " timer(s) registered";
    }
};

class ClapInstance final : public AudioInstance
{
public:
    explicit ClapInstance (const clap_plugin_factory_t& factory) : guest (factory) {}

    bool valid() const { return guest.plugin != nullptr; }

    // Activates before the blocks and deactivates after them, so it can be called again on the
    // same instance. If activation is refused, the test is marked failed and the result is all
    // zeros.
    std::vector<float> render (int frames) override
    {
        auto* plugin = guest.plugin;
        std::vector<float> out (2 * (std::size_t) frames);

        // Promises blocks of 1 to blockSize frames, because the last one may be short: 300 frames
        // run as 256 and then 44.
        if (! plugin->activate (plugin, sampleRate, 1, blockSize) || ! plugin->start_processing (plugin))
        {
            ADD_FAILURE() << "the CLAP would not activate";
            return out;
        }

        std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
        float* inputs[] = { inL.data(), inR.data() };
        float* outputs[] = { outL.data(), outR.data() };

        clap_audio_buffer_t input {};
        input.data32 = inputs;
        input.channel_count = 2;
        clap_audio_buffer_t output {};
        output.data32 = outputs;
        output.channel_count = 2;

        // No events go in, so no parameter is moved from its default. Events the plug-in pushes
        // out are reported as accepted and dropped.
        clap_input_events_t noEvents {};
        noEvents.size = [] (const clap_input_events_t*) { return 0u; };
        noEvents.get = [] (const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; };
        clap_output_events_t dropEvents {};
        dropEvents.try_push = [] (const clap_output_events_t*, const clap_event_header_t*) { return true; };

        for (int start = 0; start < frames; start += blockSize)
        {
            const int n = std::min (blockSize, frames - start);

            for (int i = 0; i < n; ++i)
            {
                inL[(std::size_t) i] = testSignal (0, start + i);
                inR[(std::size_t) i] = testSignal (1, start + i);
            }

            clap_process_t process {};
            process.steady_time = start;
            process.frames_count = (uint32_t) n;
            process.audio_inputs = &input;
            process.audio_outputs = &output;
            process.audio_inputs_count = 1;
            process.audio_outputs_count = 1;
            process.in_events = &noEvents;
            process.out_events = &dropEvents;

            EXPECT_NE (plugin->process (plugin, &process), CLAP_PROCESS_ERROR);
            std::copy_n (outL.begin(), n, out.begin() + start);
            // The right channel starts at index frames. With 300 frames, the second block's 44
            // right samples land at 556 to 599.
            std::copy_n (outR.begin(), n, out.begin() + frames + start);
        }

        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        return out;
    }

private:
    ClapPlugin guest;
};

class ClapEditor final : public Editor
{
public:
    ClapEditor (const clap_plugin_factory_t& factory, XWindow parent) : guest (factory)
    {
        if (guest.plugin == nullptr)
            return;

        // CLAP allows extension queries only after init has succeeded, which a non-null plug-in
        // stands for here.
        gui = static_cast<const clap_plugin_gui_t*> (guest.plugin->get_extension (guest.plugin, CLAP_EXT_GUI));
        timers = static_cast<const clap_plugin_timer_support_t*> (
            guest.plugin->get_extension (guest.plugin, CLAP_EXT_TIMER_SUPPORT));

        // Timer support is required along with the GUI, because idle() drives the editor through
        // timers alone. The last argument, false, asks for an embedded window instead of a
        // floating one.
        if (gui == nullptr || timers == nullptr || ! gui->create (guest.plugin, CLAP_WINDOW_API_X11, false))
            return;

        // Set before the parent and show steps: if either fails, shown stays false, but the
        // destructor still has a created GUI to destroy.
        created = true;
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        shown = gui->set_parent (guest.plugin, &window) && gui->show (guest.plugin);
    }

    ~ClapEditor() override
    {
        // The destructor body runs before the guest member is destroyed, so the GUI goes before
        // its plug-in does.
        if (created)
            gui->destroy (guest.plugin);
    }

    bool valid() const { return shown; }

    void idle() override
    {
        // Loops over a copy, because on_timer may register or unregister timers and so change the
        // vector. A timer registered during one pass first fires in the next. Call this only on a
        // valid() editor, since timers may be null otherwise.
        for (const auto id : std::vector<clap_id> (guest.host.timers))
            timers->on_timer (guest.plugin, id);
    }

private:
    ClapPlugin guest;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timers = nullptr;
    bool created = false;
    bool shown = false;
};

class ClapLibrary final : public Library
{
public:
    ClapLibrary (void* h, const clap_plugin_entry_t& e, const clap_plugin_factory_t& f) : handle (h), entry (e), factory (f) {}

    ~ClapLibrary() override
    {
        // deinit is code inside the library, so it must run before dlclose can unmap it.
        entry.deinit();
        dlclose (handle);
    }

    std::unique_ptr<AudioInstance> instantiate() override
    {
        auto instance = std::make_unique<ClapInstance> (factory);

        if (! instance->valid())
        {
            ADD_FAILURE() << "the CLAP factory made no plug-in";
            return nullptr;
        }

        return instance;
    }

    // The editor gets a plug-in of its own, separate from those instantiate() hands out. The
    // display goes unused, as CLAP takes just the window id.
    std::unique_ptr<Editor> openEditor (XDisplay*, XWindow parent) override
    {
        auto editor = std::make_unique<ClapEditor> (factory, parent);

        if (! editor->valid())
        {
            ADD_FAILURE() << "the CLAP's editor did not open";
            return nullptr;
        }

        return editor;
    }

private:
    void* handle;
    // Both references point into the loaded binary, so they are good only until dlclose.
    const clap_plugin_entry_t& entry;
    const clap_plugin_factory_t& factory;
};
} // namespace

std::unique_ptr<Library> loadClap (const std::string& binaryPath)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call. RTLD_LOCAL keeps
    // this copy's symbols from serving libraries loaded later.
    auto* handle = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        ADD_FAILURE() << "dlopen: " << dlerror();
        return nullptr;
    }

    const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));

    // A refused init is not paired with deinit, so only the handle is released.
    if (entry == nullptr || ! entry->init (binaryPath.c_str()))
    {
        ADD_FAILURE() << "clap_entry missing or refused " << binaryPath;
        dlclose (handle);
        return nullptr;
    }

    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr)
    {
        ADD_FAILURE() << "the CLAP has no plug-in factory";
        // init has succeeded by now, so deinit is due before the library is closed.
        entry->deinit();
        dlclose (handle);
        return nullptr;
    }

    return std::make_unique<ClapLibrary> (handle, *entry, *factory);
}
} // namespace tarnix::guest
