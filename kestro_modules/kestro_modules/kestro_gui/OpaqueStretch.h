#pragma once

namespace kestro_gui
{
// Draws an opaque (RGB) image into an RGB image, moved and stretched along the
// axes by transform, with the pixels Graphics::drawImageTransformed gives at
// its default resampling quality, in a fraction of the time: the positions
// and weights the filter takes along a row are worked out once for all rows.
// Any other case (formats, a rotation or shear) is drawn by Graphics.
void drawOpaqueStretched (const juce::Image& destination, const juce::Image& source, const juce::AffineTransform& transform);
} // namespace kestro_gui
