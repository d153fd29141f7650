#pragma once

#include "Lv2Ports.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wcast-align"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The editor size's messages as a host's test sees them, written and read
// with the LV2 headers' own forge and object query, apart from the plug-in's
// code: a patch:Set of the editorSize property with an atom:Vector of two
// atom:Int, and a patch:Get.
namespace tarnix::test::lv2
{
using Atom = std::vector<std::uint8_t>; // one atom, header and body

class EditorSizeAtoms
{
public:
    explicit EditorSizeAtoms (LV2_URID_Map* m) : map (m)
    {
        lv2_atom_forge_init (&forge, map);
        editorSize = urid (tarnix::lv2::editorSizeUri);
    }

    LV2_URID urid (const char* uri) const { return map->map (map->handle, uri); }

    // An object of type otype, its property and value as given (0 or empty: left out).
    Atom object (LV2_URID otype, LV2_URID property, const Atom& value = {}) const
    {
        return write ([&] (LV2_Atom_Forge& f) {
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&f, &frame, 0, otype);
            if (property != 0)
            {
                lv2_atom_forge_key (&f, urid (LV2_PATCH__property));
                lv2_atom_forge_urid (&f, property);
            }
            if (! value.empty())
            {
                lv2_atom_forge_key (&f, urid (LV2_PATCH__value));
                lv2_atom_forge_write (&f, value.data(), (uint32_t) value.size());
            }
            lv2_atom_forge_pop (&f, &frame);
        });
    }

    template <typename Element>
    Atom vector (LV2_URID childType, std::vector<Element> elements) const
    {
        return write ([&] (LV2_Atom_Forge& f) {
            lv2_atom_forge_vector (&f, sizeof (Element), childType, (uint32_t) elements.size(), elements.data());
        });
    }

    Atom set (int32_t width, int32_t height) const { return object (urid (LV2_PATCH__Set), editorSize, vector (forge.Int, std::vector<int32_t> { width, height })); }
    Atom get() const { return object (urid (LV2_PATCH__Get), editorSize); }
    Atom getAll() const { return object (urid (LV2_PATCH__Get), 0); }

    // The size a patch:Set of the editor's size carries, or nothing when the
    // atom is no such message.
    std::optional<std::pair<int, int>> sizeIn (const void* bytes, size_t size) const
    {
        if (size < sizeof (LV2_Atom))
            return std::nullopt;
        const auto aligned = alignedCopy (bytes, size);
        const auto* atom = reinterpret_cast<const LV2_Atom*> (aligned.data());
        if (sizeof (LV2_Atom) + atom->size != size || atom->type != forge.Object)
            return std::nullopt;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
        if (object->body.otype != urid (LV2_PATCH__Set))
            return std::nullopt;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, urid (LV2_PATCH__property), &property, urid (LV2_PATCH__value), &value, 0);
        if (property == nullptr || property->type != forge.URID || reinterpret_cast<const LV2_Atom_URID*> (property)->body != editorSize)
            return std::nullopt;
        if (value == nullptr || value->type != forge.Vector)
            return std::nullopt;
        const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (value);
        if (vector->body.child_type != forge.Int || vector->body.child_size != sizeof (int32_t)
            || value->size != sizeof (LV2_Atom_Vector_Body) + 2 * sizeof (int32_t))
            return std::nullopt;
        const auto* sides = reinterpret_cast<const int32_t*> (vector + 1);
        return std::make_pair ((int) sides[0], (int) sides[1]);
    }

    std::optional<std::pair<int, int>> sizeIn (const Atom& atom) const { return sizeIn (atom.data(), atom.size()); }

    // Whether the atom is a patch:Get of the editor's size.
    bool isGet (const Atom& atom) const
    {
        if (atom.size() < sizeof (LV2_Atom_Object))
            return false;
        const auto aligned = alignedCopy (atom.data(), atom.size());
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (aligned.data());
        if (sizeof (LV2_Atom) + object->atom.size != atom.size() || object->atom.type != forge.Object || object->body.otype != urid (LV2_PATCH__Get))
            return false;
        const LV2_Atom* property = nullptr;
        lv2_atom_object_get (object, urid (LV2_PATCH__property), &property, 0);
        return property != nullptr && property->type == forge.URID && reinterpret_cast<const LV2_Atom_URID*> (property)->body == editorSize;
    }

    LV2_Atom_Forge forge;
    LV2_URID editorSize = 0;

    // The one atom `writing` forges.
    template <typename Writing>
    Atom write (Writing&& writing) const
    {
        std::vector<uint64_t> buffer (64);
        auto f = forge;
        lv2_atom_forge_set_buffer (&f, reinterpret_cast<uint8_t*> (buffer.data()), buffer.size() * 8);
        writing (f);
        const auto* bytes = reinterpret_cast<const uint8_t*> (buffer.data());
        const auto* atom = reinterpret_cast<const LV2_Atom*> (bytes);
        return Atom (bytes, bytes + sizeof (LV2_Atom) + atom->size);
    }

private:
    // The bytes where atoms may be read from: 64-bit aligned.
    static std::vector<uint64_t> alignedCopy (const void* bytes, size_t size)
    {
        std::vector<uint64_t> aligned (size / 8 + 1);
        const auto* from = static_cast<const uint8_t*> (bytes);
        std::copy (from, from + size, reinterpret_cast<uint8_t*> (aligned.data()));
        return aligned;
    }

    LV2_URID_Map* map;
};
} // namespace tarnix::test::lv2
