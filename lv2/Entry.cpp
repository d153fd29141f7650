#include "Lv2Ports.h"
#include "StateInterface.h"
#include "TarnixLv2Plugin.h"

#include <cstring>

// The plug-in's exported descriptor. Nothing here touches JUCE until the host
// instantiates: a host listing plug-ins reads the bundle's TTL, loads no GUI
// and starts no thread.
namespace
{
using tarnix::lv2::TarnixLv2Plugin;

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    return TarnixLv2Plugin::create (sampleRate, features);
}

void connectPort (LV2_Handle handle, uint32_t port, void* data) { TarnixLv2Plugin::from (handle)->connectPort (port, data); }
void activate (LV2_Handle handle) { TarnixLv2Plugin::from (handle)->activate(); }
void run (LV2_Handle handle, uint32_t frames) { TarnixLv2Plugin::from (handle)->run (frames); }
void deactivate (LV2_Handle handle) { TarnixLv2Plugin::from (handle)->deactivate(); }
void cleanup (LV2_Handle handle) { delete TarnixLv2Plugin::from (handle); }

const void* extensionData (const char* uri)
{
    return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &tarnix::lv2::stateInterface() : nullptr;
}

const LV2_Descriptor descriptor = { tarnix::lv2::pluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData };
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
