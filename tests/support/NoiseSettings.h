#pragma once

#include "Settings.h"

namespace tarnix::test
{
// The settings the noise generator reads: Hiss Volume, Dust Volume, Movement.
inline tarnix::Settings noise (float hissVolume, float dustVolume, float movement)
{
    tarnix::Settings settings;
    settings.hissVolume = hissVolume;
    settings.dustVolume = dustVolume;
    settings.movement = movement;
    return settings;
}
} // namespace tarnix::test
