#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bar across the top of the window: the logo at its left end, slightly
// transparent, and a thin divider along its bottom edge. The help line is a
// sibling laid over its right part by the editor, not a child.
class Header : public juce::Component
{
public:
    Header() = default;
    ~Header() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
