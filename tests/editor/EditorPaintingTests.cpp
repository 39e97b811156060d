/*
 * Checks the editor's painting by recording its drawing calls through gatetest::recordDrawing and
 * comparing them with expected tables. Shapes are checked by kind, area, corner size, line
 * thickness and colour, in order, along with the points and stops of each gradient. Each text is
 * compared as a glyph run against a reference drawn with the same font, area, justification and
 * colour. withoutText and textOnly split a recording so that shapes and text are checked
 * separately. A final test renders a full snapshot, checks two pixels, and writes a PNG only when
 * GATE_TEST_OUTPUT_DIR is set.
 */
#include "editor/EditorTestSupport.h"
#include "ui/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

using namespace kestrungate;
using gatetest::argb;
using gatetest::DrawCall;
using Kind = DrawCall::Kind;

namespace
{
    using RectF = juce::Rectangle<float>;

    // Calls paint directly, so child components such as the sliders and the meter add nothing to
    // the recording.
    std::vector<DrawCall> recordEditorPaint (KestrunGateEditor& editor)
    {
        return gatetest::recordDrawing ([&] (juce::Graphics& g) { editor.paint (g); }, editor.getLocalBounds());
    }

    // Keeps every call except glyph runs, in their order, so shape indices match the expected
    // table whatever text is drawn.
    std::vector<DrawCall> withoutText (const std::vector<DrawCall>& calls)
    {
        std::vector<DrawCall> result;
        for (const auto& call : calls)
            if (call.kind != Kind::drawGlyphs)
                result.push_back (call);
        return result;
    }

    // The complement of withoutText: only glyph runs, in drawing order.
    std::vector<DrawCall> textOnly (const std::vector<DrawCall>& calls)
    {
        std::vector<DrawCall> result;
        for (const auto& call : calls)
            if (call.kind == Kind::drawGlyphs)
                result.push_back (call);
        return result;
    }

    // Zero is fully transparent black, which no solid fill in the table uses, so it can mark the
    // rows whose fill must be a gradient.
    constexpr juce::uint32 gradientFill = 0;   // marks a call whose fill is checked as a gradient
}

//==============================================================================
TEST (EditorPainting, DrawsBackgroundPanelsGlowsAndDotsInOrderAndInPlace)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);

    // Panels start at x 18, 228 and 438, each 194 wide with 16 px between them, and each border's
    // rectangle is its panel shrunk by 1 px on every side. The dots are 8 px with an 8 px margin:
    // 650 - 8 - 8 = 634 and 420 - 8 - 8 = 404.
    const struct
    {
        Kind kind;
        RectF area;
        float cornerSize;
        float thickness;
        juce::uint32 colour;
    } expected[] = {
        { Kind::fillAll, { 0, 0, 650, 420 }, 0, 0, 0xff0d0d0d },             // background
        { Kind::fillAll, { 0, 0, 650, 420 }, 0, 0, gradientFill },           // vignette
        { Kind::fillRect, { 0, 49, 650, 1 }, 0, 0, 0x0fffffff },             // header line

        // Every panel complete (fill, shade, border) before the next one starts.
        { Kind::fillRoundedRectangle, { 18, 70, 194, 330 }, 10, 0, 0xff0d0d0d },
        { Kind::fillRoundedRectangle, { 18, 70, 194, 330 }, 10, 0, gradientFill },
        { Kind::drawRoundedRectangle, { 19, 71, 192, 328 }, 10, 1, 0x59000000 },
        { Kind::fillRoundedRectangle, { 228, 70, 194, 330 }, 10, 0, 0xff0d0d0d },
        { Kind::fillRoundedRectangle, { 228, 70, 194, 330 }, 10, 0, gradientFill },
        { Kind::drawRoundedRectangle, { 229, 71, 192, 328 }, 10, 1, 0x59000000 },
        { Kind::fillRoundedRectangle, { 438, 70, 194, 330 }, 10, 0, 0xff0d0d0d },
        { Kind::fillRoundedRectangle, { 438, 70, 194, 330 }, 10, 0, gradientFill },
        { Kind::drawRoundedRectangle, { 439, 71, 192, 328 }, 10, 1, 0x59000000 },

        // Glows over all three panels, from the borders' inner edges.
        { Kind::fillRoundedRectangle, { 19.5f, 71.5f, 191, 327 }, 9, 0, gradientFill },
        { Kind::fillRoundedRectangle, { 229.5f, 71.5f, 191, 327 }, 9, 0, gradientFill },
        { Kind::fillRoundedRectangle, { 439.5f, 71.5f, 191, 327 }, 9, 0, gradientFill },

        // Corner dots: top-left, top-right, bottom-left, bottom-right.
        { Kind::fillEllipse, { 8, 8, 8, 8 }, 0, 0, 0xff2a2a2a },
        { Kind::fillEllipse, { 634, 8, 8, 8 }, 0, 0, 0xff2a2a2a },
        { Kind::fillEllipse, { 8, 404, 8, 8 }, 0, 0, 0xff2a2a2a },
        { Kind::fillEllipse, { 634, 404, 8, 8 }, 0, 0, 0xff2a2a2a },
    };

    const auto calls = recordEditorPaint (editor);
    const auto shapes = withoutText (calls);
    // ASSERT stops the test on a count mismatch, so the loop never reads past the end of expected.
    ASSERT_EQ (shapes.size(), std::size (expected));

    for (size_t i = 0; i < shapes.size(); ++i)
    {
        SCOPED_TRACE ("shape " + std::to_string (i) + ": " + gatetest::toString (expected[i].kind));
        const auto& call = shapes[i];
        const auto& e = expected[i];

        EXPECT_EQ (call.kind, e.kind);
        // Areas and sizes are compared exactly; every expected number is a whole or half pixel.
        EXPECT_EQ (call.area, e.area);
        EXPECT_EQ (call.cornerSize, e.cornerSize);
        EXPECT_EQ (call.thickness, e.thickness);

        if (e.colour == gradientFill)
            EXPECT_TRUE (call.isGradient());
        else
            EXPECT_EQ (argb (call.colour()), e.colour);
    }

    // All text comes after every shape.
    size_t lastShape = 0, firstText = calls.size();
    // lastShape ends at the index of the last non-text call and firstText at the first glyph run;
    // with no text, firstText stays at calls.size() and the check still passes.
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (calls[i].kind == Kind::drawGlyphs)
            firstText = std::min (firstText, i);
        else
            lastShape = i;
    }
    EXPECT_LT (lastShape, firstText);
}

TEST (EditorPainting, GradientsRunBetweenTheirCornersInTheirColours)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);
    const auto shapes = withoutText (recordEditorPaint (editor));
    // 19 is the size of the previous test's table, and the indices below count through it: 1 is
    // the vignette, 4 and 10 are the first and third panels' shades, and 12 to 14 are the glows.
    ASSERT_EQ (shapes.size(), 19u);

    // A radial gradient's second point sets its radius: from (325, 210) to (0, 0) that is about
    // 387 px, which reaches all four corners. Shades run from a panel's top-left to its
    // bottom-right; glows run from the glow's bottom-left to its top-right.
    const struct
    {
        const char* what;
        size_t call;
        bool radial;
        juce::Point<float> from, to;
        std::vector<std::pair<double, juce::uint32>> stops;
    } expected[] = {
        // Transparent at the centre, reaching its dark colour where the corners lie.
        { "vignette", 1, true, { 325, 210 }, { 0, 0 }, { { 0.0, 0x00000000 }, { 1.0, 0xa6000000 } } },
        { "shade of column 1", 4, false, { 18, 70 }, { 212, 400 }, { { 0.0, 0x8c000000 }, { 1.0, 0x04ffffff } } },
        { "shade of column 3", 10, false, { 438, 70 }, { 632, 400 }, { { 0.0, 0x8c000000 }, { 1.0, 0x04ffffff } } },
        { "glow of column 1", 12, false, { 19.5f, 398.5f }, { 210.5f, 71.5f },
          { { 0.0, 0x1349c6a5 }, { 0.45, 0x0849c6a5 }, { 1.0, 0x00000000 } } },
        { "glow of column 2", 13, false, { 229.5f, 398.5f }, { 420.5f, 71.5f },
          { { 0.0, 0x13e16bff }, { 0.45, 0x08e16bff }, { 1.0, 0x00000000 } } },
        { "glow of column 3", 14, false, { 439.5f, 398.5f }, { 630.5f, 71.5f },
          { { 0.0, 0x1364c7ff }, { 0.45, 0x0864c7ff }, { 1.0, 0x00000000 } } },
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.what);
        ASSERT_TRUE (shapes[e.call].isGradient());
        const auto& gradient = shapes[e.call].gradient();

        EXPECT_EQ (gradient.isRadial, e.radial);
        EXPECT_EQ (gradient.point1, e.from);
        EXPECT_EQ (gradient.point2, e.to);
        // An identity transform means the points above are the editor's own coordinates, not
        // mapped through anything.
        EXPECT_TRUE (shapes[e.call].fill.transform.isIdentity());

        ASSERT_EQ ((size_t) gradient.getNumColours(), e.stops.size());
        for (size_t i = 0; i < e.stops.size(); ++i)
        {
            EXPECT_NEAR (gradient.getColourPosition ((int) i), e.stops[i].first, 1e-9) << "stop " << i;
            EXPECT_EQ (argb (gradient.getColour ((int) i)), e.stops[i].second) << "stop " << i;
        }
    }
}

TEST (EditorPainting, WritesTheTitleInTwoPassesAndTheCaptionsOverTheirKnobs)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);

    // The reference fonts are built from the same options, so matching glyph runs show that the
    // editor used these sizes and styles.
    const juce::Font title (juce::FontOptions ({}, 15.0f, juce::Font::bold));
    const juce::Font caption (juce::FontOptions ({}, 10.5f, juce::Font::plain));
    using juce::Justification;

    const struct
    {
        const char* text;
        juce::Rectangle<int> area;
        // A reference to one of the two fonts above, which outlive the table.
        const juce::Font& font;
        Justification justification;
        juce::uint32 colour;
    } expected[] = {
        // Shadow pass, then the main pass 1 px up and to the left; the suffix starts 74 px in.
        { "KESTRUN", { 16, 17, 618, 33 }, title, Justification::left, 0x66000000 },
        { "// GATE", { 90, 17, 544, 33 }, title, Justification::left, 0x66000000 },
        { "KESTRUN", { 15, 16, 618, 33 }, title, Justification::left, 0xe6ffffff },
        { "// GATE", { 89, 16, 544, 33 }, title, Justification::left, 0xffe6a532 },

        // Each knob caption as wide as its knob and ending 9 px above it.
        { "THRESHOLD", { 58, 165, 114, 16 }, caption, Justification::centred, 0xb249c6a5 },
        { "ATTACK", { 268, 82, 114, 16 }, caption, Justification::centred, 0xb2e16bff },
        { "RELEASE", { 268, 247, 114, 16 }, caption, Justification::centred, 0xb2e16bff },
        { "OUTPUT", { 438, 78, 194, 16 }, caption, Justification::centred, 0xb264c7ff },
    };

    // The reference goes through the same recorder, so the expected glyph positions come from the
    // framework's own layout of each text rather than being written by hand.
    const auto reference = textOnly (gatetest::recordDrawing ([&] (juce::Graphics& g)
    {
        for (const auto& e : expected)
        {
            g.setFont (e.font);
            g.setColour (juce::Colour (e.colour));
            g.drawText (e.text, e.area, e.justification, false);
        }
    }));

    const auto drawn = textOnly (recordEditorPaint (editor));
    // Checks the reference first: if any text produced more than one glyph run, indices would stop
    // lining up with the table.
    ASSERT_EQ (reference.size(), std::size (expected));   // one glyph run per text
    ASSERT_EQ (drawn.size(), reference.size());

    for (size_t i = 0; i < drawn.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_TRUE (gatetest::sameGlyphRun (drawn[i], reference[i]));
        EXPECT_EQ (argb (drawn[i].colour()), expected[i].colour);
    }
}

TEST (EditorPainting, CaptionsFollowTheLayoutRulesNotTheSlidersBounds)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);
    const auto before = textOnly (recordEditorPaint (editor));

    // Moves the attack slider far from its place; the captions must still be drawn exactly where
    // they were.
    KestrunGateEditorTestAccess::attackSlider (editor).setBounds (0, 0, 20, 20);
    const auto after = textOnly (recordEditorPaint (editor));

    ASSERT_EQ (before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE (gatetest::sameGlyphRun (before[i], after[i])) << "text " << i;
}

//==============================================================================
TEST (EditorPainting, RendersTheWholeWindowToAPicture)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);

    // A gate part-way through closing, so the meter and the state have something to show.
    GateMeters meters;
    // The snapshot is published and tick is called directly, so the editor has read it before the
    // picture is taken.
    meters.gainDb = -13.5f;
    meters.state = GateState::Closing;
    processor.meterSnapshot.update (meters);
    KestrunGateEditorTestAccess::tick (editor);

    // Knobs turned away from their defaults show their rings.
    for (const auto& [id, value] : { std::pair ("threshold", -52.0f), std::pair ("release", 240.0f) })
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Unlike the recordings above, this snapshot includes child components, so knobs, meter and
    // labels appear; at scale 1 the image matches the editor's 650 by 420 size.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 650);
    ASSERT_EQ (image.getHeight(), 420);

    // The corner dots are opaque and drawn over the vignette, so their centres show them exactly.
    EXPECT_EQ (argb (image.getPixelAt (12, 12)), 0xff2a2a2au);
    // The top-left dot's centre is (12, 12); (637, 407) is the pixel just up and to the left of
    // the bottom-right dot's centre at (638, 408).
    EXPECT_EQ (argb (image.getPixelAt (637, 407)), 0xff2a2a2au);

    const auto outputDir = juce::SystemStats::getEnvironmentVariable ("GATE_TEST_OUTPUT_DIR", {});
    // The pixel checks above have already run; only writing the picture depends on the variable.
    if (outputDir.isEmpty())
        GTEST_SKIP() << "GATE_TEST_OUTPUT_DIR is not set; the picture is not written";

    const juce::File dir (outputDir);
    // createDirectory also succeeds when the folder already exists.
    ASSERT_TRUE (dir.createDirectory());
    const auto file = dir.getChildFile ("editor.png");
    // FileOutputStream appends to an existing file, so the old picture is deleted first to get a
    // fresh PNG.
    file.deleteFile();

    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
