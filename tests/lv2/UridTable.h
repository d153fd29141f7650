#pragma once

#include <lv2/urid/urid.h>

#include <mutex>
#include <string>
#include <vector>

namespace tarnix::test::lv2
{
// The URID map and unmap a test host hands its plug-in and UI: URID n is the
// n-th URI asked for.
struct UridTable
{
    std::mutex lock;
    std::vector<std::string> uris; // URID n is uris[n - 1]
    LV2_URID_Map map { this, mapUri };
    LV2_URID_Unmap unmap { this, unmapUrid };

    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& table = *static_cast<UridTable*> (handle);
        const std::lock_guard<std::mutex> guard (table.lock);
        for (size_t i = 0; i < table.uris.size(); ++i)
            if (table.uris[i] == uri)
                return (LV2_URID) (i + 1);
        table.uris.emplace_back (uri);
        return (LV2_URID) table.uris.size();
    }

    static const char* unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& table = *static_cast<UridTable*> (handle);
        const std::lock_guard<std::mutex> guard (table.lock);
        return urid >= 1 && urid <= table.uris.size() ? table.uris[urid - 1].c_str() : nullptr;
    }
};
} // namespace tarnix::test::lv2
