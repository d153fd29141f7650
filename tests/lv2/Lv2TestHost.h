#pragma once

#include "EditorSizeAtoms.h"
#include "Lv2Ports.h"
#include "Settings.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// A minimal LV2 host on lilv: a world that holds the built bundle and nothing
// else, and instances that the tests drive the way a DAW does (control ports
// read at every run, state through lilv or the plug-in's state interface).
namespace tarnix::test::lv2
{
using namespace tarnix::lv2;

// URIDs for the whole test program: the world's states and every instance
// must agree on them.
LV2_URID_Map* uridMap();
LV2_URID_Unmap* uridUnmap();
LV2_URID urid (const char* uri);

struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
Node uriNode (const char* uri);

struct StateDeleter
{
    void operator() (LilvState* state) const { lilv_state_free (state); }
};
using State = std::unique_ptr<LilvState, StateDeleter>;

// The world, loaded once from the bundle this build made.
struct Lv2World
{
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;

    static Lv2World& get();

    // The port's index, by symbol; numPorts when there is none.
    uint32_t portIndex (const char* symbol) const;
};

juce::File bundleFolder();

// The editor size's messages with the test program's URIDs.
const EditorSizeAtoms& sizeAtoms();

// One instance and its port buffers. Control inputs start at the defaults the
// bundle declares, as hosts set them; the atom ports hold a sequence each.
class Lv2Plugin
{
public:
    // withFeatures false: no features at all, as lv2apply instantiates.
    explicit Lv2Plugin (double sampleRate = 44100.0, uint32_t maxBlockLength = 512, bool withFeatures = true);
    ~Lv2Plugin();

    LilvInstance* instance = nullptr;
    std::array<float, numPorts> ports {}; // control ports by index; the audio ones unused

    float& control (KestroParameters::Param param) { return ports[parameterPort ((std::size_t) param)]; }
    void setControls (const tarnix::Settings& settings);
    tarnix::Settings controls() const;

    void activate();
    void deactivate();

    // Runs the stereo buffer through, separate input and output buffers unless inPlace.
    void run (juce::AudioBuffer<float>& buffer, bool inPlace = false);

    // The atom ports, as a host drives them around each run: messages queued
    // into the control sequence for the next run, the notify port offered as
    // a chunk of its buffer's room, and the control sequence emptied after.
    static constexpr uint32_t atomBufferSize = 1024;
    uint32_t notifyRoom = atomBufferSize - (uint32_t) sizeof (LV2_Atom); // offered before each run
    void send (const Atom& message);
    void offerNotifyRoom();
    void clearControl();
    void connectAtomPorts (bool connected); // connected to nullptr when not
    LV2_Atom_Sequence& controlSequence() { return *reinterpret_cast<LV2_Atom_Sequence*> (controlBuffer.data()); }
    LV2_Atom_Sequence& notifySequence() { return *reinterpret_cast<LV2_Atom_Sequence*> (notifyBuffer.data()); }
    // The events the plug-in wrote to the notify port at the last run; a
    // failure when it wrote no sequence there.
    std::vector<Atom> notified();

    // Through the plug-in's state interface: the processor's bytes under the
    // StateString key (empty when the plug-in stored none), and back.
    juce::MemoryBlock saveState();
    LV2_State_Status restoreState (const juce::MemoryBlock& bytes);
    // A property as a broken session file could hold it: any type, any value;
    // type 0 means the key is missing.
    LV2_State_Status restoreProperty (const void* value, size_t size, LV2_URID type);

    // As a host saves and restores with lilv: the plug-in's properties and the
    // control inputs' values; restoring sets `ports` from the state.
    State snapshot();
    void restore (const LilvState* state);

    const LV2_Feature* const* features() const { return featureList.data(); }

private:
    const LV2_State_Interface* stateInterface() const;

    bool active = false;
    std::vector<uint64_t> controlBuffer = std::vector<uint64_t> (atomBufferSize / 8), notifyBuffer = std::vector<uint64_t> (atomBufferSize / 8);
    uint32_t maxBlock;
    int32_t maxBlockInt;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> featureList;
};

// Renders `signal` in place in blocks of `blockSize`; `beforeBlock (start)`
// runs before each block (to move ports).
template <typename BeforeBlock>
void renderInBlocks (Lv2Plugin& plugin, juce::AudioBuffer<float>& signal, int blockSize, BeforeBlock&& beforeBlock)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        beforeBlock (start);
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        plugin.run (block);
    }
}

inline void renderInBlocks (Lv2Plugin& plugin, juce::AudioBuffer<float>& signal, int blockSize)
{
    renderInBlocks (plugin, signal, blockSize, [] (int) {});
}
} // namespace tarnix::test::lv2
