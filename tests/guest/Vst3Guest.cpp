// The VST3 as a Linux host sees it: a factory of components and controllers,
// spoken to through the SDK's interface headers only.

#include "Guest.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace tarnix::guest
{
namespace
{
using namespace Steinberg;

// Adds a non-fatal test failure and yields null, which converts to whichever unique_ptr the caller
// returns. Functions with another return type, such as render, supply their own value after a
// comma.
std::nullptr_t fail (const std::string& what)
{
    ADD_FAILURE() << "VST3: " << what;
    return nullptr;
}

// Destroying a Ptr gives up one reference instead of deleting the object, so wrap just pointers
// that arrive with a reference of their own.
struct Releaser
{
    void operator() (FUnknown* object) const { object->release(); }
};

template <typename T>
using Ptr = std::unique_ptr<T, Releaser>;

// The interface IDs come from the headers' TUIDs, so no SDK source is compiled.
template <typename T>
Ptr<T> query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    // A successful queryInterface has already added a reference for the caller, and the returned
    // Ptr takes it over. A null object or a refused interface gives an empty Ptr.
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return {};
    return Ptr<T> (static_cast<T*> (result));
}

template <typename T>
Ptr<T> create (IPluginFactory& factory, const TUID cid, const TUID iid)
{
    void* result = nullptr;
    // Both IDs are 16 raw bytes. FIDString is merely the pointer type that createInstance takes,
    // so neither may be handled as terminated text.
    if (factory.createInstance ((FIDString) cid, (FIDString) iid, &result) != kResultOk)
        return {};
    return Ptr<T> (static_cast<T*> (result));
}

// Host objects live as long as their owner, not their count: JUCE queries the
// frame for the run loop and never releases it.
#define TARNIX_HOST_OBJECT_REFCOUNT                   \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

// On a match this returns from the enclosing queryInterface, whose parameters must be named
// queried and obj. The cast to Interface has to happen before the pointer becomes a void*: with
// several bases, as in Vst3Editor, the interfaces sit at different addresses. The comma assigns
// first and then returns kResultOk.
#define TARNIX_ANSWER(Interface, iid)                   \
    if (std::memcmp (queried, iid, sizeof (TUID)) == 0) \
        return *obj = static_cast<Interface*> (this), kResultOk;

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        TARNIX_ANSWER (FUnknown, FUnknown_iid)
        TARNIX_ANSWER (Vst::IHostApplication, Vst::IHostApplication_iid)
        return *obj = nullptr, kNoInterface;
    }
    TARNIX_HOST_OBJECT_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "Tarnix guest test";
        // std::end of the array lies behind the terminating null, so 17 characters and the
        // terminator are copied, 18 of the 128 units in name.
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    // JUCE's component and controller find each other through the direct
    // connection, so it asks for no IMessage.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override { return *obj = nullptr, kNotImplemented; }
};

// A growable byte buffer with one position shared by reading and writing. A writer leaves the
// position behind its last byte, so a reader must seek back first.
class MemoryStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        TARNIX_ANSWER (FUnknown, FUnknown_iid)
        TARNIX_ANSWER (IBStream, IBStream_iid)
        return *obj = nullptr, kNoInterface;
    }
    TARNIX_HOST_OBJECT_REFCOUNT

    tresult PLUGIN_API read (void* buffer, int32 count, int32* done) override
    {
        // A short read is no error: with 10 bytes stored and the position at 8, a request for 4
        // copies 2 and reports 2 through done. A negative count reads nothing.
        const auto n = std::min (std::max (count, 0), (int32) (bytes.size() - position));
        std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += (size_t) n;
        if (done != nullptr)
            *done = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 count, int32* done) override
    {
        if (count < 0)
            return kInvalidArgument;
        // The buffer grows but does not shrink, so overwriting its middle keeps the bytes behind.
        // With 10 bytes and the position at 8, writing 4 makes it 12.
        bytes.resize (std::max (bytes.size(), position + (size_t) count));
        std::memcpy (bytes.data() + position, buffer, (size_t) count);
        position += (size_t) count;
        if (done != nullptr)
            *done = count;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekCur ? (int64) position : mode == kIBSeekEnd ? (int64) bytes.size()
                                                                                      : 0;
        // A target before the start is refused and leaves the position as it was.
        if (base + offset < 0)
            return kInvalidArgument;
        position = (size_t) (base + offset);
        return tell (result);
    }
    tresult PLUGIN_API tell (int64* result) override
    {
        if (result != nullptr)
            *result = (int64) position;
        return kResultOk;
    }

private:
    std::vector<char> bytes;
    size_t position = 0;
};

// A component with its controller, connected and torn down as hosts do.
struct Plugin final : AudioInstance
{
    Ptr<Vst::IComponent> component;
    Ptr<Vst::IAudioProcessor> processor;
    Ptr<Vst::IEditController> controller;
    Ptr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    // True when the factory made the controller as an object of its own, which then needs its own
    // terminate. Otherwise the controller is the component itself, and terminating it would shut
    // the same object down twice.
    bool separateController = false;

    ~Plugin() override
    {
        // The peers are parted before either is terminated, and the Ptr members drop their
        // references after this body. A Plugin that makePlugin abandoned early has null members
        // here, hence the checks.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint.get());
            controllerPoint->disconnect (componentPoint.get());
        }
        if (component != nullptr)
            component->terminate();
        if (controller != nullptr && separateController)
            controller->terminate();
    }

    std::vector<float> render (int frames) override;
};

// Returns 2 * frames samples, all of channel 0 and then all of channel 1, or an empty vector if
// the setup fails. It relies on component and processor being non-null, which makePlugin checks
// before it hands out a Plugin.
std::vector<float> Plugin::render (int frames)
{
    if (component->getBusCount (Vst::kAudio, Vst::kInput) != 1 || component->getBusCount (Vst::kAudio, Vst::kOutput) != 1)
        return fail ("expected one audio input and one audio output bus"), std::vector<float> {};

    Vst::SpeakerArrangement stereoIn = Vst::SpeakerArr::kStereo, stereoOut = Vst::SpeakerArr::kStereo;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    // VST3 wants the buses and the process setup settled while the component is inactive, so
    // setActive (true) comes last. The chain stops at the first refusal.
    if (processor->setBusArrangements (&stereoIn, 1, &stereoOut, 1) != kResultOk
        || component->activateBus (Vst::kAudio, Vst::kInput, 0, true) != kResultOk
        || component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) != kResultOk
        || processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
        return fail ("setting up stereo processing failed"), std::vector<float> {};
    processor->setProcessing (true); // may answer kNotImplemented

    float in[2][blockSize], out[2][blockSize];
    float* inputs[] = { in[0], in[1] };
    float* outputs[] = { out[0], out[1] };
    Vst::AudioBusBuffers inBus, outBus;
    inBus.numChannels = outBus.numChannels = 2;
    inBus.channelBuffers32 = inputs;
    outBus.channelBuffers32 = outputs;
    // Fields not set below, such as the parameter changes and the process context, keep the null
    // from ProcessData's constructor.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;

    std::vector<float> result (2 * (size_t) frames);
    for (int start = 0; start < frames; start += blockSize)
    {
        // The last block is shorter when frames is no multiple of blockSize. numSamples must not
        // exceed the maximum that setup announced.
        data.numSamples = std::min (blockSize, frames - start);
        // start + i counts from the beginning of the run, so the signal carries on across block
        // edges.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < data.numSamples; ++i)
                in[c][i] = testSignal (c, start + i);
        if (processor->process (data) != kResultOk)
        {
            // The samples not yet rendered stay zero, and leaving the loop instead of returning
            // still switches processing off below.
            fail ("process failed at frame " + std::to_string (start));
            break;
        }
        // With 1000 frames, channel 1's sample 512 lands at index 1 * 1000 + 512 = 1512.
        for (int c = 0; c < 2; ++c)
            std::copy (out[c], out[c] + data.numSamples, result.begin() + c * frames + start);
    }

    processor->setProcessing (false);
    component->setActive (false);
    return result;
}

// The host's window frame and its run loop, which Linux plug-ins need for
// their fds and timers since there is no global event loop.
class Vst3Editor final : public Editor,
                         public IPlugFrame,
                         public Linux::IRunLoop
{
public:
    // The display and the window stay the caller's; the plug-in instance becomes the editor's.
    Vst3Editor (XDisplay* d, XWindow w, std::unique_ptr<Plugin> p) : display (d), parent (w), plugin (std::move (p)) {}
    ~Vst3Editor() override;

    const char* open(); // null once shown, else what failed
    void idle() override;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        // FUnknown is a base twice over here, through IPlugFrame and IRunLoop, so a direct cast to
        // it would be ambiguous. IPlugFrame's is the one given out.
        TARNIX_ANSWER (IPlugFrame, FUnknown_iid)
        TARNIX_ANSWER (IPlugFrame, IPlugFrame_iid)
        TARNIX_ANSWER (Linux::IRunLoop, Linux::IRunLoop_iid)
        return *obj = nullptr, kNoInterface;
    }
    TARNIX_HOST_OBJECT_REFCOUNT

    // The host fits its window to the view and tells the view so.
    tresult PLUGIN_API resizeView (IPlugView* v, ViewRect* size) override
    {
        if (v == nullptr || size == nullptr)
            return kInvalidArgument;
        // X11 rejects a zero width or height, and a negative one would turn huge as unsigned, so
        // both are raised to at least 1.
        XResizeWindow (display, parent, (unsigned) std::max (1, size->getWidth()), (unsigned) std::max (1, size->getHeight()));
        XFlush (display);
        return v->onSize (size);
    }

    // Not counted: JUCE deletes its handler when its last editor goes.
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back (handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Drops every entry of this handler, as one handler may be registered for several fds.
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (auto& h) { return h.first == handler; }),
                        handlers.end());
        return kResultOk;
    }
    // Every idle is a tick: the interval does not matter to these tests.
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultOk;
    }

private:
    XDisplay* display;
    XWindow parent;
    // Declared before view, so the plug-in instance is destroyed after the view that its
    // controller created.
    std::unique_ptr<Plugin> plugin;
    Ptr<IPlugView> view;
    bool attached = false;
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Linux::ITimerHandler*> timers;
};

// Takes the view through creation, platform check, frame, size and attachment, stopping at the
// first failure. The caller then drops the editor, whose destructor copes with a view that was not
// attached.
const char* Vst3Editor::open()
{
    view.reset (plugin->controller->createView (Vst::ViewType::kEditor));
    if (view == nullptr)
        return "createView(\"editor\") gave no view";
    if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return "the view does not embed in an X11 window";
    // The frame has to be known before attached, since it is through the frame that the view finds
    // the run loop.
    if (view->setFrame (this) != kResultOk)
        return "IPlugView::setFrame failed";
    if (ViewRect size; view->getSize (&size) == kResultOk)
        resizeView (view.get(), &size);
    // Remembered for the destructor, which calls removed just for a view that was attached.
    attached = view->attached ((void*) parent, kPlatformTypeX11EmbedWindowID) == kResultOk;
    return attached ? nullptr : "IPlugView::attached failed";
}

void Vst3Editor::idle()
{
    // Handlers come and go inside onFDIsSet: call only those still registered.
    const auto registered = handlers;
    // fds[i] belongs to registered[i], so both must keep the same order and length. A handler
    // registered during this pass waits for the next idle.
    std::vector<pollfd> fds;
    for (auto& h : registered)
        fds.push_back ({ h.second, POLLIN, 0 });
    // The zero timeout makes poll return at once. The search compares pointers without following
    // them, because a handler that has unregistered may already be deleted.
    if (poll (fds.data(), fds.size(), 0) > 0)
        for (size_t i = 0; i < registered.size(); ++i)
            if (fds[i].revents != 0 && std::find (handlers.begin(), handlers.end(), registered[i]) != handlers.end())
                registered[i].first->onFDIsSet (registered[i].second);

    // Walks a copy, as onTimer may register or unregister timers and so invalidate iterators into
    // the member.
    for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
        if (std::find (timers.begin(), timers.end(), timer) != timers.end())
            timer->onTimer();
}

Vst3Editor::~Vst3Editor()
{
    // The view is detached, loses its frame and is released while this object can still answer its
    // unregister calls.
    if (view != nullptr)
    {
        if (attached)
            view->removed();
        view->setFrame (nullptr);
        view.reset();
    }
    // Checked after the release above, because handlers may stay registered until the view is
    // gone.
    if (! handlers.empty() || ! timers.empty())
        fail ("the closed editor left " + std::to_string (handlers.size()) + " fd handler(s) and "
              + std::to_string (timers.size()) + " timer(s) in the host's run loop");
}

class Vst3Library final : public Library
{
public:
    // The factory goes first, then ModuleExit, then dlclose, since the earlier steps run code
    // inside the module. For the same reason instances and editors must be destroyed before their
    // library.
    ~Vst3Library() override
    {
        factory.reset();
        const auto exit = (bool (*)()) dlsym (handle, "ModuleExit");
        // entered implies that ModuleExit exists, because loadVst3 looks it up before calling
        // ModuleEntry. Without entered, the pointer may be null and is not called.
        if (entered && ! exit())
            fail ("ModuleExit failed");
        if (handle != nullptr)
            dlclose (handle);
    }

    std::unique_ptr<AudioInstance> instantiate() override { return makePlugin(); }

    std::unique_ptr<Editor> openEditor (XDisplay* display, XWindow parent) override
    {
        auto plugin = makePlugin();
        if (plugin == nullptr)
            return nullptr;
        auto editor = std::make_unique<Vst3Editor> (display, parent, std::move (plugin));
        // On failure the editor is destroyed on return, and the plug-in instance with it.
        if (auto error = editor->open())
            return fail (error);
        return editor;
    }

    std::unique_ptr<Plugin> makePlugin();

    HostApplication host; // outlives the factory, which keeps it
    void* handle = nullptr;
    bool entered = false;
    Ptr<IPluginFactory> factory;
    TUID effectClass {};
};

// Builds a component and its controller, connects them and hands the controller the component's
// state. Any early return drops the half-built Plugin, whose destructor undoes the steps taken so
// far.
std::unique_ptr<Plugin> Vst3Library::makePlugin()
{
    auto plugin = std::make_unique<Plugin>();
    plugin->component = create<Vst::IComponent> (*factory, effectClass, Vst::IComponent_iid);
    if (plugin->component == nullptr || plugin->component->initialize (&host) != kResultOk)
        return fail ("no IComponent made and initialised");
    plugin->processor = query<Vst::IAudioProcessor> (plugin->component.get(), Vst::IAudioProcessor_iid);
    if (plugin->processor == nullptr)
        return fail ("the component is no IAudioProcessor");

    // A single-component plug-in is its own controller; otherwise the factory makes it.
    plugin->controller = query<Vst::IEditController> (plugin->component.get(), Vst::IEditController_iid);
    // Entered when the component does not offer IEditController itself but names a controller
    // class.
    if (TUID cid; plugin->controller == nullptr && plugin->component->getControllerClassId (cid) == kResultOk)
    {
        plugin->controller = create<Vst::IEditController> (*factory, cid, Vst::IEditController_iid);
        plugin->separateController = plugin->controller != nullptr;
        if (plugin->controller == nullptr || plugin->controller->initialize (&host) != kResultOk)
            return fail ("no IEditController of the component's class made and initialised");

        plugin->componentPoint = query<Vst::IConnectionPoint> (plugin->component.get(), Vst::IConnectionPoint_iid);
        plugin->controllerPoint = query<Vst::IConnectionPoint> (plugin->controller.get(), Vst::IConnectionPoint_iid);
        // Connecting is optional: if either side lacks IConnectionPoint the pair is used
        // unconnected, but a refused connection is a failure.
        if (plugin->componentPoint != nullptr && plugin->controllerPoint != nullptr
            && (plugin->componentPoint->connect (plugin->controllerPoint.get()) != kResultOk
                || plugin->controllerPoint->connect (plugin->componentPoint.get()) != kResultOk))
            return fail ("connecting component and controller failed");
    }
    if (plugin->controller == nullptr)
        return fail ("the plug-in has no edit controller");

    // Lives on this stack frame and its reference count keeps nothing alive, so the plug-in may
    // use it just during the calls below. A component that gives no state skips the handover.
    MemoryStream state;
    if (plugin->component->getState (&state) == kResultOk)
    {
        // JUCE reads the state and then answers its SDK base's kNotImplemented.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        if (const auto r = plugin->controller->setComponentState (&state); r != kResultOk && r != kNotImplemented)
            return fail ("the controller refused the component's state");
    }
    return plugin;
}
} // namespace

// Returns null after reporting a failure. The library object exists before dlopen, so each early
// return lets its destructor undo what was done.
std::unique_ptr<Library> loadVst3 (const std::string& binaryPath)
{
    auto library = std::make_unique<Vst3Library>();
    // RTLD_NOW makes a missing symbol fail here instead of at some later call, and RTLD_LOCAL
    // keeps the module's symbols from resolving those of other libraries.
    library->handle = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle == nullptr)
        return fail (std::string ("dlopen failed: ") + dlerror());

    auto entry = (bool (*) (void*)) dlsym (library->handle, "ModuleEntry");
    auto getFactory = (IPluginFactory * (PLUGIN_API*) ()) dlsym (library->handle, "GetPluginFactory");
    if (entry == nullptr || getFactory == nullptr || dlsym (library->handle, "ModuleExit") == nullptr)
        return fail (binaryPath + " lacks ModuleEntry, ModuleExit or GetPluginFactory");
    // Stored before it is tested, so the destructor calls ModuleExit after a successful entry and
    // not otherwise.
    if (! (library->entered = entry (library->handle)))
        return fail ("ModuleEntry failed");

    // The returned factory carries a reference for the caller, which the Ptr takes over without
    // adding one.
    library->factory.reset (getFactory());
    if (library->factory == nullptr)
        return fail ("GetPluginFactory gave no factory");
    // The host context is optional: a factory without IPluginFactory3 is used as it is.
    if (auto factory3 = query<IPluginFactory3> (library->factory.get(), IPluginFactory3_iid))
        factory3->setHostContext (&library->host);

    // The first class in the audio-effect category wins. Its ID is copied because info ends with
    // the iteration.
    for (int32 i = 0; i < library->factory->countClasses(); ++i)
    {
        PClassInfo info;
        if (library->factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (library->effectClass, info.cid, sizeof (TUID));
            return library;
        }
    }
    return fail ("the factory has no audio-effect class");
}
} // namespace tarnix::guest
