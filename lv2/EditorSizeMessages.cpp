/*
 * Parses and builds the two patch messages as raw atoms. The constructor maps the URIDs first,
 * since reading compares against them and writing stamps them into the output. Reading walks the
 * object's properties by byte offset, notes the property and the value, and judges them only after
 * the walk, so their order does not matter. Both writers check the room, then point the one shared
 * forge at the caller's buffer, so two writes on the same object must not overlap.
 */
#include "EditorSizeMessages.h"

#include "Lv2Ports.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

namespace tarnix::lv2
{
namespace
{
bool isSide (std::int32_t side) noexcept { return side > 0 && side <= EditorSize::largestSide; }

// Atoms inside a body start on 8-byte boundaries: 12 bytes become (12 + 7) & ~7 = 16, while 16
// stays 16.
constexpr std::uint32_t padded (std::size_t size) noexcept { return (std::uint32_t) ((size + 7u) & ~(std::size_t) 7u); }

// The messages' whole sizes. The forge writes a vector's elements after its
// header without telling when they did not fit: the room is checked first.
constexpr std::uint32_t keyBytes = padded (2 * sizeof (std::uint32_t));
constexpr std::uint32_t getBytes = padded (sizeof (LV2_Atom_Object)) + keyBytes + padded (sizeof (LV2_Atom_URID));
// A get takes 16 + 8 + 16 = 40 bytes; a set adds a key of 8 and a vector of 16 + 8, which makes
// 72.
constexpr std::uint32_t setBytes = getBytes + keyBytes + padded (sizeof (LV2_Atom_Vector) + 2 * sizeof (std::int32_t));
} // namespace

EditorSizeMessages::EditorSizeMessages (const LV2_URID_Map& map)
{
    // The forge only calls the map; it keeps no pointer to it.
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));
    const auto mapped = [&map] (const char* uri) { return map.map (map.handle, uri); };
    eventTransferUrid = mapped (LV2_ATOM__eventTransfer);
    patchSet = mapped (LV2_PATCH__Set);
    patchGet = mapped (LV2_PATCH__Get);
    patchProperty = mapped (LV2_PATCH__property);
    patchValue = mapped (LV2_PATCH__value);
    editorSize = mapped (editorSizeUri);
}

EditorSizeMessages::Message EditorSizeMessages::read (const LV2_Atom* atom, std::uint64_t available) const noexcept
{
    // Every size is checked against the bytes there are before it is followed:
    // the atom comes from another program.
    if (atom == nullptr || available < sizeof (LV2_Atom) || atom->size > available - sizeof (LV2_Atom)
        || ! lv2_atom_forge_is_object_type (&forge, atom->type) || atom->size < sizeof (LV2_Atom_Object_Body))
        return {};

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
    const auto otype = object->body.otype;

    if (otype != patchSet && otype != patchGet)
        return {};

    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    const auto* body = reinterpret_cast<const std::uint8_t*> (&object->body);
    // The atom's size leaves out its own header, and body points just past that header, so offset
    // and end count from the same place.
    const std::uint64_t end = atom->size;

    for (std::uint64_t offset = sizeof (LV2_Atom_Object_Body); offset < end;)
    {
        if (end - offset < sizeof (LV2_Atom_Property_Body))
            return {};

        const auto* entry = reinterpret_cast<const LV2_Atom_Property_Body*> (body + offset);
        // Summed in 64 bits: a value size near the 32-bit limit would otherwise wrap to a small
        // number and pass the check below.
        const auto entrySize = (std::uint64_t) sizeof (LV2_Atom_Property_Body) + entry->value.size;

        if (entrySize > end - offset)
            return {};

        if (entry->key == patchProperty)
            property = &entry->value;
        else if (entry->key == patchValue)
            value = &entry->value;

        // A URID value of 4 bytes gives 16 + 4 = 20, stepped as 24. The last step may land past
        // end, which simply ends the loop.
        offset += (entrySize + 7u) & ~(std::uint64_t) 7u;
    }

    const auto isOurProperty = [this] (const LV2_Atom* p) {
        return p->type == forge.URID && p->size >= sizeof (LV2_URID) && reinterpret_cast<const LV2_Atom_URID*> (p)->body == editorSize;
    };

    // A get that names no property asks for them all, so it is answered too; one naming another
    // property is not.
    if (otype == patchGet)
        return property == nullptr || isOurProperty (property) ? Message { Message::get, {} } : Message {};

    if (property == nullptr || ! isOurProperty (property) || value == nullptr || value->type != forge.Vector
        || value->size != sizeof (LV2_Atom_Vector_Body) + 2 * sizeof (std::int32_t))
        return {};

    const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (value);

    // The size alone does not settle the type: two floats fill the same 8 bytes as two ints.
    if (vector->body.child_type != forge.Int || vector->body.child_size != sizeof (std::int32_t))
        return {};

    const auto* sides = reinterpret_cast<const std::int32_t*> (&vector->body + 1);
    const EditorSize size { sides[0], sides[1] };
    return isSide (size.width) && isSide (size.height) ? Message { Message::set, size } : Message {};
}

std::uint32_t EditorSizeMessages::writeSet (void* buffer, std::uint32_t capacity, EditorSize size) noexcept
{
    if (buffer == nullptr || capacity < setBytes)
        return 0;

    lv2_atom_forge_set_buffer (&forge, static_cast<std::uint8_t*> (buffer), capacity);
    LV2_Atom_Forge_Frame frame;
    const std::int32_t sides[] = { size.width, size.height };

    if (lv2_atom_forge_object (&forge, &frame, 0, patchSet) == 0)
        return 0;

    const auto complete = lv2_atom_forge_key (&forge, patchProperty) != 0 && lv2_atom_forge_urid (&forge, editorSize) != 0
                          && lv2_atom_forge_key (&forge, patchValue) != 0
                          && lv2_atom_forge_vector (&forge, sizeof (std::int32_t), forge.Int, 2, sides) != 0;
    // Closed even after a failed write, because the forge still points at the frame on this
    // function's stack.
    lv2_atom_forge_pop (&forge, &frame);
    return complete ? forge.offset : 0;
}

std::uint32_t EditorSizeMessages::writeGet (void* buffer, std::uint32_t capacity) noexcept
{
    if (buffer == nullptr || capacity < getBytes)
        return 0;

    lv2_atom_forge_set_buffer (&forge, static_cast<std::uint8_t*> (buffer), capacity);
    LV2_Atom_Forge_Frame frame;

    if (lv2_atom_forge_object (&forge, &frame, 0, patchGet) == 0)
        return 0;

    const auto complete = lv2_atom_forge_key (&forge, patchProperty) != 0 && lv2_atom_forge_urid (&forge, editorSize) != 0;
    lv2_atom_forge_pop (&forge, &frame);
    return complete ? forge.offset : 0;
}
} // namespace tarnix::lv2
