#pragma once

#include "ParameterTable.h"

namespace tarnix
{
// The nine parameter values in the parameters' own units (decibels, Age 0 to
// 30, Movement 0 to 10, switches on or off): what one block of audio is
// processed with. Formats fill one from their parameters, factory presets are
// Settings, and the chain reads nothing else. Defaults are the table's.
struct Settings
{
    using Param = KestroParameters::Param;

    float input = KestroParameters::rowOf (Param::input).defaultValue;           // dB
    float output = KestroParameters::rowOf (Param::output).defaultValue;         // dB
    float age = KestroParameters::rowOf (Param::age).defaultValue;               // 0 to 30
    float hissVolume = KestroParameters::rowOf (Param::hissVolume).defaultValue; // dB
    float dustVolume = KestroParameters::rowOf (Param::dustVolume).defaultValue; // dB
    float movement = KestroParameters::rowOf (Param::movement).defaultValue;     // 0 to 10
    bool track = KestroParameters::rowOf (Param::track).defaultValue != 0.0f;
    bool mono = KestroParameters::rowOf (Param::mono).defaultValue != 0.0f;
    bool clip = KestroParameters::rowOf (Param::clip).defaultValue != 0.0f;

    // By table row, so code that walks the table needs no list of its own. A
    // switch reads 1 or 0, and is on when set to anything but 0.
    constexpr float get (Param param) const noexcept
    {
        switch (param)
        {
            case Param::input: return input;
            case Param::output: return output;
            case Param::age: return age;
            case Param::hissVolume: return hissVolume;
            case Param::dustVolume: return dustVolume;
            case Param::movement: return movement;
            case Param::track: return track ? 1.0f : 0.0f;
            case Param::mono: return mono ? 1.0f : 0.0f;
            case Param::clip: return clip ? 1.0f : 0.0f;
        }

        return 0.0f;
    }

    constexpr void set (Param param, float value) noexcept
    {
        switch (param)
        {
            case Param::input: input = value; break;
            case Param::output: output = value; break;
            case Param::age: age = value; break;
            case Param::hissVolume: hissVolume = value; break;
            case Param::dustVolume: dustVolume = value; break;
            case Param::movement: movement = value; break;
            case Param::track: track = value != 0.0f; break;
            case Param::mono: mono = value != 0.0f; break;
            case Param::clip: clip = value != 0.0f; break;
        }
    }

    friend constexpr bool operator== (const Settings& a, const Settings& b) noexcept
    {
        for (const auto& row : KestroParameters::parameterTable)
            if (a.get (row.param) != b.get (row.param))
                return false;

        return true;
    }

    friend constexpr bool operator!= (const Settings& a, const Settings& b) noexcept { return ! (a == b); }
};
} // namespace tarnix
