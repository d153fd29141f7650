/*
 * Checks what a session saves and what comes back when it is loaded. State leaves a processor
 * through save, is taken apart as a JUCE tree or damaged on the way, and enters again through
 * load, often into a second instance so that nothing can survive by staying in memory. Two kinds
 * of data share the tree, the parameters as PARAM children and the window size in a Variables
 * child, and the tests follow both through good, partial, foreign and unreadable input.
 */
#include "CraftedStates.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace tarnix::test;

namespace
{
void load (KestrotarnixAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::ValueTree parse (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

// What the editor does at every layout.
void storeWindowSize (KestrotarnixAudioProcessor& processor, int width, int height)
{
    processor.storeWindowSize (width, height);
}

// Values away from the defaults, so a setting lost on the way would show. They are compared
// exactly later, so a new value has to come back from its parameter without rounding.
const tarnix::Settings changed { 3.5f, -7.25f, 12.0f, -20.0f, 14.5f, 6.0f, false, true, false };

void expectSettings (KestrotarnixAudioProcessor& processor, const tarnix::Settings& s)
{
    using namespace KestroParameters;
    EXPECT_EQ (getParameter (processor, inputID), s.input);
    EXPECT_EQ (getParameter (processor, outputID), s.output);
    EXPECT_EQ (getParameter (processor, driveID), s.age);
    EXPECT_EQ (getParameter (processor, hissVolumeID), s.hissVolume);
    EXPECT_EQ (getParameter (processor, dustVolumeID), s.dustVolume);
    EXPECT_EQ (getParameter (processor, vinylLFOID), s.movement);
    EXPECT_EQ (getParameter (processor, sourceModeID), s.track ? 1.0f : 0.0f);
    EXPECT_EQ (getParameter (processor, stereoModeID), s.mono ? 1.0f : 0.0f);
    EXPECT_EQ (getParameter (processor, safeClipID), s.clip ? 1.0f : 0.0f);
}
} // namespace

TEST (SavedState, FreshInstanceSavesDefaultsAndAnEmptySizeRecord)
{
    KestrotarnixAudioProcessor processor;
    const auto tree = parse (save (processor));

    ASSERT_TRUE (tree.hasType ("PARAMETERS"));
    // Nine PARAM children, one for each entry in the list below, and the Variables child at index
    // 9.
    ASSERT_EQ (tree.getNumChildren(), 10);
    EXPECT_EQ (tree.getNumProperties(), 0);

    const std::pair<const char*, double> params[] = {
        { "inputID", 0 },
        { "outputID", 0 },
        { "driveID", 30 },
        { "hissVolumeID", 0 },
        { "dustVolumeID", 0 },
        { "vinylLFOID", 0 },
        { "sourceModeID", 1 },
        { "modeID", 0 },
        { "safeClipID", 1 },
    };
    for (const auto& [id, value] : params)
    {
        const auto child = tree.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.hasType ("PARAM")) << id;
        EXPECT_EQ ((double) child["value"], value) << id;
    }
    // The stereo mode parameter is saved under modeID, as the list above shows, although its
    // constant is called stereoModeID. Changing the stored id to match would lose the setting in
    // states already saved.
    EXPECT_FALSE (tree.getChildWithProperty ("id", "stereoModeID").isValid());

    const auto variables = tree.getChild (9);
    ASSERT_TRUE (variables.hasType ("Variables"));
    // Until a size is stored, the width and height properties are absent, not zero; the zeros sit
    // in the nested group.
    EXPECT_FALSE (variables.hasProperty ("width"));
    EXPECT_FALSE (variables.hasProperty ("height"));
    ASSERT_EQ (variables.getNumChildren(), 1);

    const auto group = variables.getChild (0);
    EXPECT_TRUE (group.hasType ("Group"));
    EXPECT_EQ (group["name"].toString(), "Vars");
    ASSERT_EQ (group.getNumChildren(), 2);
    const char* ids[] = { "width", "height" };
    for (int i = 0; i < 2; ++i)
    {
        const auto parameter = group.getChild (i);
        EXPECT_TRUE (parameter.hasType ("Parameter"));
        EXPECT_EQ (parameter["id"].toString(), ids[i]);
        EXPECT_TRUE (parameter["value"].isDouble());
        EXPECT_EQ ((double) parameter["value"], 0.0);
    }

    KestrotarnixAudioProcessor restored;
    load (restored, save (processor));
    EXPECT_EQ (restored.windowWidth.load(), 0.0f);
    EXPECT_EQ (restored.windowHeight.load(), 0.0f);
}

TEST (SavedState, SavingTwiceKeepsOneSizeRecord)
{
    KestrotarnixAudioProcessor processor;
    // This first save matters for its effect on the processor: if each save appended a record, the
    // next one would hold two.
    save (processor);
    const auto tree = parse (save (processor));
    int count = 0;
    for (const auto& child : tree)
        count += child.hasType ("Variables") ? 1 : 0;
    EXPECT_EQ (count, 1);
}

TEST (SavedState, RoundTripCarriesParametersAndWindowSize)
{
    KestrotarnixAudioProcessor processor;
    applySettings (processor, changed);
    storeWindowSize (processor, 1200, 800);

    const auto blob = save (processor);
    const auto tree = parse (blob);
    const auto variables = tree.getChildWithName ("Variables");
    // The binary format keeps the value's type, so this sees whether an int was stored and not
    // just a number equal to 1200.
    EXPECT_TRUE (variables["width"].isInt());
    EXPECT_EQ ((int) variables["width"], 1200);

    KestrotarnixAudioProcessor restored;
    load (restored, blob);
    expectSettings (restored, changed);
    EXPECT_EQ (restored.windowWidth.load(), 1200.0f);
    EXPECT_EQ (restored.windowHeight.load(), 800.0f);

    // The restored instance's later size changes land in what it saves next.
    storeWindowSize (restored, 900, 600);
    EXPECT_EQ ((int) parse (save (restored)).getChildWithName ("Variables")["width"], 900);
}

TEST (SavedState, UnreadableDataChangesNothing)
{
    KestrotarnixAudioProcessor source;
    applySettings (source, changed);
    const auto valid = save (source);

    juce::MemoryBlock garbage (4096);
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    juce::Random random (99);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    const juce::String text ("this is not a saved state");
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "garbage bytes", garbage },
        { "zero bytes", juce::MemoryBlock() },
        { "plain text", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) },
        { "truncated state", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
    };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        KestrotarnixAudioProcessor processor;
        applySettings (processor, changed);
        storeWindowSize (processor, 1100, 733);
        // Run before the snapshot, so whatever saving itself changes in the live tree is already
        // in it and can't be mistaken for an effect of the load.
        save (processor);
        // A ValueTree is a handle to shared data. Without createCopy this would follow edits to
        // the live tree, and the comparison below could pass even after a change.
        const auto stateBefore = processor.treeState.state.createCopy();

        processor.setStateInformation (data.getData(), (int) data.getSize());

        expectSettings (processor, changed);
        EXPECT_TRUE (processor.treeState.state.isEquivalentTo (stateBefore));
        EXPECT_EQ (processor.windowWidth.load(), 1100.0f);

        // The window size keeps reaching the saved state.
        storeWindowSize (processor, 1300, 866);
        EXPECT_EQ ((int) parse (save (processor)).getChildWithName ("Variables")["width"], 1300);
    }

    KestrotarnixAudioProcessor processor;
    // A null pointer with a non-zero size must be turned away too; the drive parameter stays at
    // its default of 30.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (getParameter (processor, KestroParameters::driveID), 30.0f);
}

TEST (SavedState, StateWithoutSizeRecordRestoresParametersAndStartsANewRecord)
{
    KestrotarnixAudioProcessor source;
    applySettings (source, changed);
    auto tree = parse (save (source));
    tree.removeChild (tree.getChildWithName ("Variables"), nullptr);

    KestrotarnixAudioProcessor processor;
    // A size is set before the load so that the zeros expected below prove it was cleared, not
    // that it never existed.
    storeWindowSize (processor, 1200, 800);
    load (processor, serialise (tree));

    expectSettings (processor, changed);
    EXPECT_EQ (processor.windowWidth.load(), 0.0f);
    EXPECT_EQ (processor.windowHeight.load(), 0.0f);

    storeWindowSize (processor, 1000, 666);
    const auto saved = parse (save (processor)).getChildWithName ("Variables");
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ ((int) saved["width"], 1000);
    EXPECT_EQ ((int) saved["height"], 666);
    EXPECT_EQ (saved.getChild (0)["name"].toString(), "Vars");
}

TEST (SavedState, UnknownMissingAndValuelessChildren)
{
    KestrotarnixAudioProcessor processor;
    // Neither value is a default, which keeps the outcomes apart: output stays at 7 because its
    // child is missing, while drive goes from 10 to 30 because its child has no value.
    setParameter (processor, KestroParameters::outputID, 7.0f);
    setParameter (processor, KestroParameters::driveID, 10.0f);

    juce::ValueTree tree ("PARAMETERS");
    tree.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "inputID", nullptr).setProperty ("value", 5.0, nullptr), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "bogusID", nullptr).setProperty ("value", 3.0, nullptr), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "driveID", nullptr), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "modeID", nullptr).setProperty ("value", 1.0, nullptr), nullptr);
    load (processor, serialise (tree));

    EXPECT_EQ (getParameter (processor, KestroParameters::inputID), 5.0f);
    EXPECT_EQ (getParameter (processor, KestroParameters::outputID), 7.0f); // no child: kept
    EXPECT_EQ (getParameter (processor, KestroParameters::driveID), 30.0f); // no value: default
    EXPECT_EQ (getParameter (processor, KestroParameters::stereoModeID), 1.0f);
    // An id that matches no parameter is kept in the tree rather than dropped.
    EXPECT_TRUE (processor.treeState.state.getChildWithProperty ("id", "bogusID").isValid());

    // A tree of another type is not a Tarnix state: it changes nothing.
    juce::ValueTree foreign ("SOMETHING_ELSE");
    foreign.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "inputID", nullptr).setProperty ("value", -5.0, nullptr), nullptr);
    // The child is one that would be applied under the right root, so input staying at 5 instead
    // of going to -5 shows that the root type decides.
    load (processor, serialise (foreign));
    EXPECT_EQ (getParameter (processor, KestroParameters::inputID), 5.0f);
    EXPECT_TRUE (processor.treeState.state.hasType ("PARAMETERS"));
}
