#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

namespace tarnix::lv2
{
// The URIs the plug-in compares against, mapped once when it is created.
struct Urids
{
    LV2_URID atomString = 0, atomChunk = 0, atomInt = 0, atomLong = 0;
    LV2_URID stateKey = 0, programKey = 0;
    LV2_URID maxBlockLength = 0, nominalBlockLength = 0;
};

// The longest block the engine prepares for when the host names none, and for
// any host that names more: the chain splits longer blocks into pieces.
inline constexpr int largestPreparedBlock = 8192;

struct HostFeatures
{
    Urids urids;                         // all 0 without urid:map
    const LV2_URID_Map* map = nullptr;   // the host's, for the editor size's messages
    int maxBlock = largestPreparedBlock; // what the engine prepares for

    // A state is stored under a mapped key: no map, no state.
    bool canStoreState() const noexcept { return urids.stateKey != 0 && urids.atomString != 0; }
};

// What the plug-in takes from the host: urid:map, which the bundle names as
// required because nothing is saved without it, and, where the host offers
// options, its block length. A host that gives neither (lilv's lv2apply gives
// no features at all) still gets sound: the state interface then refuses.
HostFeatures readHostFeatures (const LV2_Feature* const* features);
} // namespace tarnix::lv2
