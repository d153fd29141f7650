#include "Artwork.h"

namespace art
{
const std::vector<ArtworkEntry>& catalogue()
{
    static const std::vector<ArtworkEntry> entries {
        { "fader_strip.png", 104, 113664, 256, false, makeFaderStrip },
        { "dial_strip.png", 180, 46080, 256, false, makeDialStrip },
        { "meter_needle_strip.png", 317, 28638, 129, false, makeMeterNeedleStrip },
        { "meter_scale.png", 180, 64, 1, false, makeMeterScale },
        { "meter_face.png", 424, 196, 1, true, makeMeterFace },
        { "panel_background.png", 2000, 1200, 1, true, makePanelBackground },
        { "header_logo.png", 2163, 472, 1, false, makeHeaderLogo },
        { "button_off.png", 208, 208, 1, false, makeButtonOff },
        { "button_on.png", 208, 208, 1, false, makeButtonOn },
    };

    return entries;
}
} // namespace art
