#include "Vst3PresetFile.h"

#include <cstring>

namespace tarnix::presets
{
namespace
{
// The file: "VST3", a version, the class ID as text, the chunk list's
// offset; the chunks' data; the list: "List", a count, and per chunk an ID,
// offset and size. Numbers are little-endian, as the SDK writes them on
// every platform it runs on.
constexpr char fileId[] = { 'V', 'S', 'T', '3' };
constexpr char listId[] = { 'L', 'i', 's', 't' };
constexpr char componentChunkId[] = { 'C', 'o', 'm', 'p' };
constexpr juce::int32 formatVersion = 1;
constexpr size_t classIdSize = 32;
constexpr size_t headerSize = sizeof (fileId) + sizeof (juce::int32) + classIdSize + sizeof (juce::int64);
constexpr size_t listHeaderSize = sizeof (listId) + sizeof (juce::int32);
constexpr size_t entrySize = 4 + 2 * sizeof (juce::int64);

// Reads inside [data, data + size) only.
class Reader
{
public:
    Reader (const void* d, size_t s) : data (static_cast<const char*> (d)), size (s) {}

    bool has (size_t offset, size_t length) const noexcept { return offset <= size && length <= size - offset; }
    bool matches (size_t offset, const char* bytes, size_t length) const noexcept
    {
        return has (offset, length) && std::memcmp (data + offset, bytes, length) == 0;
    }
    juce::int32 int32At (size_t offset) const noexcept { return (juce::int32) juce::ByteOrder::littleEndianInt (data + offset); }
    juce::int64 int64At (size_t offset) const noexcept { return (juce::int64) juce::ByteOrder::littleEndianInt64 (data + offset); }
    const char* at (size_t offset) const noexcept { return data + offset; }

private:
    const char* data;
    size_t size;
};
} // namespace

juce::String componentClassIdText()
{
    // JUCE's two fixed words, then the manufacturer and plug-in codes ("Kstr",
    // "Trnx") as the project declares them; the tests hold it to the factory
    // presets the VST3 SDK's own writer makes.
    return "ABCDEF01"
           "9182FAEB"
           "4B737472"
           "54726E78";
}

juce::MemoryBlock encodeVst3Preset (const juce::MemoryBlock& componentState)
{
    juce::MemoryOutputStream out;
    const auto classId = componentClassIdText();

    out.write (fileId, sizeof (fileId));
    out.writeInt (formatVersion);
    out.write (classId.toRawUTF8(), classIdSize);
    out.writeInt64 ((juce::int64) (headerSize + componentState.getSize()));
    out.write (componentState.getData(), componentState.getSize());
    out.write (listId, sizeof (listId));
    out.writeInt (1);
    out.write (componentChunkId, sizeof (componentChunkId));
    out.writeInt64 ((juce::int64) headerSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

std::optional<juce::MemoryBlock> decodeVst3Preset (const void* data, size_t size)
{
    const Reader file (data, size);
    const auto classId = componentClassIdText();

    if (! file.has (0, headerSize) || ! file.matches (0, fileId, sizeof (fileId)))
        return std::nullopt;

    // Hosts write the digits in either case.
    if (juce::String (file.at (8), classIdSize).compareIgnoreCase (classId) != 0)
        return std::nullopt;

    const auto listOffset = file.int64At (40);

    if (listOffset < (juce::int64) headerSize || ! file.has ((size_t) listOffset, listHeaderSize)
        || ! file.matches ((size_t) listOffset, listId, sizeof (listId)))
        return std::nullopt;

    const auto count = file.int32At ((size_t) listOffset + 4);
    const auto firstEntry = (size_t) listOffset + listHeaderSize;

    if (count < 0 || ! file.has (firstEntry, (size_t) count * entrySize))
        return std::nullopt;

    for (size_t i = 0; i < (size_t) count; ++i)
    {
        const auto entry = firstEntry + i * entrySize;

        if (! file.matches (entry, componentChunkId, sizeof (componentChunkId)))
            continue;

        const auto offset = file.int64At (entry + 4);
        const auto length = file.int64At (entry + 12);

        if (offset < 0 || length < 0 || ! file.has ((size_t) offset, (size_t) length))
            return std::nullopt;

        return juce::MemoryBlock (file.at ((size_t) offset), (size_t) length);
    }

    return std::nullopt;
}
} // namespace tarnix::presets
