#include "Guest.h"

#include <cmath>

namespace tarnix::guest
{
float testSignal (int channel, int frame)
{
    // Two tones a fifth apart, one per side, well inside full scale.
    const double frequency = channel == 0 ? 220.0 : 330.0;
    return (float) (0.4 * std::sin (2.0 * M_PI * frequency * frame / sampleRate));
}
} // namespace tarnix::guest
