#include "StateInterface.h"

#include "TarnixLv2Plugin.h"

namespace tarnix::lv2
{
namespace
{
// The processor's own state bytes as text, the same bytes the VST3 and CLAP save.
LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle storeHandle, uint32_t,
                       const LV2_Feature* const*)
{
    return TarnixLv2Plugin::from (handle)->save (store, storeHandle);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle retrieveHandle,
                          uint32_t, const LV2_Feature* const*)
{
    return TarnixLv2Plugin::from (handle)->restore (retrieve, retrieveHandle);
}

const LV2_State_Interface interface = { save, restore };
} // namespace

const LV2_State_Interface& stateInterface() noexcept { return interface; }
} // namespace tarnix::lv2
