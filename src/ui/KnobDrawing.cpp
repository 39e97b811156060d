/*
 * Paints a rotary knob in two parts that share their sizes through radiiFor, so the two line up
 * for one drawing-area size. drawStaticLayer paints everything that does not depend on the value,
 * back to front: drop shadow, scale ticks, body and rim, grip lines and cap. renderStaticLayer
 * renders that layer once into a transparent image that the look-and-feel caches.
 * drawRingAndPointer paints the value-dependent accent ring and pointer on top of it. ringAmount
 * sets the ring's strength from the slider's properties, or else from how far the value lies from
 * its default.
 */
#include "ui/KnobDrawing.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace KestrunUI::KnobDrawing
{

namespace
{
    // An amount at or below this draws no ring at all, rather than an almost invisible one.
    constexpr float ringThreshold = 1.0e-6f;

    juce::Colour white (std::uint8_t alpha) { return juce::Colours::white.withAlpha (alpha); }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
    }

    // A straight line along a radius, from distance 'from' to distance 'to'.
    juce::Line<float> spoke (juce::Point<float> centre, float angle, float from, float to)
    {
        return { centre.getPointOnCircumference (from, angle), centre.getPointOnCircumference (to, angle) };
    }

    void drawDropShadow (juce::Graphics& g, juce::Point<float> centre, const Radii& radii)
    {
        // For example, a base radius of 20 gives a shadow out to 23, solid up to 20.
        const auto shadowRadius = 1.15f * radii.base;
        const auto solid = juce::Colours::black.withAlpha ((std::uint8_t) 0xf2);

        // Solid out to r, then fading to nothing at 1.15 r.
        juce::ColourGradient gradient (solid, centre, juce::Colours::transparentBlack,
                                       centre.translated (shadowRadius, 0.0f), true);
        gradient.addColour (1.0 / 1.15, solid);

        g.setGradientFill (gradient);
        g.fillEllipse (circle (centre, shadowRadius));
    }

    void drawScaleTicks (juce::Graphics& g, juce::Point<float> centre, const Radii& radii,
                         float startAngle, float endAngle)
    {
        // The 25 ticks include both ends of the rotary range. Every fourth tick is major (0, 4, …
        // 24), so 7 are major, and the first and last are both major.
        constexpr int numTicks = 25;

        for (int i = 0; i < numTicks; ++i)
        {
            const auto major = (i % 4) == 0;
            const auto angle = startAngle + ((float) i / (float) (numTicks - 1)) * (endAngle - startAngle);
            // The ticks run from 1.18 of the base radius out to 1.28 (major) or 1.23 (minor),
            // inside the 1.3 margin that radiiFor leaves.
            const auto outer = (major ? 1.28f : 1.23f) * radii.base;

            g.setColour (major ? juce::Colours::white : white (0x99));
            g.drawLine (spoke (centre, angle, 1.18f * radii.base, outer), major ? 1.5f : 1.0f);
        }
    }

    void drawBodyAndRim (juce::Graphics& g, juce::Point<float> centre, const Radii& radii)
    {
        const auto body = circle (centre, radii.body);

        // Both fills are radial gradients centred on the body's top-left corner, so the highlight
        // sits at the upper left and darkens toward the lower right.
        g.setGradientFill (juce::ColourGradient (Palette::knobHighlight, body.getTopLeft(),
                                                 Palette::background, body.getBottomRight(), true));
        g.fillEllipse (body);

        g.setGradientFill (juce::ColourGradient (white (0x4c), body.getTopLeft(),
                                                 juce::Colours::black, body.getBottomRight(), true));
        g.drawEllipse (body, 2.0f);
    }

    void drawGripLines (juce::Graphics& g, juce::Point<float> centre, const Radii& radii)
    {
        // The 28 short spokes run from 0.82 to 0.92 of the body radius, alternating between two
        // alphas.
        constexpr int numLines = 28;

        for (int i = 0; i < numLines; ++i)
        {
            // The grip is part of the body, not of the scale: it ignores the rotary angles.
            const auto angle = (float) i / (float) numLines * juce::MathConstants<float>::twoPi;

            g.setColour (white ((i % 2) == 0 ? 0x2e : 0x14));
            g.drawLine (spoke (centre, angle, 0.82f * radii.body, 0.92f * radii.body), 1.0f);
        }
    }

    void drawCap (juce::Graphics& g, juce::Point<float> centre, const Radii& radii)
    {
        // A linear, vertical gradient from the highlight at the cap's top to the shadow colour at
        // its bottom.
        g.setGradientFill (juce::ColourGradient (Palette::capHighlight, centre.translated (0.0f, -radii.cap),
                                                 Palette::shadow, centre.translated (0.0f, radii.cap), false));
        g.fillEllipse (circle (centre, radii.cap));
    }

    bool hasPixels (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        return pixels.data != nullptr;
    }
} // namespace

Radii radiiFor (int width, int height) noexcept
{
    Radii radii;
    // The base radius is half the shorter side divided by 1.3, so that the major ticks at 1.28
    // base fit inside the area. For example, 100×80 gives a base of about 30.77, a body of 26.15
    // and a cap of 23.54.
    radii.base = (float) std::min (width, height) * 0.5f / 1.3f;
    radii.body = 0.85f * radii.base;
    radii.cap = 0.9f * radii.body;
    return radii;
}

int cacheKey (int width, int height) noexcept
{
    // The width goes into the upper 16 bits and the height into the lower ones; for example,
    // 120×90 gives 7864410.
    return (int) (((std::uint32_t) width << 16) | (std::uint32_t) height);
}

bool canMakeImage (int width, int height) noexcept
{
    constexpr int bytesPerPixel = 4;

    // The pixel count times 4 bytes must fit in an int; for example, 40000×20000 needs 800 million
    // pixels, more than the 536870911 allowed, so it is refused.
    return width > 0 && height > 0
        && (std::int64_t) width * height <= std::numeric_limits<int>::max() / bytesPerPixel;
}

void drawStaticLayer (juce::Graphics& g, int width, int height, float rotaryStartAngle, float rotaryEndAngle)
{
    const juce::Point<float> centre ((float) width * 0.5f, (float) height * 0.5f);
    const auto radii = radiiFor (width, height);

    drawDropShadow (g, centre, radii);
    drawScaleTicks (g, centre, radii, rotaryStartAngle, rotaryEndAngle);
    drawBodyAndRim (g, centre, radii);
    drawGripLines (g, centre, radii);
    drawCap (g, centre, radii);
}

juce::Image renderStaticLayer (int width, int height, float rotaryStartAngle, float rotaryEndAngle)
{
    if (! canMakeImage (width, height))
        return {};

    // The image is cleared to transparent, so everything outside the shadow stays see-through when
    // it is composited.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::NativeImageType());

    // An allocation that failed leaves an image object without pixels; drawing into it would crash.
    if (! image.isValid() || ! hasPixels (image))
        return {};

    {
        // The Graphics lives in its own scope, so painting is finished before the image is
        // returned.
        juce::Graphics g (image);
        drawStaticLayer (g, width, height, rotaryStartAngle, rotaryEndAngle);
    }

    return image;
}

float ringAmount (const juce::Slider& slider, float sliderPos)
{
    const auto& properties = slider.getProperties();

    // The sources are tried in order: the position flag, then the inverted flag, then a bandAmt of
    // zero or more (capped at 1), and last the distance from the default.
    if ((bool) properties.getWithDefault ("vv_band_from_pos", false))
        return juce::jlimit (0.0f, 1.0f, sliderPos);

    if ((bool) properties.getWithDefault ("vv_band_from_pos_inverted", false))
        return juce::jlimit (0.0f, 1.0f, 1.0f - sliderPos);

    const auto bandAmount = (float) (double) properties.getWithDefault ("bandAmt", -1.0);

    if (bandAmount >= 0.0f)
        return std::min (1.0f, bandAmount);

    // By default the ring shows how far the knob has been turned from its default, reaching full
    // strength at the end of the range that lies farther from it.
    const auto home = slider.getDoubleClickReturnValue();
    const auto range = slider.getRange();
    const auto span = std::max (std::abs (range.getEnd() - home), std::abs (home - range.getStart()));

    // For example, a range of 0 to 100 with a default of 20 gives a span of 80, so a value of 60
    // gives 0.5.
    if (span > 0.0)
        return (float) std::min (1.0, std::abs (slider.getValue() - home) / span);

    return 0.0f;
}

void drawRingAndPointer (juce::Graphics& g, juce::Point<float> centre, Radii radii, float angle, float amount)
{
    // A NaN position would otherwise give a NaN alpha.
    if (! (amount >= 0.0f))
        amount = 0.0f;

    if (amount > ringThreshold)
    {
        // The ring's alpha grows from 0.06 to 0.40 and its thickness from 2.4 to 4.2 pixels as the
        // amount goes from 0 to 1.
        g.setColour (Palette::accent.withAlpha (0.06f + 0.34f * amount));
        g.drawEllipse (circle (centre, radii.body), 2.4f + 1.8f * amount);
    }

    g.setColour (juce::Colours::white.withAlpha (0.9f + 0.1f * amount));

    // A pointer at a non-finite angle has no place to go; the renderer must never see NaN geometry.
    if (! std::isfinite (angle))
        return;

    juce::Path pointer;
    // The pointer is a 3.5-pixel-wide bar centred on x = 0. It starts 6 pixels inside the cap's
    // edge and, at angle 0, points up along negative y, which matches the angle convention of the
    // ticks. It is then rotated and moved onto the centre.
    pointer.addRoundedRectangle (-1.75f, 6.0f - radii.cap, 3.5f, 0.6f * radii.cap, 1.0f);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));
}

} // namespace KestrunUI::KnobDrawing
