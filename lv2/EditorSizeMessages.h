#pragma once

// The forge brings in the atom utilities, whose macros and casts warn
// wherever the headers are not read as system ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wcast-align"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/urid/urid.h>

#include <cstdint>

// The editor's size as the plug-in and its UI exchange it through the atom
// ports: a patch:Set of the editorSize property (lv2/Lv2Ports.h) whose value is
// an atom:Vector of two atom:Int, width then height, and a patch:Get asking for
// it. The UI has no other way to the plug-in's saved state.
namespace tarnix::lv2
{
struct EditorSize
{
    std::int32_t width = 0, height = 0;

    // Either side past this is no window's, and 0 means no size at all.
    static constexpr std::int32_t largestSide = 1 << 16;

    bool isSet() const noexcept { return width > 0 && height > 0; }
    bool operator== (const EditorSize& other) const noexcept { return width == other.width && height == other.height; }
    bool operator!= (const EditorSize& other) const noexcept { return ! (*this == other); }

    // Both sides in one word, so that a reader on another thread never sees
    // the width of one size with the height of another.
    std::uint64_t packed() const noexcept { return (std::uint64_t) (std::uint32_t) width << 32 | (std::uint32_t) height; }
    static EditorSize unpacked (std::uint64_t word) noexcept { return { (std::int32_t) (word >> 32), (std::int32_t) (word & 0xffffffffu) }; }
};

class EditorSizeMessages
{
public:
    // Maps the URIs it needs: never on the audio thread.
    explicit EditorSizeMessages (const LV2_URID_Map& map);

    struct Message
    {
        enum Kind
        {
            none, // not one of ours, or malformed
            set,
            get
        };

        Kind kind = none;
        EditorSize size; // of a set
    };

    // What the atom at `atom` says, reading no byte past `available` (its
    // header included). Real-time safe.
    Message read (const LV2_Atom* atom, std::uint64_t available) const noexcept;

    // Writes the message as one atom into `buffer` (64-bit aligned); its whole
    // size, padding included, or 0 when it does not fit (then `buffer` holds
    // nothing usable). Real-time safe.
    std::uint32_t writeSet (void* buffer, std::uint32_t capacity, EditorSize size) noexcept;
    std::uint32_t writeGet (void* buffer, std::uint32_t capacity) noexcept;

    LV2_URID sequenceType() const noexcept { return forge.Sequence; }
    LV2_URID eventTransfer() const noexcept { return eventTransferUrid; }

private:
    LV2_Atom_Forge forge;
    LV2_URID eventTransferUrid, patchSet, patchGet, patchProperty, patchValue, editorSize;
};
} // namespace tarnix::lv2
