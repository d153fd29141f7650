#pragma once

#include <utility>
#include <vector>

namespace kestro_utils
{
// Default editor sizes for the display an editor opens on.
class PluginWindow
{
public:
    // Pairs of (display width at least, fraction of it the window may take),
    // by falling threshold: the first row the display reaches wins.
    static const std::vector<std::pair<float, float>> widthThresholds;

    // The default editor width for a display whose usable width is displayWidth.
    static float getDefaultWidth (float displayWidth);
};
} // namespace kestro_utils
