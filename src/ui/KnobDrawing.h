#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pieces of the rotary knob that KestrunLookAndFeel::drawRotarySlider puts together: the
    static layer that is rendered once per size into an image, and the ring and pointer that
    follow the slider on every paint.

    Angles are radians clockwise from 12 o'clock, as juce::Slider's rotary parameters are.
*/
namespace KestrunUI::KnobDrawing
{

/** The knob's radii for a drawing area; every circle uses the shorter side. */
struct Radii
{
    float base = 0.0f;  // r: the scale ticks and the drop shadow are measured from it
    float body = 0.0f;  // R: the body, its rim and the accent ring
    float cap  = 0.0f;  // Rc: the cap that carries the pointer
};

Radii radiiFor (int width, int height) noexcept;

/** (width << 16) | height, computed without signed overflow, so sizes of 65536 or more, or
    negative ones, may share a key with another size.
*/
int cacheKey (int width, int height) noexcept;

/** True when an ARGB image of this size is possible at all: both sides positive and a byte count
    that the framework's int-based image code can address.
*/
bool canMakeImage (int width, int height) noexcept;

/** Drop shadow, scale ticks, body, rim, grip lines and cap, centred in (0, 0, width, height). */
void drawStaticLayer (juce::Graphics&, int width, int height, float rotaryStartAngle, float rotaryEndAngle);

/** A new cleared ARGB image holding the static layer, or an invalid image when none can be made. */
juce::Image renderStaticLayer (int width, int height, float rotaryStartAngle, float rotaryEndAngle);

/** How strongly the accent ring shows, 0 to 1, from the slider's properties or, by default, from
    how far its value is from its double-click return value.
*/
float ringAmount (const juce::Slider&, float sliderPos);

/** The accent ring (only when the amount is above zero) and the pointer at the given angle. */
void drawRingAndPointer (juce::Graphics&, juce::Point<float> centre, Radii, float angle, float amount);

} // namespace KestrunUI::KnobDrawing
