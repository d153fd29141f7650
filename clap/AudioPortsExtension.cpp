#include "Extensions.h"
#include "TarnixClapPlugin.h"

#include <cstdio>

namespace tarnix::clap
{
namespace
{
// One stereo main input and output, processed in place. CLAP 1.1.1 gives a
// host no way to pick another layout; a host that sends one channel anyway
// gets mono (see TarnixClapPlugin::process).
uint32_t count (const clap_plugin_t* p, bool)
{
    return TarnixClapPlugin::from (p)->onMainThread() ? 1 : 0;
}

bool get (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (index != 0 || info == nullptr || ! TarnixClapPlugin::from (p)->onMainThread())
        return false;

    *info = {};
    info->id = 0;
    std::snprintf (info->name, sizeof (info->name), "%s", isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = 0; // the port of the same id on the other side
    return true;
}

const clap_plugin_audio_ports_t audioPorts = { count, get };

// Nothing looks ahead.
uint32_t latency (const clap_plugin_t*) { return 0; }

const clap_plugin_latency_t latencyTable = { latency };
} // namespace

const clap_plugin_audio_ports_t& audioPortsExtension() noexcept { return audioPorts; }
const clap_plugin_latency_t& latencyExtension() noexcept { return latencyTable; }
} // namespace tarnix::clap
