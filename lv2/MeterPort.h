#pragma once

// The meter port's range, shared by the plug-in that writes it and the bundle's
// description: the linear output peak, up to a little past the editor meter's
// +3 dB end (an unclipped output can go far higher; the port stops there).
namespace tarnix::lv2
{
inline constexpr float meterPortMaximum = 1.5f;
} // namespace tarnix::lv2
