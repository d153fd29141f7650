/*
 * Checks PluginWindow::getDefaultWidth, which takes a share of the display width that gets smaller
 * as displays get wider. The first test fixes exact widths around and between the steps, the
 * second the drop at a step.
 */
#include <kestro_modules/kestro_modules.h>

#include <gtest/gtest.h>

using kestro_utils::PluginWindow;

TEST (PluginWindow, DefaultWidthFollowsTheDisplayWidthTable)
{
    const struct
    {
        float displayWidth;
        float expected;
    } cases[] {
        { 800.0f, 540.0f },
        { 1000.0f, 675.0f },
        { 1079.0f, 728.325f },
        { 1080.0f, 648.0f },
        { 1440.0f, 864.0f },
        { 1919.0f, 1151.4f },
        { 1920.0f, 1008.0f },
        { 2560.0f, 1152.0f },
        { 3840.0f, 1440.0f },
        { 5120.0f, 1536.0f },
        { 7680.0f, 1728.0f },
        { 8192.0f, 1843.2f },
        { 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (PluginWindow::getDefaultWidth (c.displayWidth), c.expected) << "display " << c.displayWidth;
}

TEST (PluginWindow, JustBelowAThresholdTheWindowIsWider)
{
    // The larger share of the row below wins over the smaller one of the threshold itself.
    EXPECT_GT (PluginWindow::getDefaultWidth (1079.0f), PluginWindow::getDefaultWidth (1080.0f));
    // Here 0.6 of 1919 is 1151.4, while 0.525 of 1920 is only 1008.
    EXPECT_GT (PluginWindow::getDefaultWidth (1919.0f), PluginWindow::getDefaultWidth (1920.0f));
    EXPECT_GT (PluginWindow::getDefaultWidth (7679.0f), PluginWindow::getDefaultWidth (7680.0f));
}
