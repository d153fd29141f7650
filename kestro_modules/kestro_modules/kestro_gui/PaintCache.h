#pragma once

namespace kestro_gui
{
// Keeps what a paint routine drew as an image at the display's own pixel size,
// so that the images the routine stretches are resampled once per size instead
// of on every paint. The kept image is made again when the routine's key, the
// area or the physical pixel scale changes; its owner clears it when the
// routine's images change.
//
// The routine draws in the owner's coordinates, as the owner's paint would;
// the kept image holds what falls inside the area.
class PaintCache
{
public:
    explicit PaintCache (juce::Image::PixelFormat formatToUse = juce::Image::ARGB) : format (formatToUse) {}

    // Draws what paintContent draws into area, with g's current opacity.
    template <typename PaintRoutine>
    void draw (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<int> area, juce::int64 key,
               PaintRoutine&& paintContent)
    {
        draw (g, owner, area, key, [area] { return area; }, paintContent);
    }

    // The same for a routine whose drawings for different keys differ only
    // inside the area changingArea() returns (in the owner's coordinates): a
    // new key redraws only that part of the kept image. changingArea is called
    // only then.
    template <typename ChangingArea, typename PaintRoutine>
    void draw (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<int> area, juce::int64 key,
               ChangingArea&& changingArea, PaintRoutine&& paintContent)
    {
        const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

        // A scale no image can be made for: draw as the routine would.
        if (! isUsableScale (pixelScale))
        {
            paintContent (g);
            return;
        }

        if (area.isEmpty())
            return;

        const Placement placement { area, pixelScale, devicePhase (owner, pixelScale) };

        if (holds (placement) && key != keptKey)
            remake (changingArea(), key, paintContent);
        else if (! holds (placement))
            make (placement, key, paintContent);

        drawKept (g);
    }

    // Makes the image for the pixel scale the last draw used (1 before any), so
    // that the next paint finds it ready.
    template <typename PaintRoutine>
    void prepare (const juce::Component& owner, juce::Rectangle<int> area, juce::int64 key, PaintRoutine&& paintContent)
    {
        const Placement placement { area, kept.scale, devicePhase (owner, kept.scale) };

        if (! area.isEmpty() && ! (holds (placement) && key == keptKey))
            make (placement, key, paintContent);
    }

    void clear();

    // The kept image, in device pixels (null before the first draw).
    const juce::Image& getImage() const noexcept { return image; }

private:
    struct Placement
    {
        juce::Rectangle<int> area;
        float scale = 1.0f;
        // Where the owner's origin falls between device pixels.
        juce::Point<float> phase;
    };

    static bool isUsableScale (float pixelScale) noexcept;
    static juce::Point<float> devicePhase (const juce::Component& owner, float pixelScale);

    bool holds (const Placement& placement) const noexcept;
    juce::Rectangle<int> beginPart (juce::Rectangle<int> changing, juce::int64 key);
    juce::Image& beginImage (const Placement& placement, juce::int64 key);
    juce::AffineTransform toImage() const;
    void drawKept (juce::Graphics& g) const;

    template <typename PaintRoutine>
    void make (const Placement& placement, juce::int64 key, PaintRoutine& paintContent)
    {
        juce::Graphics target (beginImage (placement, key));
        target.addTransform (toImage());
        paintContent (target);
    }

    template <typename PaintRoutine>
    void remake (juce::Rectangle<int> changing, juce::int64 key, PaintRoutine& paintContent)
    {
        const auto part = beginPart (changing, key);

        if (part.isEmpty())
            return;

        juce::Graphics target (image);
        target.reduceClipRegion (part);
        target.addTransform (toImage());
        paintContent (target);
    }

    juce::Image::PixelFormat format;
    juce::Image image;
    Placement kept;
    juce::Rectangle<int> deviceBounds;
    juce::int64 keptKey = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintCache)
};
} // namespace kestro_gui
