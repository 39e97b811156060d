/*
 * Stores a gain-reduction value clamped to 0..24 dB and paints it as a column of segments over a
 * dark bar, with the value written in a strip underneath. paint fits the bar and the text strip
 * inside a 12 px margin, shades the bar's top and bottom edges under a clip, and lights segments
 * from the bottom up in proportion to the value. It then writes the text and lays a faint white
 * glass gradient over the whole component. setValueDb only stores the value and paint only reads
 * it, so the caller repaints after each set.
 */
#include "ui/VerticalGRMeter.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KestrunUI::Meters
{

namespace
{
    // Top of the scale: setValueDb clamps to it and paint divides by it, so a value of 24 lights
    // every segment.
    constexpr float maximumDb = 24.0f;
    constexpr float margin = 12.0f;
    constexpr float textStripHeight = 24.0f;
    constexpr float segmentGap = 3.0f;
    // Caps the segment count however tall the bar grows.
    constexpr int maximumSegments = 40;

    // Both take an 8-bit alpha, 0x00 to 0xff, not a 0..1 float.
    juce::Colour black (std::uint8_t alpha) { return juce::Colours::black.withAlpha (alpha); }
    juce::Colour white (std::uint8_t alpha) { return juce::Colours::white.withAlpha (alpha); }
} // namespace

void VerticalGRMeter::setValueDb (float newValueDb) noexcept
{
    // An infinity says nothing about how much the gain is reduced, so it shows nothing, like NaN.
    // Negative zero lands on 0 too, so the text never reads "-0.0 dB".
    if (! std::isfinite (newValueDb) || newValueDb <= 0.0f)
        valueDb = 0.0f;
    else
        valueDb = std::min (newValueDb, maximumDb);
}

void VerticalGRMeter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.fillAll (Palette::background);

    // Clamped to zero so that a component smaller than both margins gives empty areas instead of
    // negative sizes.
    const auto innerWidth = std::max (0.0f, width - 2.0f * margin);
    const auto innerHeight = std::max (0.0f, height - 2.0f * margin);
    // The text strip takes up to 24 px from the bottom of the inner area and the bar gets the
    // rest; on a short component the strip takes everything and the bar's height is zero.
    const auto textHeight = std::min (innerHeight, textStripHeight);
    const juce::Rectangle<float> textStrip (margin, margin + innerHeight - textHeight, innerWidth, textHeight);
    const juce::Rectangle<float> bar (margin, margin, innerWidth, innerHeight - textHeight);
    const auto barHeight = bar.getHeight();
    const auto bottom = bar.getBottom();
    const auto centreX = bar.getCentreX();

    g.setColour (black (0x47));
    g.fillRoundedRectangle (bar, 4.0f);

    {
        // The saved state undoes the clip at the end of the block, so the segments and text below
        // are not limited to the bar's integer bounds.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bar.toNearestInt());

        // Each shade is 18% of the bar, at least 2 px: a 200 px bar gets 36 px shades at top and
        // bottom.
        const auto shadeHeight = std::max (2.0f, std::round (barHeight * 0.18f));

        g.setGradientFill (juce::ColourGradient (black (0x73), centreX, margin,
                                                 juce::Colours::transparentBlack, centreX, margin + shadeHeight, false));
        g.fillRect (juce::Rectangle<float> (margin, margin, innerWidth, shadeHeight));

        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, centreX, bottom - shadeHeight,
                                                 black (0x59), centreX, bottom, false));
        g.fillRect (juce::Rectangle<float> (margin, bottom - shadeHeight, innerWidth, shadeHeight));
    }

    // The column is laid from the bar's bottom at a fixed pitch and is not fitted to the bar, so
    // on tall bars the top segments may reach above it.
    const auto numSegments = juce::jlimit (1, maximumSegments, (int) std::floor ((barHeight + segmentGap) / 7.0f));
    // Example: a 200 px bar gives floor(203 / 7) = 29 segments, each (200 - 28 * 3) / 29 = 4 px
    // high; the 4 px floor can make the column taller than the bar.
    const auto segmentHeight = std::max (4.0f, (barHeight - segmentGap * (float) (numSegments - 1)) / (float) numSegments);
    // Level in segments: 12 dB with 29 segments gives 14.5, and a segment is lit when the level
    // exceeds its index, so segments 0 to 14 light; 0 dB lights none.
    const auto level = valueDb / maximumDb * (float) numSegments;

    // Rounded to whole pixels; segment i's top is the lowest one's minus i times the rounded
    // height plus the gap.
    const auto w = std::round (innerWidth);
    const auto h = std::round (segmentHeight);
    const auto lowestY = std::round (bottom - segmentHeight);
    // Corner radius is at most 2 px and never more than half of either side.
    const auto cornerSize = std::min ({ h / 2.0f, w / 2.0f, 2.0f });

    for (int i = 0; i < numSegments; ++i)
    {
        // 0 for the bottom segment and 1 for the top; a single segment gets 0 rather than dividing
        // by zero.
        const auto proportion = numSegments > 1 ? (float) i / (float) (numSegments - 1) : 0.0f;
        const auto lit = level > (float) i;

        g.setColour (Palette::meterLow.interpolatedWith (Palette::gold, proportion).withAlpha (lit ? 0.52f : 0.06f));
        g.fillRoundedRectangle (margin, lowestY - (float) i * (h + segmentGap), w, h, cornerSize);
    }

    g.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain)));
    g.setColour (Palette::accent.withAlpha ((std::uint8_t) 0xd9));
    // One decimal place, so a stored 0 reads "0.0 dB".
    g.drawText (juce::String (valueDb, 1) + " dB", textStrip.toNearestInt(), juce::Justification::centred, true);

    // The sheen spans the top 30% of the whole component, margins included, fading from faint
    // white to clear.
    const auto glassHeight = std::max (2.0f, std::round (height * 0.3f));
    g.setGradientFill (juce::ColourGradient (white (0x0f), width / 2.0f, 0.0f,
                                             white (0x00), width / 2.0f, glassHeight, false));
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, width, height), 4.0f);
}

} // namespace KestrunUI::Meters
