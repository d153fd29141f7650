#pragma once

#include "ParameterTable.h"

#include <cstdint>

// The LV2 plug-in's ports, by index: hosts store port values by symbol, the
// plug-in and its UI talk through indices, so both come from here.
namespace tarnix::lv2
{
inline constexpr const char* pluginUri = "https://kestro.audio/plugins/tarnix";
// The same UI URI the first, JUCE-built LV2 had.
inline constexpr const char* uiUri = "https://kestro.audio/plugins/tarnix:UI";
// The key the saved state is stored under, as the JUCE-built 1.0.0 stored it:
// JUCE's base64 text of the processor's state bytes, an atom:String.
inline constexpr const char* stateKeyUri = "https://kestro.audio/plugins/tarnix:StateString";
// The patch property the plug-in and its UI exchange the editor's size under.
inline constexpr const char* editorSizeUri = "https://kestro.audio/plugins/tarnix#editorSize";

enum Port : std::uint32_t
{
    inputLeft = 0,
    inputRight = 1,
    outputLeft = 2,
    outputRight = 3,
    firstParameter = 4,                                                        // then the nine parameters in table order
    meter = firstParameter + (std::uint32_t) KestroParameters::parameterCount, // 13: output peak, linear
    latency,                                                                   // 14: always 0
    atomControl,                                                               // 15: patch messages from the UI
    atomNotify,                                                                // 16: patch messages to the UI
    numPorts
};

constexpr std::uint32_t parameterPort (std::size_t row) noexcept { return firstParameter + (std::uint32_t) row; }
constexpr bool isParameterPort (std::uint32_t port) noexcept { return port >= firstParameter && port < meter; }
constexpr std::size_t rowOfPort (std::uint32_t port) noexcept { return port - firstParameter; }
} // namespace tarnix::lv2
