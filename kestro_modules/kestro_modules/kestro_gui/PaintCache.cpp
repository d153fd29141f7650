namespace kestro_gui
{
bool PaintCache::isUsableScale (float pixelScale) noexcept
{
    // Past 16 device pixels per pixel a kept copy would cost more memory than it saves time.
    return pixelScale > 0.0f && pixelScale <= 16.0f;
}

juce::Point<float> PaintCache::devicePhase (const juce::Component& owner, float pixelScale)
{
    // At a whole scale every component starts on a device pixel. At 1.5, say, a
    // component at an odd position starts half-way into one: the kept image is
    // made with that offset so that it is copied whole pixel to whole pixel,
    // taking the window's top-left as the device's, as it is on screen.
    if (pixelScale == std::floor (pixelScale))
        return {};

    const auto origin = owner.getTopLevelComponent()->getLocalPoint (&owner, juce::Point<float>()) * pixelScale;
    return { origin.x - std::floor (origin.x), origin.y - std::floor (origin.y) };
}

bool PaintCache::holds (const Placement& placement) const noexcept
{
    return image.isValid() && placement.area == kept.area && placement.scale == kept.scale && placement.phase == kept.phase;
}

juce::Rectangle<int> PaintCache::beginPart (juce::Rectangle<int> changing, juce::int64 key)
{
    // Whole rows, rounded out and one more above and below for the filter's
    // reach: along a row the filter's sampling positions depend on where the
    // drawn row starts, so only whole rows come out as a full redraw would.
    const auto part = (changing.toFloat() * kept.scale + kept.phase).getSmallestIntegerContainer().expanded (0, 1)
                      - deviceBounds.getPosition();
    const auto clipped = juce::Rectangle<int> (0, part.getY(), image.getWidth(), part.getHeight()).getIntersection (image.getBounds());

    if (! clipped.isEmpty())
        image.clear (clipped);

    keptKey = key;
    return clipped;
}

void PaintCache::clear()
{
    image = {};
}

juce::Image& PaintCache::beginImage (const Placement& placement, juce::int64 key)
{
    const auto bounds = (placement.area.toFloat() * placement.scale + placement.phase).getSmallestIntegerContainer();

    // Same size: the old pixels are cleared rather than the memory given back and taken again.
    if (image.isValid() && image.getWidth() == bounds.getWidth() && image.getHeight() == bounds.getHeight())
        image.clear (image.getBounds());
    else
        image = juce::Image (format, bounds.getWidth(), bounds.getHeight(), true);

    kept = placement;
    deviceBounds = bounds;
    keptKey = key;
    return image;
}

juce::AffineTransform PaintCache::toImage() const
{
    return juce::AffineTransform::scale (kept.scale)
        .translated (kept.phase.x - (float) deviceBounds.getX(), kept.phase.y - (float) deviceBounds.getY());
}

void PaintCache::drawKept (juce::Graphics& g) const
{
    if (! image.isValid())
        return;

    // One kept pixel per device pixel, so this is a plain copy. Should the owner
    // start elsewhere between device pixels than expected, the copy goes to the
    // nearest pixel rather than being blurred across two.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::translation ((float) deviceBounds.getX() - kept.phase.x,
                                                                       (float) deviceBounds.getY() - kept.phase.y)
                                       .scaled (1.0f / kept.scale));
}
} // namespace kestro_gui
