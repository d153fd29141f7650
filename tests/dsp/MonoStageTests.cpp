/*
 * Checks that the mono stage writes the average to both channels in place, and leaves equal
 * channels bit for bit as they were.
 */
#include "MonoStage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

using tarnix::dsp::MonoStage;

TEST (MonoStage, EqualChannelsPassUnchangedAndDifferentOnesAverage)
{
    // Adding 3.0e38 to itself overflows a float, so a plain single-precision sum would fail here.
    // The comparison is by bytes because == cannot tell -0.0 from 0.0.
    const float equal[] = { 0.0f, -0.0f, 0.5f, -0.97f, 1.0e-30f, 3.0e38f, -3.4e38f, 1.17549435e-38f, 123.456f };
    std::vector<float> left (std::begin (equal), std::end (equal)), right = left;
    MonoStage::process (left.data(), right.data(), (int) left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (std::memcmp (&left[i], &equal[i], sizeof (float)), 0) << equal[i];
        EXPECT_EQ (std::memcmp (&right[i], &equal[i], sizeof (float)), 0) << equal[i];
    }

    // Left, right and their average; the fourth pair sums to 4.5e38, again beyond a float.
    const std::tuple<float, float, float> different[] = {
        { 1.0f, 0.0f, 0.5f },
        { 0.0f, -0.8f, -0.4f },
        { 0.25f, 0.75f, 0.5f },
        { 3.0e38f, 3.0e38f * 0.5f, 2.25e38f },
        { -1.0f, 1.0f, 0.0f },
    };
    for (const auto& [l, r, expected] : different)
    {
        float x = l, y = r;
        MonoStage::process (&x, &y, 1);
        EXPECT_FLOAT_EQ (x, expected) << l << " " << r;
        EXPECT_EQ (x, y);
    }
}
