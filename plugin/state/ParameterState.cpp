#include "ParameterState.h"

#include "ParameterGrid.h"
#include "SavedStateReader.h"

#include <algorithm>
#include <cstring>

namespace tarnix::state
{
namespace
{
using namespace KestroParameters;

// The names JUCE's parameter tree and the processor give a state's parts.
struct Names
{
    juce::Identifier stateType { "PARAMETERS" }, parameterType { "PARAM" }, id { "id" }, value { "value" }, variables { "Variables" };
};

const Names& names()
{
    static const Names n;
    return n;
}

float defaultOf (const ParameterRow& row) noexcept
{
    // A switch's default is its own 0-to-1 value; a slider's is snapped.
    return row.isSwitch() ? (row.defaultValue != 0.0f ? 1.0f : 0.0f) : normalisedOf (row, row.defaultValue);
}
} // namespace

ParameterState::ParameterState()
{
    for (const auto& row : parameterTable)
    {
        auto& p = parameters[(std::size_t) row.param];
        p.row = &row;
        p.value = row.isSwitch() ? defaultOf (row) : row.defaultValue;
        // The tree's copy starts from the default as it is, unsnapped.
        p.treeValue = rangeOf (row).convertFrom0to1 (defaultOf (row));
    }

    for (std::size_t i = 0; i < parameterCount; ++i)
        treeOrder[i] = i;

    std::sort (treeOrder.begin(), treeOrder.end(), [] (std::size_t a, std::size_t b) {
        return std::strcmp (parameterTable[a].id, parameterTable[b].id) < 0;
    });

    // The parameter tree gets its state before the processor listens to it.
    replaceState (juce::ValueTree (names().stateType));
    variables = makeVariableTree();
    listening = true;
}

float ParameterState::defaultNormalised (Param param) noexcept
{
    return defaultOf (rowOf (param));
}

float ParameterState::reported (const Parameter& p) const noexcept
{
    return p.row->isSwitch() ? p.value : normalisedOf (*p.row, p.value);
}

float ParameterState::normalised (Param param) const noexcept
{
    return reported (parameters[(std::size_t) param]);
}

Settings ParameterState::settings() const noexcept
{
    Settings settings;

    for (const auto& p : parameters)
        settings.set (p.row->param, p.treeValue);

    return settings;
}

void ParameterState::setNormalised (Param param, float normalisedValue)
{
    setNormalised (parameters[(std::size_t) param], normalisedValue);
}

void ParameterState::setNormalised (Parameter& p, float normalisedValue)
{
    // A slider keeps its value on the grid; a switch keeps what it is given.
    p.value = p.row->isSwitch() ? normalisedValue : plainOf (*p.row, normalisedValue);

    // The tree's copy hears of every change, and passes on those that change
    // it (and the very first, whatever it is).
    const auto plain = plainOf (*p.row, reported (p));

    if (plain == p.treeValue && ! p.firstChange)
        return;

    p.treeValue = plain;
    p.firstChange = false;
    p.needsWriting = true;

    if (listening)
        ++changesHeard;
}

void ParameterState::takeFromState (Parameter& p, float plainValue)
{
    if (plainValue != p.treeValue)
        setNormalised (p, normalisedOf (*p.row, plainValue));
}

ParameterState::Parameter* ParameterState::parameterFor (const juce::ValueTree& child)
{
    const auto id = child.getProperty (names().id).toString();

    for (auto& p : parameters)
        if (id == p.row->id)
            return &p;

    return nullptr;
}

void ParameterState::attach (const juce::ValueTree& child)
{
    // Any child with a parameter's ID, whatever its type; a later one with the
    // same ID takes over from an earlier one.
    if (auto* p = parameterFor (child))
    {
        p->tree = child;
        const auto defaultPlain = plainOf (*p->row, defaultOf (*p->row));
        takeFromState (*p, (float) p->tree.getProperty (names().value, (double) defaultPlain));
    }
}

void ParameterState::replaceState (const juce::ValueTree& newState)
{
    if (newState == state)
        return;

    state = newState;

    for (auto& p : parameters)
        p.tree = {};

    for (const auto& child : state)
        attach (child);

    // A parameter the state has no child for gets one, which it then reads
    // like any other (its default, as it holds no value).
    for (const auto i : treeOrder)
    {
        auto& p = parameters[i];

        if (! p.tree.isValid())
        {
            p.tree = juce::ValueTree (names().parameterType);
            p.tree.setProperty (names().id, juce::String (p.row->id), nullptr);
            state.appendChild (p.tree, nullptr);
            attach (p.tree);
        }
    }

    writeValues();
}

void ParameterState::writeValues()
{
    // Only what changed since the last time, and only where the tree holds
    // another number: a value written as text that reads as the same float stays text.
    for (const auto i : treeOrder)
    {
        auto& p = parameters[i];

        if (! p.needsWriting)
            continue;

        p.needsWriting = false;
        const auto* stored = p.tree.getPropertyPointer (names().value);

        if (stored == nullptr || (float) *stored != p.treeValue)
            p.tree.setProperty (names().value, (double) p.treeValue, nullptr);
    }
}

void ParameterState::restore (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    // A parameter the state does not mention keeps its value (the processor
    // adds it, sliders before switches, as they are listed to hosts).
    for (const auto switches : { false, true })
    {
        for (const auto& p : parameters)
        {
            if (p.row->isSwitch() != switches || tree.getChildWithProperty (names().id, juce::String (p.row->id)).isValid())
                continue;

            juce::ValueTree child (names().parameterType);
            child.setProperty (names().id, juce::String (p.row->id), nullptr);
            child.setProperty (names().value, (double) plainOf (*p.row, reported (p)), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    const auto restoredVariables = tree.getChildWithName (names().variables);
    replaceState (tree);
    variables = restoredVariables.isValid() ? restoredVariables : makeVariableTree();
}

bool ParameterState::load (const void* data, std::size_t numBytes)
{
    auto reading = readSavedState (data, numBytes);

    if (! reading.isAccepted())
        return false;

    restore (reading.tree);
    return true;
}

juce::MemoryBlock ParameterState::save()
{
    writeValues();
    auto saved = state.createCopy();

    // A window size the state did not bring is saved all the same.
    if (variables.isValid() && variables.getParent() != state)
        saved.appendChild (variables.createCopy(), nullptr);

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream stream (bytes, false);
        saved.writeToStream (stream);
    }
    return bytes;
}
} // namespace tarnix::state
