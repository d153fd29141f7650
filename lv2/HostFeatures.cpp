/*
 * Picks the URID map and the block length out of the host's feature list. The map comes first:
 * without one the defaults are returned and the options stay unread, since their keys and types
 * are URIDs that could not be recognised. With one, the URIs are mapped and the options then
 * searched for a block length.
 */
#include "HostFeatures.h"

#include "Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarnix::lv2
{
namespace
{
// The first feature with this URI wins. A null result means either that the list lacks it or that
// it carries no data.
const void* featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

// An option's value as a block length, or 0 when it is none (another type, a
// value out of range).
std::int64_t blockLength (const LV2_Options_Option& option, const Urids& urids) noexcept
{
    if (option.value == nullptr)
        return 0;

    std::int64_t length = 0;

    // Type and size must both match before the value is read, so a mislabelled option is not read
    // past its end.
    if (option.type == urids.atomInt && option.size == sizeof (std::int32_t))
        length = *static_cast<const std::int32_t*> (option.value);
    else if (option.type == urids.atomLong && option.size == sizeof (std::int64_t))
        length = *static_cast<const std::int64_t*> (option.value);

    return std::max<std::int64_t> (length, 0);
}

int maxBlockFrom (const LV2_Options_Option* options, const Urids& urids) noexcept
{
    std::int64_t maxLength = 0, nominalLength = 0;

    for (auto* option = options; option != nullptr && option->key != 0; ++option)
    {
        // Options may also describe a port or another subject; those say nothing about this
        // instance.
        if (option->context != LV2_OPTIONS_INSTANCE)
            continue;

        if (option->key == urids.maxBlockLength)
            maxLength = blockLength (*option, urids);
        else if (option->key == urids.nominalBlockLength)
            nominalLength = blockLength (*option, urids);
    }

    const auto length = maxLength > 0 ? maxLength : nominalLength;
    // Limited while still 64 bits wide, so a huge length cannot be cut to a wrong int. A maximum
    // of 16384 gives 8192; no maximum and a nominal 512 give 512.
    return length > 0 ? (int) std::min<std::int64_t> (length, largestPreparedBlock) : largestPreparedBlock;
}
} // namespace

HostFeatures readHostFeatures (const LV2_Feature* const* features)
{
    HostFeatures host;
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));

    if (map == nullptr || map->map == nullptr)
        return host;

    host.map = map;
    const auto mapped = [map] (const char* uri) { return map->map (map->handle, uri); };
    auto& urids = host.urids;
    urids.atomString = mapped (LV2_ATOM__String);
    urids.atomChunk = mapped (LV2_ATOM__Chunk);
    urids.atomInt = mapped (LV2_ATOM__Int);
    urids.atomLong = mapped (LV2_ATOM__Long);
    urids.stateKey = mapped (stateKeyUri);
    // The key of the program presets the JUCE-built 1.0.0 listed.
    urids.programKey = mapped ((std::string (pluginUri) + ":Program").c_str());
    urids.maxBlockLength = mapped (LV2_BUF_SIZE__maxBlockLength);
    urids.nominalBlockLength = mapped (LV2_BUF_SIZE__nominalBlockLength);

    host.maxBlock = maxBlockFrom (static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options)), urids);
    return host;
}
} // namespace tarnix::lv2
