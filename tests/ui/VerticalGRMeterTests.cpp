/*
 * Tests VerticalGRMeter by recording the calls its paint makes through gatetest::recordDrawing and
 * checking them. The tests cover how setValueDb limits its input, the exact order, geometry and
 * colours of the editor-size drawing, how many segments light for a given value, how the segment
 * column is laid out at other sizes, and that painting into real images of tiny and odd sizes
 * completes. paintMeter builds a fresh meter for each call, and segmentsOf drops the first and
 * last rounded fills to leave the segments. segmentColour and expectedText rebuild the expected
 * segment colours and text glyphs.
 */
#include "ui/Palette.h"
#include "ui/UiTestHelpers.h"
#include "ui/VerticalGRMeter.h"

#include <gtest/gtest.h>

#include <limits>

using KestrunUI::Meters::VerticalGRMeter;
using gatetest::DrawCall;
using Kind = gatetest::DrawCall::Kind;

namespace
{
    std::vector<DrawCall> paintMeter (int width, int height, float valueDb)
    {
        // A fresh meter for each call means no value or size carries over between cases.
        VerticalGRMeter meter;
        meter.setSize (width, height);
        meter.setValueDb (valueDb);
        // Only the meter's own paint runs, recorded within the meter's local bounds.
        return gatetest::recordDrawing ([&] (juce::Graphics& g) { meter.paint (g); }, meter.getLocalBounds());
    }

    /** The segments are the rounded fills between the well (first) and the glass (last). */
    std::vector<DrawCall> segmentsOf (const std::vector<DrawCall>& calls)
    {
        std::vector<DrawCall> fills;
        for (const auto& call : calls)
            if (call.kind == Kind::fillRoundedRectangle)
                fills.push_back (call);

        // With fewer than two rounded fills there are no segments, so an empty list makes the size
        // checks fail plainly instead of building an invalid range.
        if (fills.size() < 2)
            return {};

        return { fills.begin() + 1, fills.end() - 1 };
    }

    juce::Colour segmentColour (int i, int n)
    {
        // Segments blend from meterLow at the bottom to gold at the top; with n = 25, segment 12
        // sits at 12 / 24 = 0.5. A single segment takes meterLow, which avoids a division by zero.
        return KestrunUI::Palette::meterLow.interpolatedWith (KestrunUI::Palette::gold,
                                                               n > 1 ? (float) i / (float) (n - 1) : 0.0f);
    }

    /** The glyphs that drawText would lay out for the meter's text. */
    DrawCall expectedText (const juce::String& text, juce::Rectangle<int> strip)
    {
        const auto calls = gatetest::recordDrawing ([&] (juce::Graphics& g)
        {
            // Drawing the same text with the same font and box through a real drawText gives the
            // glyph run to compare against, so the test does not depend on which fonts the machine
            // has.
            g.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain)));
            g.drawText (text, strip, juce::Justification::centred, true);
        });

        // An empty recording yields a default DrawCall, which then fails sameGlyphRun instead of
        // reading past the end of the list.
        return calls.empty() ? DrawCall {} : calls.front();
    }
} // namespace

//==============================================================================
TEST (VerticalGRMeter, SetValueDbLimitsToTheScale)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();

    // Pairs of input and stored value. Values in range stay as they are and values above 24 become
    // 24. Negatives, NaN and both infinities become 0, while the largest finite float becomes 24.
    const std::pair<float, float> cases[] = {
        { 12.0f, 12.0f },
        { 0.25f, 0.25f },
        { 24.0f, 24.0f },
        { 30.0f, 24.0f },
        { -5.0f, 0.0f },
        { -0.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { inf, 0.0f },
        { -inf, 0.0f },
        { std::numeric_limits<float>::max(), 24.0f },
    };

    VerticalGRMeter meter;
    EXPECT_EQ (meter.getValueDb(), 0.0f);

    for (const auto& [input, stored] : cases)
    {
        // Setting 17 first means every case must really store its own result rather than leave the
        // previous value in place.
        meter.setValueDb (17.0f);
        meter.setValueDb (input);
        EXPECT_EQ (meter.getValueDb(), stored) << "input " << input;
        // This also rejects -0.0, which EXPECT_EQ treats as equal to 0 even though its sign bit is
        // set.
        EXPECT_FALSE (std::signbit (meter.getValueDb())) << "input " << input;
    }
}

//==============================================================================
// The editor's 68 x 222 meter at 12 dB, call by call: background, well, the two shades clipped to
// the bar, 25 segments from y 182 up to y 14 with the lower 13 lit, the text, then the glass.
TEST (VerticalGRMeter, PaintsTheEditorSizeInOrder)
{
    const auto calls = paintMeter (68, 222, 12.0f);
    // Background, well, two shades, 25 segments, text and glass make 31 calls.
    ASSERT_EQ (calls.size(), 1u + 1u + 2u + 25u + 1u + 1u) << gatetest::describe (calls);

    EXPECT_EQ (calls[0].kind, Kind::fillAll);
    EXPECT_ARGB (calls[0].colour(), 0xff050505);
    gatetest::expectRectNear (calls[0].area, { 0.0f, 0.0f, 68.0f, 222.0f });

    // The bar is the component inset by 12 at the sides and top and by 36 at the bottom: 222 - 12
    // - 36 = 174 high. This leaves the 24 high strip at y 186 that is used for the text.
    const juce::Rectangle<float> bar (12.0f, 12.0f, 44.0f, 174.0f);
    EXPECT_EQ (calls[1].kind, Kind::fillRoundedRectangle);
    gatetest::expectRectNear (calls[1].area, bar);
    EXPECT_FLOAT_EQ (calls[1].cornerSize, 4.0f);
    EXPECT_ARGB (calls[1].colour(), 0x47000000);

    const auto& topShade = calls[2];
    EXPECT_EQ (topShade.kind, Kind::fillRect);
    // Each shade is 31 high, at the two ends of the bar: from 12 to 43 and from 155 to 186.
    gatetest::expectRectNear (topShade.area, { 12.0f, 12.0f, 44.0f, 31.0f });
    gatetest::expectGradient (topShade, false, { 34.0f, 12.0f }, { 34.0f, 43.0f }, { { 0.0, 0x73000000 }, { 1.0, 0x00000000 } });
    EXPECT_EQ (topShade.clip, bar.toNearestInt());

    const auto& bottomShade = calls[3];
    EXPECT_EQ (bottomShade.kind, Kind::fillRect);
    gatetest::expectRectNear (bottomShade.area, { 12.0f, 155.0f, 44.0f, 31.0f });
    gatetest::expectGradient (bottomShade, false, { 34.0f, 155.0f }, { 34.0f, 186.0f }, { { 0.0, 0x00000000 }, { 1.0, 0x59000000 } });
    EXPECT_EQ (bottomShade.clip, bar.toNearestInt());

    for (int i = 0; i < 25; ++i)
    {
        SCOPED_TRACE ("segment " + std::to_string (i));
        const auto& segment = calls[(size_t) (4 + i)];
        EXPECT_EQ (segment.kind, Kind::fillRoundedRectangle);
        // Segments step up by 7 pixels (4 high plus a 3 pixel gap) from y 182, so segment 24 sits
        // at 182 - 168 = 14. The zero tolerance demands exact positions.
        gatetest::expectRectNear (segment.area, { 12.0f, 182.0f - 7.0f * (float) i, 44.0f, 4.0f }, 0.0f);
        EXPECT_FLOAT_EQ (segment.cornerSize, 2.0f);
        // At 12 dB the level is 12 / 24 × 25 = 12.5, so segments 0 to 12 are lit.
        EXPECT_ARGB (segment.colour(), segmentColour (i, 25).withAlpha ((juce::uint8) (i <= 12 ? 0x85 : 0x0f)).getARGB());
        // Unlike the shades, the segments keep the whole component as their clip.
        EXPECT_EQ (segment.clip, juce::Rectangle<int> (0, 0, 68, 222)) << "segments are not clipped to the bar";
    }

    const auto& text = calls[29];
    EXPECT_ARGB (text.colour(), 0xd9e6a532);
    EXPECT_TRUE (gatetest::sameGlyphRun (text, expectedText ("12.0 dB", { 12, 186, 44, 24 })));

    const auto& glass = calls[30];
    EXPECT_EQ (glass.kind, Kind::fillRoundedRectangle);
    gatetest::expectRectNear (glass.area, { 0.0f, 0.0f, 68.0f, 222.0f });
    EXPECT_FLOAT_EQ (glass.cornerSize, 4.0f);
    // The glass gradient fades over the top 67 pixels of the full component.
    gatetest::expectGradient (glass, false, { 34.0f, 0.0f }, { 34.0f, 67.0f }, { { 0.0, 0x0fffffff }, { 1.0, 0x00ffffff } });
}

// Segment i is lit only while the level (value / 24 x n) is strictly above i.
TEST (VerticalGRMeter, LitSegmentsFollowTheValue)
{
    // 0.5 dB gives a level of 0.5 / 24 × 25 ≈ 0.52, which is enough to light segment 0. 23.99 dB
    // gives about 24.99, which is above 24, so all 25 segments light.
    const std::pair<float, int> cases[] = {
        { 0.0f, 0 },
        { 0.5f, 1 },      // level 0.52
        { 12.0f, 13 },    // level 12.5
        { 23.99f, 25 },
        { 24.0f, 25 },
    };

    for (const auto& [valueDb, numLit] : cases)
    {
        SCOPED_TRACE ("value " + std::to_string (valueDb));
        const auto segments = segmentsOf (paintMeter (68, 222, valueDb));
        ASSERT_EQ (segments.size(), 25u);

        for (int i = 0; i < 25; ++i)
            EXPECT_EQ (segments[(size_t) i].colour().getAlpha(), i < numLit ? 0x85 : 0x0f) << "segment " << i;
    }

    const auto zero = paintMeter (68, 222, 0.0f);
    // At 0 the text still shows one decimal place, as "0.0 dB".
    EXPECT_TRUE (gatetest::sameGlyphRun (zero[29], expectedText ("0.0 dB", { 12, 186, 44, 24 })));
}

// The column is laid from the bar's bottom and not fitted to it: a 300-high bar holds 40
// segments reaching above the meter; a meter 48 or less high has one segment in its top margin;
// a meter 24 or less wide draws everything but the background and glass with no width.
TEST (VerticalGRMeter, ColumnGeometryAtOtherSizes)
{
    struct Case
    {
        int width, height;
        float valueDb;
        int n;
        float segmentWidth, segmentHeight, lowestY, highestY, cornerSize;
        int numLit;
    };

    // At height 348 the bar is 348 - 48 = 300 high, and 5 high segments at 8 pixel steps give 40
    // of them, from y 307 up to 307 - 39 × 8 = -5. At 3 dB the level is 3 / 24 × 40 = 5 exactly,
    // so only segments 0 to 4 light.
    const Case cases[] = {
        { 68, 348, 3.0f,  40, 44.0f, 5.0f, 307.0f, -5.0f, 2.0f, 5 },   // level exactly 5: segment 5 stays dark
        { 68, 48,  0.1f,  1,  44.0f, 4.0f, 8.0f,   8.0f,  2.0f, 1 },
        { 68, 30,  0.0f,  1,  44.0f, 4.0f, 8.0f,   8.0f,  2.0f, 0 },
        { 68, 0,   5.0f,  1,  44.0f, 4.0f, 8.0f,   8.0f,  2.0f, 1 },
        { 24, 222, 24.0f, 25, 0.0f,  4.0f, 182.0f, 14.0f, 0.0f, 25 },
        { 0,  222, 24.0f, 25, 0.0f,  4.0f, 182.0f, 14.0f, 0.0f, 25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        const auto calls = paintMeter (c.width, c.height, c.valueDb);
        const auto segments = segmentsOf (calls);
        ASSERT_EQ ((int) segments.size(), c.n) << gatetest::describe (calls);

        for (int i = 0; i < c.n; ++i)
        {
            const auto& segment = segments[(size_t) i];
            // Each step up is the segment height plus the fixed 3 pixel gap.
            gatetest::expectRectNear (segment.area, { 12.0f, c.lowestY - (float) i * (c.segmentHeight + 3.0f),
                                                      c.segmentWidth, c.segmentHeight }, 0.0f);
            EXPECT_FLOAT_EQ (segment.cornerSize, c.cornerSize);
            EXPECT_ARGB (segment.colour(), segmentColour (i, c.n).withAlpha ((juce::uint8) (i < c.numLit ? 0x85 : 0x0f)).getARGB());
        }

        // The top segment's y confirms the count and the step together.
        EXPECT_FLOAT_EQ (segments.back().area.getY(), c.highestY);

        // Without inner width nothing but the background and the glass has any area, and no text shows.
        if (c.width <= 24)
        {
            EXPECT_TRUE (std::none_of (calls.begin(), calls.end(), [] (const DrawCall& call) { return call.kind == Kind::drawGlyphs; }));

            // The loop skips the first and last calls, which are the background and the glass.
            for (size_t i = 1; i + 1 < calls.size(); ++i)
                EXPECT_EQ (calls[i].area.getWidth(), 0.0f) << toString (calls[i].kind) << " " << i;
        }
    }
}

// Paint must work on an image of any size the component can have, without crashing.
TEST (VerticalGRMeter, RendersAtTinyAndOddSizes)
{
    // The sizes are at, below and just above the 24 wide and 48 high limits seen above, plus the
    // editor size and a wide, very short meter.
    for (const auto& size : { juce::Point<int> (1, 1), juce::Point<int> (24, 48), juce::Point<int> (25, 49),
                              juce::Point<int> (68, 222), juce::Point<int> (500, 3) })
    {
        VerticalGRMeter meter;
        meter.setSize (size.x, size.y);
        meter.setValueDb (24.0f);

        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (image);
        meter.paint (g);

        // The bottom-left pixel must be fully opaque, showing that the background fill reached the
        // image.
        EXPECT_EQ (image.getPixelAt (0, size.y - 1).getAlpha(), 0xff) << size.toString();
    }
}
