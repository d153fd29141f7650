/*
 * Pairs each image's specification with the function that draws it.
 */
#include "Artwork.h"

namespace art
{
const std::vector<ArtworkEntry>& catalogue()
{
    using namespace tarnix::images;

    // Built once on the first call, so the returned reference stays valid. Nothing is drawn until
    // an entry's make is called.
    static const std::vector<ArtworkEntry> entries {
        { faderStrip, makeFaderStrip },
        { dialStrip, makeDialStrip },
        { meterNeedleStrip, makeMeterNeedleStrip },
        { meterScale, makeMeterScale },
        { meterFace, makeMeterFace },
        { panelBackground, makePanelBackground },
        { headerLogo, makeHeaderLogo },
        { buttonOff, makeButtonOff },
        { buttonOn, makeButtonOn },
    };

    return entries;
}
} // namespace art
