#pragma once

#include "ControlPorts.h"
#include "EditorSizeMessages.h"
#include "HostFeatures.h"
#include "PluginInstance.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <array>
#include <atomic>
#include <optional>

namespace tarnix::lv2
{
// One Tarnix instance as an LV2 host sees it: ports in, the core's changes
// and audio out. The core owns the processor (parameters, state bytes, the
// engine); this class translates port values into timed changes and the
// state interface into the core's state bytes. The editor's size, which the
// UI can only reach through ports, comes and goes as patch messages on the
// two atom ports and is saved with the state.
//
// Threads, as LV2 names them: instantiation (create, activate, deactivate,
// destroy, restore) is the core's main thread; run and connectPort are the
// audio thread; save may run beside run and only takes the core's main-thread
// side of its handoffs.
class TarnixLv2Plugin
{
public:
    // The new instance, or nullptr (a rate outside 8 kHz to 768 kHz).
    static TarnixLv2Plugin* create (double sampleRate, const LV2_Feature* const* features);
    static TarnixLv2Plugin* from (LV2_Handle handle) noexcept { return static_cast<TarnixLv2Plugin*> (handle); }

    void connectPort (std::uint32_t port, void* data) noexcept;
    void activate();
    void run (std::uint32_t frames) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    core::PluginInstance& core() noexcept { return instance; }

private:
    TarnixLv2Plugin (double sampleRate, const HostFeatures& host);

    // Fills the outputs from the inputs; false when the host left a
    // channel's output unconnected (then nothing is processed).
    bool bindAudio (std::uint32_t frames) noexcept;

    // Takes the UI's messages on the control port and answers on the notify port.
    void exchangeMessages() noexcept;
    // The notify port as an empty sequence; false when it is unconnected or too small.
    bool startNotifySequence() noexcept;
    bool notifySize (EditorSize size) noexcept;

    const double sampleRate;
    const HostFeatures host;
    core::PluginInstance instance;
    ControlPorts controls;

    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
    float* meterPort = nullptr;
    float* latencyPort = nullptr;

    std::optional<EditorSizeMessages> messages; // none without urid:map
    const LV2_Atom_Sequence* controlPort = nullptr;
    LV2_Atom_Sequence* notifyPort = nullptr;
    std::uint32_t notifyCapacity = 0; // what the host gave the notify port at this run, header included

    // The UI's last size (written by run, read by save), the size the last
    // save or restore left in the processor's state, and whether the next
    // run is to tell the UI a restored size.
    std::atomic<std::uint64_t> editorSize { 0 };
    std::uint64_t sizeInState = 0;
    std::atomic<bool> sendRestoredSize { false };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
} // namespace tarnix::lv2
