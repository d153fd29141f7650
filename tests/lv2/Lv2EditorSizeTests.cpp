#include "Lv2TestHost.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarnix::test;
using namespace tarnix::test::lv2;

// The editor's size reaches the plug-in only as patch messages on its atom
// ports, and is saved with the state as the VST3's editor stores it.
namespace
{
using Size = std::pair<int, int>;

// The processor's state with its editor last laid out at this size.
juce::MemoryBlock stateWithSize (int width, int height)
{
    auto processor = makeProcessor (2);
    processor->storeWindowSize (width, height);
    return save (*processor);
}

void runOnce (Lv2Plugin& p)
{
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    p.run (block);
}

// The sizes told on the notify port at the last run (nothing for an event
// that is no size).
std::vector<std::optional<Size>> sizesNotified (Lv2Plugin& p)
{
    std::vector<std::optional<Size>> sizes;
    for (const auto& event : p.notified())
        sizes.push_back (sizeAtoms().sizeIn (event));
    return sizes;
}

using Told = std::vector<std::optional<Size>>;
} // namespace

// The UI's sizes are the plug-in's to save: the last one before a save is in
// the state, the same bytes as a processor whose editor took that size, and
// none is echoed back.
TEST (Lv2EditorSize, TheUisSizeIsSavedWithTheState)
{
    const auto& atoms = sizeAtoms();
    Lv2Plugin p;
    p.activate();
    runOnce (p);
    const auto withoutSize = p.saveState();
    EXPECT_EQ (withoutSize, save (*makeProcessor (2)));

    p.send (atoms.set (1200, 800));
    runOnce (p);
    EXPECT_TRUE (p.notified().empty());
    EXPECT_EQ (p.saveState(), stateWithSize (1200, 800));

    p.send (atoms.set (1000, 667));
    p.send (atoms.set (1350, 900));
    runOnce (p);
    EXPECT_TRUE (p.notified().empty());
    EXPECT_EQ (p.saveState(), stateWithSize (1350, 900));
}

// A restored state's size is told to the UI once, unasked, at the next run:
// through a session a host saved, and through a state of the processor's.
TEST (Lv2EditorSize, ARestoredSizeIsToldOnce)
{
    Lv2Plugin first;
    first.activate();
    first.send (sizeAtoms().set (1500, 1000));
    runOnce (first);
    const auto session = first.snapshot();
    ASSERT_NE (session, nullptr);

    Lv2Plugin second;
    second.restore (session.get());
    second.activate();
    runOnce (second);
    EXPECT_EQ (sizesNotified (second), (Told { Size { 1500, 1000 } }));
    runOnce (second);
    EXPECT_TRUE (second.notified().empty());
    EXPECT_EQ (second.saveState(), first.saveState());

    // Restored between runs of an active instance, as when a host loads a preset.
    ASSERT_EQ (second.restoreState (stateWithSize (1050, 700)), LV2_STATE_SUCCESS);
    runOnce (second);
    EXPECT_EQ (sizesNotified (second), (Told { Size { 1050, 700 } }));
    EXPECT_EQ (second.saveState(), stateWithSize (1050, 700));

    // A state without a size has nothing to tell, and saves without one.
    const auto withoutSize = save (*makeProcessor (2));
    ASSERT_EQ (second.restoreState (withoutSize), LV2_STATE_SUCCESS);
    runOnce (second);
    EXPECT_TRUE (second.notified().empty());
    EXPECT_EQ (second.saveState(), withoutSize);
}

// A patch:Get of the size, or of every property, is answered on the notify
// port with the size the plug-in has, within the room the host offers.
TEST (Lv2EditorSize, AGetIsAnswered)
{
    const auto& atoms = sizeAtoms();
    Lv2Plugin p;
    p.activate();

    // Before any size there is nothing to tell.
    p.send (atoms.get());
    runOnce (p);
    EXPECT_TRUE (p.notified().empty());

    p.send (atoms.set (1100, 733));
    runOnce (p);
    for (const auto& ask : { atoms.get(), atoms.getAll() })
    {
        p.send (ask);
        runOnce (p);
        EXPECT_EQ (sizesNotified (p), (Told { Size { 1100, 733 } }));
    }

    // Another property is not the plug-in's to answer.
    p.send (atoms.object (atoms.urid (LV2_PATCH__Get), atoms.urid ("urn:example:another-property")));
    runOnce (p);
    EXPECT_TRUE (p.notified().empty());

    // A size and a question in one run: the answer is the new size.
    p.send (atoms.set (900, 600));
    p.send (atoms.get());
    runOnce (p);
    EXPECT_EQ (sizesNotified (p), (Told { Size { 900, 600 } }));

    // The offered room counts from the start of the buffer: one byte short of
    // the answer, the sequence stays empty and nothing is written past it.
    const auto answerBytes = (uint32_t) (sizeof (LV2_Atom_Sequence) + sizeof (LV2_Atom_Event::time) + atoms.set (900, 600).size());
    for (const auto room : { answerBytes - 1, answerBytes })
    {
        SCOPED_TRACE (room);
        auto* bytes = reinterpret_cast<uint8_t*> (&p.notifySequence());
        std::fill (bytes, bytes + Lv2Plugin::atomBufferSize, (uint8_t) 0xa5);
        p.notifyRoom = room;
        p.send (atoms.get());
        runOnce (p);
        EXPECT_EQ (p.notified().size(), room == answerBytes ? 1u : 0u);
        EXPECT_TRUE (std::all_of (bytes + room, bytes + Lv2Plugin::atomBufferSize, [] (uint8_t b) { return b == 0xa5; }));
    }
}

// Messages that are not a usable size, the control port holding no
// sequence, and the atom ports left unconnected change nothing and tell
// nothing; a restored size waits for a notify port to tell it through.
TEST (Lv2EditorSize, MalformedMessagesAndMissingPortsChangeNothing)
{
    const auto& atoms = sizeAtoms();
    const auto set = atoms.urid (LV2_PATCH__Set);
    const auto sides = [&] (std::vector<int32_t> values) { return atoms.vector (atoms.forge.Int, std::move (values)); };
    const auto good = sides ({ 1200, 800 });
    auto cutShort = atoms.set (1200, 800);
    reinterpret_cast<LV2_Atom*> (cutShort.data())->size -= 8; // the vector runs past its object

    const std::pair<const char*, Atom> malformed[] = {
        { "another property", atoms.object (set, atoms.urid ("urn:example:another-property"), good) },
        { "no property", atoms.object (set, 0, good) },
        { "no value", atoms.object (set, atoms.editorSize) },
        { "three sides", atoms.object (set, atoms.editorSize, sides ({ 1200, 800, 3 })) },
        { "one side", atoms.object (set, atoms.editorSize, sides ({ 1200 })) },
        { "floats", atoms.object (set, atoms.editorSize, atoms.vector (atoms.forge.Float, std::vector<float> { 1200.0f, 800.0f })) },
        { "an int", atoms.object (set, atoms.editorSize, atoms.write ([] (LV2_Atom_Forge& f) { lv2_atom_forge_int (&f, 1200); })) },
        { "no width", atoms.set (0, 800) },
        { "a negative height", atoms.set (1200, -800) },
        { "too large", atoms.set (1 << 20, 800) },
        { "a patch:Put", atoms.object (atoms.urid (LV2_PATCH__Put), atoms.editorSize, good) },
        { "no object", atoms.write ([] (LV2_Atom_Forge& f) { lv2_atom_forge_int (&f, 1200); }) },
        { "cut short", cutShort },
    };

    Lv2Plugin p;
    p.activate();
    p.send (atoms.set (1100, 733));
    runOnce (p);
    const auto before = p.saveState();

    for (const auto& [name, message] : malformed)
    {
        SCOPED_TRACE (name);
        p.send (message);
        runOnce (p);
        EXPECT_TRUE (p.notified().empty());
        EXPECT_EQ (p.saveState(), before);
    }

    // An event whose size runs past the sequence's end, and a control port
    // holding something other than a sequence.
    for (const auto breakSequence : { +[] (LV2_Atom_Sequence& s) { lv2_atom_sequence_begin (&s.body)->body.size += 4096; },
                                      +[] (LV2_Atom_Sequence& s) { s.atom.type = sizeAtoms().forge.Chunk; } })
    {
        p.send (atoms.set (1200, 800));
        breakSequence (p.controlSequence());
        runOnce (p);
        EXPECT_TRUE (p.notified().empty());
        EXPECT_EQ (p.saveState(), before);
    }

    // Unconnected atom ports: nothing read or written, a restored size kept
    // for the first run that can tell it.
    p.connectAtomPorts (false);
    ASSERT_EQ (p.restoreState (stateWithSize (1050, 700)), LV2_STATE_SUCCESS);
    runOnce (p);
    runOnce (p);
    p.connectAtomPorts (true);
    runOnce (p);
    EXPECT_EQ (sizesNotified (p), (Told { Size { 1050, 700 } }));

    // Without urid:map there are no messages at all: the notify port is left as offered.
    Lv2Plugin unmapped (44100.0, 512, false);
    unmapped.activate();
    unmapped.send (atoms.set (1200, 800));
    unmapped.send (atoms.get());
    runOnce (unmapped);
    EXPECT_EQ (unmapped.notifySequence().atom.type, atoms.forge.Chunk);
    EXPECT_EQ (unmapped.notifySequence().atom.size, unmapped.notifyRoom);
}
