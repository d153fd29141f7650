#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bar across the top of the window: the logo at its left end, slightly
// transparent, and a thin divider along its bottom edge.
class Header : public juce::Component
{
public:
    Header() = default;
    ~Header() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;
};
