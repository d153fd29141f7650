#pragma once

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

// The extensions' tables of functions, each forwarding to TarnixClapPlugin.
namespace tarnix::clap
{
const clap_plugin_params_t& paramsExtension() noexcept;
const clap_plugin_state_t& stateExtension() noexcept;
const clap_plugin_audio_ports_t& audioPortsExtension() noexcept;
const clap_plugin_latency_t& latencyExtension() noexcept;
const clap_plugin_gui_t& guiExtension() noexcept;
#ifndef _WIN32
// JUCE's messages on Linux run from the host's timer; on Windows the host's
// message loop delivers them.
const clap_plugin_timer_support_t& timerSupportExtension() noexcept;
#endif
} // namespace tarnix::clap
