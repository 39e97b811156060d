#include "ui/KestrunLookAndFeel.h"
#include "ui/KnobDrawing.h"
#include "ui/Palette.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KestrunUI;
using gatetest::DrawCall;
using Kind = gatetest::DrawCall::Kind;

namespace
{
    constexpr float startAngle = -2.4f;  // deliberately not symmetric, so swapped or mirrored angles show
    constexpr float endAngle = 2.1f;

    struct InspectableLookAndFeel : KestrunLookAndFeel
    {
        using KestrunLookAndFeel::knobImageCache;
    };

    juce::Point<float> onCircle (juce::Point<float> centre, float distance, float angle)
    {
        return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
    }

    void expectSpoke (const DrawCall& call, juce::Point<float> centre, float angle, float from, float to)
    {
        ASSERT_EQ (call.kind, Kind::drawLine);
        gatetest::expectPointNear (call.line.getStart(), onCircle (centre, from, angle));
        gatetest::expectPointNear (call.line.getEnd(), onCircle (centre, to, angle));
    }

    std::vector<DrawCall> drawKnob (KestrunLookAndFeel& lookAndFeel, juce::Slider& slider,
                                    juce::Rectangle<int> area, float sliderPos,
                                    float start = startAngle, float end = endAngle)
    {
        return gatetest::recordDrawing ([&] (juce::Graphics& g)
        {
            lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          sliderPos, start, end, slider);
        });
    }
} // namespace

//==============================================================================
// The worked example of a 114 x 90 knob: the shorter side sets every radius, the centre is the
// area's, and the six elements come in their drawing order with their own fills.
TEST (KnobStaticLayer, ElementsInOrderForA114By90Area)
{
    const auto calls = gatetest::recordDrawing ([] (juce::Graphics& g)
    {
        KnobDrawing::drawStaticLayer (g, 114, 90, startAngle, endAngle);
    });

    ASSERT_EQ (calls.size(), 1u + 25u + 2u + 28u + 1u) << gatetest::describe (calls);

    const juce::Point<float> centre (57.0f, 45.0f);
    const auto r = 34.615f, R = 29.423f, Rc = 26.481f;

    // Drop shadow: solid to r, fading out at 1.15 r.
    const auto& shadow = calls[0];
    EXPECT_EQ (shadow.kind, Kind::fillEllipse);
    gatetest::expectRectNear (shadow.area, gatetest::circleArea (centre, 39.81f));
    gatetest::expectGradient (shadow, true, centre, onCircle (centre, 39.81f, juce::MathConstants<float>::halfPi),
                              { { 0.0, 0xf2000000 }, { 1.0 / 1.15, 0xf2000000 }, { 1.0, 0x00000000 } });
    EXPECT_NEAR (shadow.gradient().point1.getDistanceFrom (shadow.gradient().point2), 1.15f * r, 0.01f);

    // Ticks: 25 from 1.18 r, every fourth one long, bright and thick, spread over the rotary angles.
    for (int i = 0; i < 25; ++i)
    {
        SCOPED_TRACE ("tick " + std::to_string (i));
        const auto& tick = calls[(size_t) (1 + i)];
        const auto major = i % 4 == 0;
        const auto angle = startAngle + (float) i / 24.0f * (endAngle - startAngle);

        expectSpoke (tick, centre, angle, 40.85f, major ? 44.31f : 42.58f);
        EXPECT_FLOAT_EQ (tick.thickness, major ? 1.5f : 1.0f);
        EXPECT_ARGB (tick.colour(), major ? 0xffffffff : 0x99ffffff);
    }

    const auto& body = calls[26];
    EXPECT_EQ (body.kind, Kind::fillEllipse);
    gatetest::expectRectNear (body.area, gatetest::circleArea (centre, R));
    gatetest::expectGradient (body, true, { 57.0f - R, 45.0f - R }, { 57.0f + R, 45.0f + R },
                              { { 0.0, 0xff2b2b2b }, { 1.0, 0xff050505 } });

    const auto& rim = calls[27];
    EXPECT_EQ (rim.kind, Kind::drawEllipse);
    gatetest::expectRectNear (rim.area, gatetest::circleArea (centre, R));
    EXPECT_FLOAT_EQ (rim.thickness, 2.0f);
    gatetest::expectGradient (rim, true, { 57.0f - R, 45.0f - R }, { 57.0f + R, 45.0f + R },
                              { { 0.0, 0x4cffffff }, { 1.0, 0xff000000 } });

    // Grip lines keep to the body, whatever the rotary angles: the first points to 12 o'clock.
    for (int i = 0; i < 28; ++i)
    {
        SCOPED_TRACE ("grip line " + std::to_string (i));
        const auto& grip = calls[(size_t) (28 + i)];
        expectSpoke (grip, centre, (float) i / 28.0f * juce::MathConstants<float>::twoPi, 24.13f, 27.07f);
        EXPECT_FLOAT_EQ (grip.thickness, 1.0f);
        EXPECT_ARGB (grip.colour(), i % 2 == 0 ? 0x2effffff : 0x14ffffff);
    }

    const auto& cap = calls[56];
    EXPECT_EQ (cap.kind, Kind::fillEllipse);
    gatetest::expectRectNear (cap.area, gatetest::circleArea (centre, Rc));
    gatetest::expectGradient (cap, false, { 57.0f, 45.0f - Rc }, { 57.0f, 45.0f + Rc },
                              { { 0.0, 0xff222222 }, { 1.0, 0xff0a0a0a } });
}

//==============================================================================
TEST (KnobRingAmount, FollowsThePropertiesThenTheDistanceFromTheDefault)
{
    struct Case
    {
        const char* name;
        juce::NamedValueSet properties;
        double minimum, maximum, doubleClickValue, value;
        float sliderPos;
        float expected;
    };

    const auto props = [] (std::initializer_list<std::pair<const char*, juce::var>> list)
    {
        juce::NamedValueSet set;
        for (const auto& [name, value] : list)
            set.set (name, value);
        return set;
    };

    const Case cases[] = {
        { "no property, value at the default",      {},                                          -72.0, 0.0, -40.0, -40.0, 0.5f, 0.0f },
        { "no property, half way to the far end",   {},                                          -72.0, 0.0, -40.0, -20.0, 0.5f, 0.5f },
        { "no property, at the far end",            {},                                          -72.0, 0.0, -40.0,   0.0, 0.5f, 1.0f },
        { "no property, at the near end",           {},                                          -72.0, 0.0, -40.0, -72.0, 0.5f, 0.8f },
        { "span 0 around the default",              {},                                          -40.0, -40.0, -40.0, -40.0, 0.5f, 0.0f },
        { "bandAmt 0",                              props ({ { "bandAmt", 0.0 } }),              -72.0, 0.0, -40.0,   0.0, 0.5f, 0.0f },
        { "bandAmt 0.25",                           props ({ { "bandAmt", 0.25 } }),             -72.0, 0.0, -40.0,   0.0, 0.5f, 0.25f },
        { "bandAmt 3 is limited to 1",              props ({ { "bandAmt", 3.0 } }),              -72.0, 0.0, -40.0, -40.0, 0.5f, 1.0f },
        { "bandAmt -1 falls to the distance rule",  props ({ { "bandAmt", -1.0 } }),             -72.0, 0.0, -40.0, -20.0, 0.9f, 0.5f },
        { "bandAmt as text",                        props ({ { "bandAmt", "0.75" } }),           -72.0, 0.0, -40.0, -40.0, 0.5f, 0.75f },
        { "from position",                          props ({ { "vv_band_from_pos", true } }),    -72.0, 0.0, -40.0, -40.0, 0.3f, 0.3f },
        { "from position above 1",                  props ({ { "vv_band_from_pos", true } }),    -72.0, 0.0, -40.0, -40.0, 1.2f, 1.0f },
        { "from position below 0",                  props ({ { "vv_band_from_pos", 1 } }),       -72.0, 0.0, -40.0, -40.0, -0.5f, 0.0f },
        { "inverted position",                      props ({ { "vv_band_from_pos_inverted", true } }), -72.0, 0.0, -40.0, -40.0, 0.25f, 0.75f },
        { "inverted position above 1",              props ({ { "vv_band_from_pos_inverted", true } }), -72.0, 0.0, -40.0, -40.0, 1.5f, 0.0f },
        { "both position flags: the first wins",    props ({ { "vv_band_from_pos", true },
                                                             { "vv_band_from_pos_inverted", true } }), -72.0, 0.0, -40.0, -40.0, 0.3f, 0.3f },
        { "position flag beats bandAmt",            props ({ { "vv_band_from_pos", true },
                                                             { "bandAmt", 0.9 } }),               -72.0, 0.0, -40.0, -40.0, 0.2f, 0.2f },
        { "false flags fall through to bandAmt",    props ({ { "vv_band_from_pos", false },
                                                             { "vv_band_from_pos_inverted", false },
                                                             { "bandAmt", 0.4 } }),               -72.0, 0.0, -40.0, -40.0, 0.2f, 0.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider slider;
        slider.setRange (c.minimum, c.maximum);
        slider.setDoubleClickReturnValue (true, c.doubleClickValue);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.getProperties() = c.properties;

        EXPECT_NEAR (KnobDrawing::ringAmount (slider, c.sliderPos), c.expected, 1.0e-5f);
    }
}

//==============================================================================
// The ring shows only above zero, growing in alpha and thickness; the pointer is always drawn and
// only gains alpha. Alphas replace the colour's own, they do not multiply it.
TEST (KnobRingAndPointer, AlphaAndThicknessFollowTheRingAmount)
{
    struct Case
    {
        float amount;
        bool ringDrawn;
        juce::uint8 ringAlpha;
        float ringThickness;
        juce::uint8 pointerAlpha;
    };

    const Case cases[] = {
        { 0.0f,    false, 0,    0.0f, 0xe6 },
        { 1.0e-7f, false, 0,    0.0f, 0xe6 },
        { 0.5f,    true,  0x3b, 3.3f, 0xf2 },
        { 1.0f,    true,  0x66, 4.2f, 0xff },
    };

    const juce::Point<float> centre (57.0f, 45.0f);
    const auto R = 29.423f, Rc = 26.481f;
    const auto sliderPos = 0.75f;
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("amount " + std::to_string (c.amount));
        KestrunLookAndFeel lookAndFeel;
        juce::Slider slider;
        slider.getProperties().set ("bandAmt", c.amount);

        gatetest::RecordingGraphicsContext context;
        {
            juce::Graphics g (context);
            lookAndFeel.drawRotarySlider (g, 0, 0, 114, 90, sliderPos, startAngle, endAngle, slider);
        }

        const auto& calls = context.getCalls();
        ASSERT_EQ (calls.size(), c.ringDrawn ? 3u : 2u) << gatetest::describe (calls);
        EXPECT_EQ (calls.front().kind, Kind::drawImage);

        if (c.ringDrawn)
        {
            const auto& ring = calls[1];
            EXPECT_EQ (ring.kind, Kind::drawEllipse);
            gatetest::expectRectNear (ring.area, gatetest::circleArea (centre, R));
            EXPECT_NEAR (ring.thickness, c.ringThickness, 1.0e-5f);
            EXPECT_ARGB (ring.colour(), (juce::uint32) c.ringAlpha << 24 | 0xe6a532);
        }

        const auto& pointer = calls.back();
        ASSERT_EQ (pointer.kind, Kind::fillPath);
        EXPECT_ARGB (pointer.colour(), (juce::uint32) c.pointerAlpha << 24 | 0xffffff);
        gatetest::expectRectNear (pointer.area, { -1.75f, 6.0f - Rc, 3.5f, 0.6f * Rc });

        // Outer end Rc - 6 from the centre along the pointer angle, inner end 0.4 Rc - 6.
        const auto toSlider = pointer.callTransform.followedBy (pointer.transform);
        gatetest::expectPointNear (juce::Point<float> (0.0f, 6.0f - Rc).transformedBy (toSlider), onCircle (centre, 20.48f, angle));
        gatetest::expectPointNear (juce::Point<float> (0.0f, 6.0f - 0.4f * Rc).transformedBy (toSlider), onCircle (centre, 4.59f, angle));

        // The pointer's colour is left behind and nothing else: no saved state, no transform.
        EXPECT_EQ (context.getSavedStateDepth(), 0);
        EXPECT_TRUE (context.getCurrentTransform().isIdentity());
        ASSERT_TRUE (context.getCurrentFill().isColour());
        EXPECT_ARGB (context.getCurrentFill().colour, (juce::uint32) c.pointerAlpha << 24 | 0xffffff);
    }
}

// Away from the origin the image's corner sits at (x, y) and the ring and pointer share its centre.
// A translucent colour left by the caller must not make the knob's image translucent.
TEST (KnobRingAndPointer, AreaAwayFromTheOriginSharesOneCentre)
{
    KestrunLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.getProperties().set ("bandAmt", 1.0);

    const auto calls = gatetest::recordDrawing ([&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::red.withAlpha (0.2f));
        lookAndFeel.drawRotarySlider (g, 30, 20, 114, 90, 0.0f, startAngle, endAngle, slider);
    });

    ASSERT_EQ (calls.size(), 3u) << gatetest::describe (calls);

    const auto& image = calls[0];
    EXPECT_EQ (image.image.getBounds(), juce::Rectangle<int> (0, 0, 114, 90));
    gatetest::expectRectNear (image.deviceBounds(), { 30.0f, 20.0f, 114.0f, 90.0f });
    EXPECT_EQ (image.colour().getAlpha(), 0xff);

    const juce::Point<float> centre (87.0f, 65.0f);
    EXPECT_EQ (image.deviceBounds().getCentre(), centre);
    gatetest::expectRectNear (calls[1].area, gatetest::circleArea (centre, 29.423f));

    const auto& pointer = calls[2];
    gatetest::expectPointNear (juce::Point<float>().transformedBy (pointer.callTransform), centre);
    gatetest::expectPointNear (juce::Point<float> (0.0f, 6.0f - 26.481f).transformedBy (pointer.callTransform),
                               onCircle (centre, 20.48f, startAngle));
}

//==============================================================================
// One image per size: rendered on the first call, then drawn as it is, even when the rotary
// angles differ. A pixel marked in the cached image survives a second call only if that call did
// not render again.
TEST (KnobImageCache, OneImagePerSizeRenderedOnce)
{
    InspectableLookAndFeel lookAndFeel;
    juce::Slider slider;
    EXPECT_TRUE (lookAndFeel.knobImageCache.empty());

    const auto first = drawKnob (lookAndFeel, slider, { 0, 0, 114, 90 }, 0.2f);
    ASSERT_EQ (lookAndFeel.knobImageCache.size(), 1u);
    auto cached = lookAndFeel.knobImageCache.at ((114 << 16) | 90);
    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (cached.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (cached.getBounds(), juce::Rectangle<int> (0, 0, 114, 90));
    EXPECT_EQ (first.front().image, cached);

    cached.setPixelAt (0, 0, juce::Colours::magenta);
    const auto marked = cached.getPixelAt (0, 0);

    const auto second = drawKnob (lookAndFeel, slider, { 40, 7, 114, 90 }, 0.9f, -1.0f, 1.0f);
    EXPECT_EQ (lookAndFeel.knobImageCache.size(), 1u);
    EXPECT_EQ (second.front().image, cached);
    EXPECT_EQ (cached.getPixelAt (0, 0), marked);

    // A new size adds an entry and leaves the old one alone.
    drawKnob (lookAndFeel, slider, { 0, 0, 60, 60 }, 0.5f);
    ASSERT_EQ (lookAndFeel.knobImageCache.size(), 2u);
    EXPECT_EQ (lookAndFeel.knobImageCache.at ((114 << 16) | 90), cached);
    EXPECT_EQ (lookAndFeel.knobImageCache.at ((60 << 16) | 60).getBounds(), juce::Rectangle<int> (0, 0, 60, 60));
}

// 65537 wide and 1 wide share a key: the entry is rendered again for whichever size comes next,
// and each call draws an image of its own size.
TEST (KnobImageCache, SizesSharingAKeyTakeTurns)
{
    InspectableLookAndFeel lookAndFeel;
    juce::Slider slider;
    const auto key = KnobDrawing::cacheKey (1, 10);
    ASSERT_EQ (key, KnobDrawing::cacheKey (65537, 10));

    juce::Image previous;

    for (const auto width : { 1, 65537, 1, 65537 })
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        const auto calls = drawKnob (lookAndFeel, slider, { 0, 0, width, 10 }, 0.5f);

        ASSERT_EQ (lookAndFeel.knobImageCache.size(), 1u);
        const auto& image = lookAndFeel.knobImageCache.at (key);
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, width, 10));
        EXPECT_NE (image, previous);
        ASSERT_FALSE (calls.empty());
        EXPECT_EQ (calls.front().image, image);
        previous = image;
    }
}

//==============================================================================
// Areas without width or height have no knob to draw and no image to make; areas too large for an
// image still get their ring and pointer. None of them may crash, in a recording or a real image.
TEST (KnobDegenerateAreas, DrawWhatCanBeDrawn)
{
    struct Case
    {
        int width, height;
        bool drawsAnything;
    };

    const Case cases[] = {
        { 0, 90, false },
        { 114, 0, false },
        { -5, 90, false },
        { 114, -1, false },
        { -3, -3, false },
        { std::numeric_limits<int>::min(), 10, false },
        { 1, 1, true },
        { 70000, 70000, true },
        { std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        InspectableLookAndFeel lookAndFeel;
        juce::Slider slider;
        slider.getProperties().set ("bandAmt", 1.0);
        const auto canMakeImage = KnobDrawing::canMakeImage (c.width, c.height);

        for (int repeat = 0; repeat < 2; ++repeat)
        {
            const auto calls = drawKnob (lookAndFeel, slider, { 3, 4, c.width, c.height }, 0.5f);

            if (! c.drawsAnything)
            {
                EXPECT_TRUE (calls.empty()) << gatetest::describe (calls);
                EXPECT_TRUE (lookAndFeel.knobImageCache.empty());
                continue;
            }

            ASSERT_FALSE (calls.empty());
            EXPECT_EQ (calls.front().kind == Kind::drawImage, canMakeImage) << gatetest::describe (calls);
            EXPECT_EQ (calls.back().kind, Kind::fillPath) << "the pointer";
        }

        juce::Image canvas (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (canvas);
        lookAndFeel.drawRotarySlider (g, 3, 4, c.width, c.height, 0.5f, startAngle, endAngle, slider);
    }

    EXPECT_FALSE (KnobDrawing::canMakeImage (70000, 70000));
    EXPECT_TRUE (KnobDrawing::canMakeImage (65537, 10));
}

// A position that gives no angle draws no pointer; the ring follows its amount, which a NaN
// position leaves at 0 and an infinite one limits to 1.
TEST (KnobDegenerateAreas, NonFinitePositionDrawsNoPointer)
{
    KestrunLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.getProperties().set ("vv_band_from_pos", true);

    const std::pair<float, std::vector<Kind>> cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), { Kind::drawImage } },
        { std::numeric_limits<float>::infinity(), { Kind::drawImage, Kind::drawEllipse } },
        { -std::numeric_limits<float>::infinity(), { Kind::drawImage } },
    };

    for (const auto& [sliderPos, kinds] : cases)
    {
        const auto calls = drawKnob (lookAndFeel, slider, { 0, 0, 114, 90 }, sliderPos);
        ASSERT_EQ (calls.size(), kinds.size()) << gatetest::describe (calls);

        for (size_t i = 0; i < kinds.size(); ++i)
            EXPECT_EQ (calls[i].kind, kinds[i]) << gatetest::describe (calls);

        juce::Image canvas (juce::Image::ARGB, 114, 90, true);
        juce::Graphics g (canvas);
        lookAndFeel.drawRotarySlider (g, 0, 0, 114, 90, sliderPos, startAngle, endAngle, slider);
    }
}

//==============================================================================
// The real renderer: the cached layer lands at (x, y) fully opaque even when the caller leaves a
// faint colour set, the pointer shows bright on the cap, the drop shadow darkens around the body
// and nothing is drawn outside the area.
TEST (KnobRendering, PixelsOfAKnobAwayFromTheOrigin)
{
    KestrunLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.getProperties().set ("bandAmt", 1.0);

    const juce::Colour backdrop (0xff3060c0);
    juce::Image canvas (juce::Image::ARGB, 150, 120, true);
    {
        juce::Graphics g (canvas);
        g.fillAll (backdrop);
        g.setColour (juce::Colours::red.withAlpha (0.1f));
        lookAndFeel.drawRotarySlider (g, 20, 15, 114, 90, 0.0f, 0.0f, 1.0f, slider);
    }

    const juce::Point<float> centre (77.0f, 60.0f);
    const auto pixel = [&] (juce::Point<float> p) { return canvas.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)); };

    // The pointer points to 12 o'clock at position 0 with these angles.
    const auto onPointer = pixel (centre.translated (0.0f, -12.0f));
    EXPECT_GT (onPointer.getBrightness(), 0.85f) << gatetest::hex (onPointer);

    // The cap beside the pointer: dark grey, opaque, not tinted by the caller's colour.
    const auto onCap = pixel (centre.translated (8.0f, 4.0f));
    EXPECT_LT (onCap.getBrightness(), 0.2f) << gatetest::hex (onCap);
    EXPECT_NEAR (onCap.getFloatRed(), onCap.getFloatBlue(), 0.02f) << gatetest::hex (onCap);

    // Inside the solid part of the drop shadow, between the body (0.85 r) and r: almost black.
    const auto inShadow = pixel (centre.translated (0.0f, 0.95f * 34.615f));
    EXPECT_LT (inShadow.getBrightness(), 0.1f) << gatetest::hex (inShadow);

    // On the ring at full strength: the accent's orange shows over the rim.
    const auto onRing = pixel (centre.translated (-29.4f, 0.0f));
    EXPECT_GT (onRing.getFloatRed(), onRing.getFloatBlue() + 0.1f) << gatetest::hex (onRing);

    for (const auto outside : { juce::Point<float> (19.0f, 60.0f), juce::Point<float> (77.0f, 14.0f),
                                juce::Point<float> (135.0f, 60.0f), juce::Point<float> (77.0f, 106.0f) })
        EXPECT_EQ (pixel (outside), backdrop) << outside.toString();
}
