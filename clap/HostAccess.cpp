/*
 * Makes the plug-in's calls to its host. lookUpExtensions stores the host's extension tables, and
 * the other methods test table and function pointer before each call, so a missing one ends in a
 * no-op, false or a fallback. Until the lookup has run, the tables are null: timers and resizing
 * are refused, and both thread checks answer true.
 */
#include "HostAccess.h"

namespace tarnix::clap
{
void HostAccess::lookUpExtensions() noexcept
{
    if (host.get_extension == nullptr)
        return;

    // A host returns nullptr for an extension it lacks; that is stored as it is and tested at each
    // use.
    threadCheck = static_cast<const clap_host_thread_check_t*> (host.get_extension (&host, CLAP_EXT_THREAD_CHECK));
    params = static_cast<const clap_host_params_t*> (host.get_extension (&host, CLAP_EXT_PARAMS));
    timers = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
    gui = static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI));
}

bool HostAccess::onMainThread() const noexcept
{
    return threadCheck == nullptr || threadCheck->is_main_thread == nullptr || threadCheck->is_main_thread (&host);
}

bool HostAccess::onAudioThread() const noexcept
{
    return threadCheck == nullptr || threadCheck->is_audio_thread == nullptr || threadCheck->is_audio_thread (&host);
}

void HostAccess::requestCallback() const noexcept
{
    if (host.request_callback != nullptr)
        host.request_callback (&host);
}

void HostAccess::requestRestart() const noexcept
{
    if (host.request_restart != nullptr)
        host.request_restart (&host);
}

void HostAccess::rescanParameterValues() const noexcept
{
    if (params != nullptr && params->rescan != nullptr)
        params->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
}

void HostAccess::requestFlush() const noexcept
{
    // A params table without request_flush also takes the fallback, since a process call can carry
    // the queued events out too.
    if (params != nullptr && params->request_flush != nullptr)
        params->request_flush (&host);
    else if (host.request_process != nullptr)
        host.request_process (&host);
}

bool HostAccess::registerTimer (uint32_t periodMs, clap_id& id) const noexcept
{
    // unregister_timer is required as well, so no timer is started that could not be stopped
    // later.
    return timers != nullptr && timers->register_timer != nullptr && timers->unregister_timer != nullptr
           && timers->register_timer (&host, periodMs, &id);
}

void HostAccess::unregisterTimer (clap_id id) const noexcept
{
    if (timers != nullptr && timers->unregister_timer != nullptr)
        timers->unregister_timer (&host, id);
}

bool HostAccess::requestResize (uint32_t width, uint32_t height) const noexcept
{
    return gui != nullptr && gui->request_resize != nullptr && gui->request_resize (&host, width, height);
}
} // namespace tarnix::clap
