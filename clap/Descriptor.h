#pragma once

#include <clap/plugin.h>

namespace tarnix::clap
{
// The one plug-in this module offers. Its id is stored in hosts' projects.
const clap_plugin_descriptor_t& descriptor() noexcept;
} // namespace tarnix::clap
