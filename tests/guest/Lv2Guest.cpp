// The LV2 as a host sees it: one binary with the plug-in's and the UI's
// descriptors; the UI in the host's window, run from the host's idle calls.

#include "Guest.h"
#include "Lv2Ports.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tarnix::guest
{
namespace
{
// urid:map, as every host gives it: the plug-in's and the UI's messages use it.
struct UridMap
{
    // Only ever appended to, so an id stays bound to its URI for the life of the map.
    std::vector<std::string> uris;
    // The handle is this object's own address, and feature below points at map, so a UridMap must
    // not be copied or moved once a plug-in has seen it.
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                          auto& uris = static_cast<UridMap*> (h)->uris;
                          const auto found = std::find (uris.begin(), uris.end(), uri);
                          // The id is the position plus one, because LV2 reserves 0 for a failed
                          // mapping. The first URI gets 1 and the second 2; asking for the first
                          // again finds position 0 and returns 1.
                          if (found != uris.end())
                              return (LV2_URID) (found - uris.begin() + 1);
                          uris.emplace_back (uri);
                          return (LV2_URID) uris.size();
                      } };
    LV2_Feature feature { LV2_URID__map, &map };
};

// Keeps the trailing slash, which LV2 expects of a bundle path: "/a/b/x.so" gives "/a/b/". Without
// any slash, npos + 1 wraps to 0 and the result is empty.
std::string folderOf (const std::string& path) { return path.substr (0, path.find_last_of ('/') + 1); }

class Lv2Instance final : public AudioInstance
{
public:
    Lv2Instance (const LV2_Descriptor& d, const std::string& bundle) : descriptor (d)
    {
        // LV2 feature arrays end with a null pointer. The array itself is local, but the map it
        // leads to is a member and outlives the handle.
        const LV2_Feature* features[] = { &urids.feature, nullptr };
        handle = descriptor.instantiate (&descriptor, sampleRate, bundle.c_str(), features);

        // An LV2 plug-in reads its parameters from memory the host owns, so the defaults have to
        // be put there before the first run.
        for (std::size_t row = 0; row < KestroParameters::parameterCount; ++row)
            controls[row] = KestroParameters::parameterTable[row].defaultValue;
    }

    ~Lv2Instance() override
    {
        if (handle != nullptr)
            descriptor.cleanup (handle);
    }

    bool valid() const { return handle != nullptr; }

    // Requires valid(). The handle survives the call, so a second render continues on the same
    // plug-in instance.
    std::vector<float> render (int frames) override
    {
        std::vector<float> out (2 * (std::size_t) frames);
        std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
        float meter = 0.0f, latency = 0.0f;

        // The audio buffers, meter and latency are locals, so these connections are good only
        // until render returns, and each call has to connect the ports anew before it runs the
        // plug-in.
        descriptor.connect_port (handle, lv2::inputLeft, inL.data());
        descriptor.connect_port (handle, lv2::inputRight, inR.data());
        descriptor.connect_port (handle, lv2::outputLeft, outL.data());
        descriptor.connect_port (handle, lv2::outputRight, outR.data());
        // Row order ties the table, controls and the ports together: parameterPort (row) must name
        // the port of the parameter whose default sits in controls[row].
        for (std::size_t row = 0; row < controls.size(); ++row)
            descriptor.connect_port (handle, lv2::parameterPort (row), &controls[row]);
        // The plug-in writes to these two output ports, so they need somewhere to point, though
        // the values are not read.
        descriptor.connect_port (handle, lv2::meter, &meter);
        descriptor.connect_port (handle, lv2::latency, &latency);

        // LV2 lets a descriptor leave activate and deactivate null.
        if (descriptor.activate != nullptr)
            descriptor.activate (handle);

        for (int start = 0; start < frames; start += blockSize)
        {
            const int n = std::min (blockSize, frames - start);

            for (int i = 0; i < n; ++i)
            {
                inL[(std::size_t) i] = testSignal (0, start + i);
                inR[(std::size_t) i] = testSignal (1, start + i);
            }

            descriptor.run (handle, (uint32_t) n);
            std::copy_n (outL.begin(), n, out.begin() + start);
            // Left fills the first half of out and right the second: with 300 frames, the second
            // block's right samples start at 300 + 256 = 556.
            std::copy_n (outR.begin(), n, out.begin() + frames + start);
        }

        if (descriptor.deactivate != nullptr)
            descriptor.deactivate (handle);

        return out;
    }

private:
    const LV2_Descriptor& descriptor;
    UridMap urids;
    LV2_Handle handle = nullptr;
    std::array<float, KestroParameters::parameterCount> controls {};
};

class Lv2Editor final : public Editor
{
public:
    Lv2Editor (const LV2UI_Descriptor& d, const std::string& bundle, XWindow parent) : descriptor (d)
    {
        // LV2_UI__parent carries the window id itself in the data pointer, not the address of a
        // variable holding it.
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        const LV2_Feature* features[] = { &parentFeature, &urids.feature, nullptr };
        LV2UI_Widget widget = nullptr;

        // The widget the UI returns is not used further, since the UI was given its parent window
        // through the feature.
        handle = descriptor.instantiate (&descriptor, lv2::pluginUri, bundle.c_str(), write, this, &widget, features);

        if (handle != nullptr && descriptor.extension_data != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor.extension_data (LV2_UI__idleInterface));
    }

    ~Lv2Editor() override
    {
        if (handle != nullptr)
            descriptor.cleanup (handle);
    }

    // An idle interface is required because idle() calls it unchecked and the UI gets no other
    // processing time from this host. A UI that lacks it is still cleaned up by the destructor.
    bool valid() const { return handle != nullptr && idleInterface != nullptr; }

    // LV2 has a UI return non-zero here once it has been closed, which would be unexpected while
    // the test holds it open.
    void idle() override { EXPECT_EQ (idleInterface->idle (handle), 0); }

private:
    // Port changes from the UI are dropped: the editor is not connected to any Lv2Instance.
    static void write (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

    const LV2UI_Descriptor& descriptor;
    UridMap urids;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};

class Lv2Library final : public Library
{
public:
    Lv2Library (void* h, const LV2_Descriptor& p, const LV2UI_Descriptor& u, std::string b)
        : handle (h), plugin (p), ui (u), bundle (std::move (b))
    {
    }

    // LV2 has no library-wide shutdown call in this interface, so closing the handle is enough.
    // Instances and editors must be gone first, as their cleanup functions live in the binary.
    ~Lv2Library() override { dlclose (handle); }

    std::unique_ptr<AudioInstance> instantiate() override
    {
        auto instance = std::make_unique<Lv2Instance> (plugin, bundle);

        if (! instance->valid())
        {
            ADD_FAILURE() << "the LV2 plug-in did not instantiate";
            return nullptr;
        }

        return instance;
    }

    std::unique_ptr<Editor> openEditor (XDisplay*, XWindow parent) override
    {
        auto editor = std::make_unique<Lv2Editor> (ui, bundle, parent);

        if (! editor->valid())
        {
            ADD_FAILURE() << "the LV2 UI did not open";
            return nullptr;
        }

        return editor;
    }

private:
    void* handle;
    // Both descriptors lie inside the loaded binary and are good only until dlclose.
    const LV2_Descriptor& plugin;
    const LV2UI_Descriptor& ui;
    std::string bundle;
};

// Walks the exported function's descriptors from index 0 until it returns null, LV2's end mark,
// and picks the one whose URI matches. It serves both descriptor types, as each has a URI field.
template <typename Descriptor>
const Descriptor* findDescriptor (void* handle, const char* function, const char* uri)
{
    using Get = const Descriptor* (*) (uint32_t);
    const auto get = reinterpret_cast<Get> (dlsym (handle, function));

    // If the symbol is missing, get is null, the loop does not start and the caller sees the same
    // nullptr as for an absent URI.
    for (uint32_t i = 0; get != nullptr; ++i)
    {
        const auto* descriptor = get (i);

        if (descriptor == nullptr)
            break;
        if (std::string (descriptor->URI) == uri)
            return descriptor;
    }

    return nullptr;
}
} // namespace

std::unique_ptr<Library> loadLv2 (const std::string& binaryPath)
{
    auto* handle = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        ADD_FAILURE() << "dlopen: " << dlerror();
        return nullptr;
    }

    const auto* plugin = findDescriptor<LV2_Descriptor> (handle, "lv2_descriptor", lv2::pluginUri);
    const auto* ui = findDescriptor<LV2UI_Descriptor> (handle, "lv2ui_descriptor", lv2::uiUri);

    // Both are required up front, even for a test that would use only one, so that a loaded
    // library can serve instantiate() and openEditor() alike.
    if (plugin == nullptr || ui == nullptr)
    {
        ADD_FAILURE() << "the LV2 binary lacks the plug-in's or the UI's descriptor";
        dlclose (handle);
        return nullptr;
    }

    return std::make_unique<Lv2Library> (handle, *plugin, *ui, folderOf (binaryPath));
}
} // namespace tarnix::guest
