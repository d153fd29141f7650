#include "HostAccess.h"

namespace tarnix::clap
{
void HostAccess::lookUpExtensions() noexcept
{
    if (host.get_extension == nullptr)
        return;

    threadCheck = static_cast<const clap_host_thread_check_t*> (host.get_extension (&host, CLAP_EXT_THREAD_CHECK));
    params = static_cast<const clap_host_params_t*> (host.get_extension (&host, CLAP_EXT_PARAMS));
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
} // namespace tarnix::clap
