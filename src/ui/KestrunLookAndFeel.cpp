/*
 * Draws the plug-in's dark controls on top of juce::LookAndFeel_V4: text buttons, popup menus,
 * combo boxes and rotary knobs, all in the Palette colours. Text buttons get a shadowed, bevelled
 * box that lights in the accent colour while toggled on or pressed. Menu items are measured and
 * drawn with the same font from popupMenuFont, so the width getIdealPopupMenuItemSize asks for is
 * the width drawPopupMenuItem fills. A rotary knob is drawn in two layers. Its static layer is
 * rendered by KnobDrawing once per drawing-area size into knobImageCache and then composited. The
 * ring and pointer that follow the value are painted fresh on each call.
 */
#include "ui/KestrunLookAndFeel.h"

#include "ui/KnobDrawing.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KestrunUI
{

namespace
{
    // The alpha is a byte from 0 (transparent) to 0xff (opaque); for example, 0x66 is 102/255,
    // about 40 percent.
    juce::Colour white (std::uint8_t alpha) { return juce::Colours::white.withAlpha (alpha); }
    juce::Colour black (std::uint8_t alpha) { return juce::Colours::black.withAlpha (alpha); }

    // Widths and heights that arrive negative are drawn as empty rather than mirrored.
    juce::Rectangle<float> localArea (float width, float height)
    {
        // For example, the inner area of a 3-pixel-wide button asks for a width of -1 and gets 0,
        // so the isEmpty test below skips its fill.
        return { 0.0f, 0.0f, std::max (0.0f, width), std::max (0.0f, height) };
    }
} // namespace

// The three custom colour ids get their defaults here, so a component can look them up with
// findColour.
KestrunLookAndFeel::KestrunLookAndFeel()
{
    // Only the name: the plug-in carries no typeface data, so where no "Inter" is installed the
    // framework's own choice applies.
    setDefaultSansSerifTypefaceName ("Inter");

    setColour (backgroundColourId, Palette::background);
    setColour (accentColourId, Palette::accent);
    setColour (textColourId, juce::Colours::white);
}

KestrunLookAndFeel::~KestrunLookAndFeel() = default;

//==============================================================================
void KestrunLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // Only the button's own state counts: hovering and the framework's flags change nothing.
    const auto lit = button.getToggleState() || button.isMouseButtonDown();

    // The shadow fill and the two bevel edges are drawn in every state, so the lit layers below
    // always sit on top of them.
    g.setColour (Palette::shadow);
    g.fillRoundedRectangle (localArea (w, h), 4.0f);

    // Full-size edges shifted by half a pixel, not shrunk: a dark one down-right, a light one up-left.
    g.setColour (black (0xcc));
    g.drawRoundedRectangle (localArea (w, h).translated (0.5f, 0.5f), 4.0f, 1.0f);
    g.setColour (white (0x14));
    g.drawRoundedRectangle (localArea (w, h).translated (-0.5f, -0.5f), 4.0f, 1.0f);

    // An unlit button ends after its edges: it gets neither the tinted fill nor the accent
    // outline.
    if (! lit)
        return;

    // The fill is inset by 2 pixels on each side, with a radius of 3 so that it nests inside the
    // 4-pixel outer corners. For example, a 40×20 button gets a 36×16 fill at (2, 2).
    const auto inner = localArea (w - 4.0f, h - 4.0f).translated (2.0f, 2.0f);

    if (! inner.isEmpty())
    {
        g.setColour (Palette::accent.withAlpha ((std::uint8_t) 0x33));
        g.fillRoundedRectangle (inner, 3.0f);
    }

    // The accent outline is drawn last, at full size and without an offset, over both bevel edges.
    g.setColour (Palette::accent.withAlpha ((std::uint8_t) 0xff));
    g.drawRoundedRectangle (localArea (w, h), 4.0f, 1.0f);
}

void KestrunLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The text colour follows only the toggle state, while the box also lights on a mouse press. A
    // held momentary button therefore shows a lit box with dim text.
    g.setFont (12.0f);
    g.setColour (button.getToggleState() ? Palette::accent : white (0x66));
    g.drawText (button.getButtonText(), localArea ((float) button.getWidth(), (float) button.getHeight()),
                juce::Justification::centred, false);
}

//==============================================================================
namespace
{
    // One font for both measuring and drawing keeps the measured width true to the drawn text.
    // withDefaultMetrics applies this look-and-feel's font metrics to the options.
    juce::Font popupMenuFont (const juce::LookAndFeel& lookAndFeel)
    {
        return juce::Font (lookAndFeel.withDefaultMetrics (juce::FontOptions ({}, 17.0f, juce::Font::plain)));
    }
} // namespace

void KestrunLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Palette::background);
    g.setColour (white (0x33));
    g.drawRect (localArea ((float) width, (float) height), 1.0f);
}

void KestrunLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool /*isTicked*/, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* /*icon*/, const juce::Colour* textColour)
{
    // A separator is only a 1-pixel line across the item's vertical centre, with no text and no
    // highlight.
    if (isSeparator)
    {
        const auto y = (float) area.getCentreY();
        g.setColour (white (0x2e));
        g.drawLine ((float) area.getX(), y, (float) area.getRight(), y, 1.0f);
        return;
    }

    if (isHighlighted)
    {
        g.setColour (Palette::accent.withAlpha ((std::uint8_t) 0x1f));
        g.fillRect (area);
    }

    g.setFont (popupMenuFont (*this));

    // A caller's text colour wins over the default. An inactive item keeps its hue, but its alpha
    // is replaced by 0x59 (about 35 percent) rather than scaled.
    auto colour = textColour != nullptr ? *textColour : white (0xb2);

    if (! isActive)
        colour = colour.withAlpha ((std::uint8_t) 0x59);

    g.setColour (colour);

    // The right-hand 26 pixels of the text area are kept for the sub-menu arrow.
    const auto reduced = area.reduced (10, 0);
    g.drawFittedText (text, reduced.withTrimmedRight (26), juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut takes the rightmost 90 pixels of the reduced area, or all of it when that
        // area is narrower. For example, a 200-pixel item is reduced to 180, and its shortcut gets
        // the last 90.
        const auto shortcutArea = reduced.withTrimmedLeft (std::max (0, reduced.getWidth() - 90));
        g.drawFittedText (shortcutKeyText, shortcutArea, juce::Justification::centredRight, 1);
    }

    if (hasSubMenu)
    {
        // The arrow is a right-pointing triangle 6 pixels wide and 8 tall, centred 12 pixels in
        // from the right edge, inside the 26 pixels kept free of text.
        const auto cx = (float) (area.getRight() - 12);
        const auto cy = (float) area.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (cx - 3.0f, cy - 4.0f);
        arrow.lineTo (cx - 3.0f, cy + 4.0f);
        arrow.lineTo (cx + 3.0f, cy);
        arrow.closeSubPath();
        g.fillPath (arrow);
    }
}

void KestrunLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 10;
        return;
    }

    // A standard height of zero or less falls back to 24. The width is the text's width rounded
    // up, plus 80; for example, 63.2 pixels of text asks for 144.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : 24;
    idealWidth = (int) std::ceil (juce::GlyphArrangement::getStringWidth (popupMenuFont (*this), text)) + 80;
}

//==============================================================================
void KestrunLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                       int, int, int, int, juce::ComboBox&)
{
    const auto body = localArea ((float) width, (float) height);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (white (0x33));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);

    // The down arrow is 8 pixels wide and 6 tall, centred 16 pixels in from the right edge, in the
    // 24 pixels that positionComboBoxText keeps clear of the label.
    const auto cx = (float) width - 16.0f;
    const auto cy = (float) height * 0.5f;

    juce::Path arrow;
    arrow.startNewSubPath (cx - 4.0f, cy - 3.0f);
    arrow.lineTo (cx + 4.0f, cy - 3.0f);
    arrow.lineTo (cx, cy + 3.0f);
    arrow.closeSubPath();

    g.setColour (Palette::accent);
    g.fillPath (arrow);
}

void KestrunLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& labelToPosition)
{
    // The label is kept 2 pixels from the top, left and bottom and 24 pixels from the right, and
    // both sizes are clamped at zero. For example, a 20×10 box gives a 0×6 label at (2, 2).
    labelToPosition.setBounds (2, 2, std::max (box.getWidth() - 24, 0), std::max (box.getHeight() - 4, 0));

    // These colours and this font are set again on every layout, so they replace whatever the box
    // or label carried before.
    box.setColour (juce::ComboBox::textColourId, white (0xb2));
    labelToPosition.setJustificationType (juce::Justification::centred);
    labelToPosition.setColour (juce::Label::textColourId, white (0xb2));
    labelToPosition.setFont (juce::Font (juce::FontOptions ({}, 12.0f, juce::Font::bold)));
}

//==============================================================================
void KestrunLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    LookAndFeel_V4::drawLabel (g, label);
}

//==============================================================================
void KestrunLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    // An area without width or height gives a knob of no radius: there is nothing to draw, and no
    // image of that size could be made.
    if (width <= 0 || height <= 0)
        return;

    // On first use of a key, operator[] inserts an invalid image, and the test below replaces it.
    auto& image = knobImageCache[KnobDrawing::cacheKey (width, height)];

    // Another size may share the key; the entry then holds whichever size was drawn last.
    if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
        image = KnobDrawing::renderStaticLayer (width, height, rotaryStartAngle, rotaryEndAngle);

    // renderStaticLayer returns an invalid image when the size is too large or the allocation
    // fails. The knob is then drawn with its ring and pointer only.
    if (image.isValid())
    {
        // Images are composited at the current colour's opacity; whatever colour the caller left
        // behind must not make the knob translucent.
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) x, (float) y), false);
    }

    // The image is drawn from (x, y), so adding x and y to its centre puts the ring and pointer
    // over the static layer's centre.
    const juce::Point<float> centre ((float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f);
    // The angle is linear in sliderPos; for example, a start of -2.4, an end of 2.4 and sliderPos
    // 0.5 give 0.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    KnobDrawing::drawRingAndPointer (g, centre, KnobDrawing::radiiFor (width, height), angle,
                                     KnobDrawing::ringAmount (slider, sliderPos));
}

} // namespace KestrunUI
