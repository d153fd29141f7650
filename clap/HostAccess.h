#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

namespace tarnix::clap
{
// What the plug-in asks of its host, each call checked for a host that left a
// function out. Extensions are looked up in init (the host may not be called
// while the plug-in is created).
class HostAccess
{
public:
    explicit HostAccess (const clap_host_t& hostToUse) : host (hostToUse) {}

    void lookUpExtensions() noexcept;

    // True where the host offers no thread-check: then every call is trusted.
    bool onMainThread() const noexcept;
    bool onAudioThread() const noexcept;

    void requestCallback() const noexcept;
    void requestRestart() const noexcept;

    // After a state load: the host reads every value again.
    void rescanParameterValues() const noexcept;

    // Asks for a flush (or a process call) to send the editor's changes.
    void requestFlush() const noexcept;

    // The host's periodic timer on its main thread, or false where it has none.
    bool registerTimer (uint32_t periodMs, clap_id& id) const noexcept;
    void unregisterTimer (clap_id id) const noexcept;

    bool requestResize (uint32_t width, uint32_t height) const noexcept;

private:
    const clap_host_t& host;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_params_t* params = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_gui_t* gui = nullptr;
};
} // namespace tarnix::clap
