/*
 * Shared assertion helpers for UI tests built on draw calls recorded through
 * RecordingGraphicsContext. They give text summaries of call lists and colours for failure
 * messages, tolerant comparisons of rectangles and points, and a check of a call's gradient
 * against expected end points and stops. They also provide the folder where picture tests write
 * their images.
 */
#pragma once

#include "ui/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <utility>
#include <vector>

namespace gatetest
{

/** The kinds of a list of calls, as text, for assertion messages. */
inline std::string describe (const std::vector<DrawCall>& calls)
{
    std::string text;

    // A separator goes before every kind except the first, so two calls print as "fillAll,
    // fillRoundedRectangle".
    for (const auto& call : calls)
        text += std::string (text.empty() ? "" : ", ") + toString (call.kind);

    return text;
}

inline std::string hex (juce::Colour colour)
{
    // Colours are compared as hex text so that a mismatch prints both ARGB values in readable
    // form.
    return "0x" + colour.toString().toStdString();
}

// The expected value is wrapped in a Colour through uint32, so an integer literal and an actual
// Colour print in the same form.
#define EXPECT_ARGB(colour, expectedArgb) \
    EXPECT_EQ (gatetest::hex (colour), gatetest::hex (juce::Colour ((juce::uint32) (expectedArgb))))

inline void expectRectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 0.01f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << "x";
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << "y";
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance) << "width";
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance) << "height";
}

inline void expectPointNear (juce::Point<float> actual, juce::Point<float> expected, float tolerance = 0.01f)
{
    EXPECT_NEAR (actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR (actual.y, expected.y, tolerance) << "y";
}

inline juce::Rectangle<float> circleArea (juce::Point<float> centre, float radius)
{
    // The circle's bounding box: radius 5 at (10, 20) gives x 5, y 15, and width and height 10.
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

/** A gradient stop: proportion along the gradient and ARGB colour. */
using Stop = std::pair<double, juce::uint32>;

inline void expectGradient (const DrawCall& call, bool radial, juce::Point<float> p1, juce::Point<float> p2,
                            const std::vector<Stop>& stops, float tolerance = 0.01f)
{
    ASSERT_TRUE (call.isGradient()) << toString (call.kind) << " is not filled with a gradient";
    const auto& gradient = call.gradient();

    EXPECT_EQ (gradient.isRadial, radial);
    expectPointNear (gradient.point1, p1, tolerance);
    expectPointNear (gradient.point2, p2, tolerance);
    // ASSERT stops the check before the loop can index past the end of stops when the counts
    // differ.
    ASSERT_EQ (gradient.getNumColours(), (int) stops.size());

    for (int i = 0; i < gradient.getNumColours(); ++i)
    {
        // Stop positions use a fixed tolerance of 1e-4, independent of the tolerance argument used
        // for the points.
        EXPECT_NEAR (gradient.getColourPosition (i), stops[(size_t) i].first, 1.0e-4) << "stop " << i;
        EXPECT_ARGB (gradient.getColour (i), stops[(size_t) i].second) << "stop " << i;
    }

    // A gradient's own opacity rides on the fill colour; the kit never dims a gradient.
    EXPECT_EQ (call.colour().getAlpha(), 0xff);
}

/** The folder for pictures that a person looks at; made if it does not exist. */
inline juce::File testOutputFolder (const juce::String& subfolder)
{
    // GATE_TEST_OUTPUT_DIR overrides the location; when it is empty or unset, the folder falls
    // back to test-output under the working directory.
    const auto base = juce::SystemStats::getEnvironmentVariable ("GATE_TEST_OUTPUT_DIR", {});
    const auto root = base.isNotEmpty() ? juce::File (base)
                                        : juce::File::getCurrentWorkingDirectory().getChildFile ("test-output");
    auto folder = root.getChildFile (subfolder);
    // The result of createDirectory is not checked here; a failure shows up later when
    // writePicture cannot open its stream.
    folder.createDirectory();
    return folder;
}

} // namespace gatetest
