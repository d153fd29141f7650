/*
 * Pins down what a host and the editor see of the processor: its parameters, their texts, its
 * identity and the bus layouts it accepts. The parameters are checked twice, against a table
 * written out here and against the program's own table, so a change to the latter alone does not
 * pass unnoticed. The editor's lists are then compared with the same source. Most tests only query
 * a newly built processor, and the last one changes each parameter to count the updates.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace tarnix::test;

namespace
{
// One expected parameter, with the range and the default in plain units and not normalised.
struct CatalogueRow
{
    const char* name;
    const char* id;
    float min, max, defaultValue;
    bool isSwitch;
};

// The row order is part of the check, because rows are matched to the processor's parameters by
// index. The ids matter beyond this test: saved states store each value under its id, so a renamed
// one would no longer be found.
const CatalogueRow catalogue[] = {
    { "Input", "inputID", -20, 20, 0, false },
    { "Output", "outputID", -20, 20, 0, false },
    { "Age", "driveID", 0, 30, 30, false },
    { "Hiss Volume", "hissVolumeID", -30, 30, 0, false },
    { "Dust Volume", "dustVolumeID", -30, 30, 0, false },
    { "Movement", "vinylLFOID", 0, 10, 0, false },
    { "Track", "sourceModeID", 0, 1, 1, true },
    { "Mono", "modeID", 0, 1, 0, true },
    { "Clip", "safeClipID", 0, 1, 1, true },
};
} // namespace

TEST (ParameterCatalogue, NineParametersInOrderWithRangesDefaultsAndVersionHint)
{
    KestrotarnixAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 9);

    for (int index = 0; index < 9; ++index)
    {
        SCOPED_TRACE (index);
        const auto& row = catalogue[index];
        // The processor's list holds the general parameter type. The id, the range and the
        // conversions used below need the ranged type.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getNormalisableRange().start, row.min);
        EXPECT_EQ (parameter->getNormalisableRange().end, row.max);
        // getDefaultValue is normalised, so it is converted back first: 0.5 becomes 0 for Input,
        // whose range is -20 to 20, and 1 becomes 30 for Age.
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        // The default is what the parameter declares; this is the value a new processor really
        // has.
        EXPECT_EQ (getParameter (processor, row.id), row.defaultValue);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, row.isSwitch);

        // Switches are left out because the step of 0.01 belongs to the continuous parameters.
        if (! row.isSwitch)
        {
            EXPECT_FLOAT_EQ (parameter->getNormalisableRange().interval, 0.01f);
        }
    }
}

TEST (ParameterCatalogue, TheProcessorAndTheEditorListsFollowTheTable)
{
    using namespace KestroParameters;
    KestrotarnixAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ ((size_t) parameters.size(), parameterCount);

    const Params params;
    std::vector<juce::String> faders, dials, switches;

    for (const auto& s : params.getIoSliderParams())
        faders.push_back (s.paramID);
    for (const auto& s : params.getMainSliderParams())
        dials.push_back (s.paramID);
    for (const auto& b : params.getButtonParams())
        switches.push_back (b.paramID);

    // These lists are built from the table in table order, so the comparison at the end also
    // checks the order within each editor group.
    std::vector<juce::String> expectedFaders, expectedDials, expectedSwitches;

    for (size_t index = 0; index < parameterCount; ++index)
    {
        const auto& row = parameterTable[index];
        SCOPED_TRACE (row.name);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getNormalisableRange().start, row.min);
        EXPECT_EQ (parameter->getNormalisableRange().end, row.max);
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, row.isSwitch());
        // The addresses are compared, so findRow must return the row in the table itself and not a
        // copy.
        EXPECT_EQ (findRow (row.id), &row);
        EXPECT_FALSE (juce::String (row.help).isEmpty());
        EXPECT_FALSE (juce::String (row.purpose).isEmpty());

        if (! row.isSwitch())
        {
            EXPECT_FLOAT_EQ (parameter->getNormalisableRange().interval, row.step);
        }

        // Picks the list by reference, so the push lands in the list itself. Any group other than
        // fader or dial goes to the switches.
        auto& group = row.group == EditorGroup::fader  ? expectedFaders
                      : row.group == EditorGroup::dial ? expectedDials
                                                       : expectedSwitches;
        group.push_back (row.id);
    }

    EXPECT_EQ (faders, expectedFaders);
    EXPECT_EQ (dials, expectedDials);
    EXPECT_EQ (switches, expectedSwitches);
    // An id that is not in the table gives a null pointer, which callers have to expect.
    EXPECT_EQ (findRow ("stereoModeID"), nullptr);
}

TEST (ParameterCatalogue, EditorListsCopyTheSliderRecords)
{
    const KestroParameters::Params params;
    const auto all = params.getSliderParams();
    const auto io = params.getIoSliderParams();
    const auto main = params.getMainSliderParams();
    const auto buttons = params.getButtonParams();

    // The sizes are asserted first because the code below indexes into the lists. The 2 faders and
    // 4 dials make up the 6 sliders, and with the 3 switches that gives the 9 parameters.
    ASSERT_EQ (all.size(), 6u);
    ASSERT_EQ (io.size(), 2u);
    ASSERT_EQ (main.size(), 4u);
    ASSERT_EQ (buttons.size(), 3u);

    auto same = [] (const KestroParameters::SliderParameterData& a, const KestroParameters::SliderParameterData& b) {
        return a.paramID == b.paramID && a.paramName == b.paramName && a.min == b.min && a.max == b.max
               && a.initial == b.initial && a.skewType == b.skewType && a.centre == b.centre && a.numberType == b.numberType;
    };

    // The faders are the first two slider records and the dials the next four, hence the offset of
    // 2 below. Inserting a slider in front would shift both.
    EXPECT_TRUE (same (io[0], all[0]) && same (io[1], all[1]));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE (same (main[i], all[i + 2]));

    for (const auto& record : all)
    {
        EXPECT_EQ (record.skewType, KestroParameters::kNoSkew);
        EXPECT_EQ (record.numberType, KestroParameters::kFloat);
        EXPECT_EQ (record.centre, 0.0f);
    }

    EXPECT_EQ (buttons[0].paramName, "Track");
    EXPECT_TRUE (buttons[0].initial);
    EXPECT_EQ (buttons[1].paramID, "modeID");
    EXPECT_FALSE (buttons[1].initial);
    EXPECT_TRUE (buttons[2].initial);
}

TEST (ParameterCatalogue, DisplayTextsAndTypedValues)
{
    KestrotarnixAudioProcessor processor;
    auto* input = processor.treeState.getParameter (KestroParameters::inputID);
    auto* track = processor.treeState.getParameter (KestroParameters::sourceModeID);

    // The text functions work on normalised values: -3.5 in -20 to 20 is 16.5 / 40 = 0.4125, shown
    // with two decimals.
    EXPECT_EQ (input->getText (input->convertTo0to1 (-3.5f), 100), "-3.50");
    EXPECT_EQ (input->getText (input->convertTo0to1 (12.0f), 100), "12.00");
    // Typed text may carry a unit after the number. The result is normalised, 0.65625 here, and is
    // converted back for the comparison.
    EXPECT_FLOAT_EQ (input->convertFrom0to1 (input->getValueForText ("6.25 dB")), 6.25f);
    EXPECT_EQ (track->getText (1.0f, 100), "On");
    EXPECT_EQ (track->getText (0.0f, 100), "Off");
}

TEST (ParameterCatalogue, IntegerTextConversions)
{
    // The fraction is cut off towards zero and not rounded, so 29.99 gives "29" and -0.4 gives "0"
    // without a sign.
    const std::pair<float, const char*> toText[] = { { 12.7f, "12" }, { -3.9f, "-3" }, { -0.4f, "0" }, { 29.99f, "29" }, { 0.0f, "0" } };
    for (const auto& [value, text] : toText)
        EXPECT_EQ (KestrotarnixAudioProcessor::valueToTextFunction (value), text) << value;

    // The number must come first, apart from spaces and a sign. Reading stops at the first
    // character that does not belong to it, so "-3.5e1x" gives -35, and text without a leading
    // number gives 0.
    const std::pair<const char*, float> fromText[] = { { "12 dB", 12.0f }, { "dB 12", 0.0f }, { "  -3.5e1x", -35.0f }, { "", 0.0f }, { "+7.25", 7.25f } };
    for (const auto& [text, value] : fromText)
        EXPECT_EQ (KestrotarnixAudioProcessor::textToValueFunction (text), value) << text;
}

TEST (ProcessorIdentity, NameProgramsMidiAndTail)
{
    KestrotarnixAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Tarnix");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    // The noise goes on after the input stops, so no finite tail would be right.
    EXPECT_EQ (processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    processor.setCurrentProgram (0);
    // Renaming is accepted without effect: the one program keeps its name.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorIdentity, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Equal input and output is not enough, as the 5.1 and quadraphonic rows show, and a disabled
    // bus on either side is refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    KestrotarnixAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // Here the list of output buses is empty, which is a different case from a bus that is present
    // but disabled.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.isBusesLayoutSupported (noOutput));
}

TEST (ProcessorIdentity, EveryParameterChangeRunsTheMappingOnce)
{
    KestrotarnixAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        // The count is read again for each parameter, so updates made during construction or by
        // earlier parameters do not matter.
        const auto before = processor.getParameterUpdateCount();
        const auto current = parameter->getValue();
        // Moves to the far end of the range so that the value is sure to change: Input goes from
        // 0.5 to 1, Age from 1 to 0. Setting the value it already has might not trigger an update.
        parameter->setValueNotifyingHost (current > 0.5f ? 0.0f : 1.0f);
        // The count is read straight after the change, so the mapping must have run before the
        // call returned, and not twice.
        EXPECT_EQ (processor.getParameterUpdateCount(), before + 1) << parameter->getName (100);
    }
}
