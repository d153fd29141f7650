#pragma once

#include <lv2/state/state.h>

namespace tarnix::lv2
{
// state:interface, forwarding to TarnixLv2Plugin.
const LV2_State_Interface& stateInterface() noexcept;
} // namespace tarnix::lv2
