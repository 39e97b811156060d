#pragma once

#include <juce_graphics/juce_graphics.h>

/** The kit's named colours. Every entry is opaque; a user that needs a translucent shade keeps
    the red, green and blue and replaces the alpha at the point of use with juce::Colour::withAlpha,
    never multiplying it.

    Like juce::Colours, the constants are plain namespace-scope consts, so every translation unit
    gets its own copy initialised before its own statics and no initialisation order can bite.
*/
namespace KestrunUI::Palette
{

const juce::Colour capHighlight  { 0xff222222 };  // knob cap gradient, top
const juce::Colour background    { 0xff050505 };  // look-and-feel background, knob body dark end, meter, popup menus
const juce::Colour meterLow      { 0xff602020 };  // the meter's lowest segment
const juce::Colour accent        { 0xffe6a532 };  // knob ring, meter text, toggled buttons, menu highlight, combo arrow
const juce::Colour cornerDot     { 0xff2a2a2a };  // the editor's corner dots
const juce::Colour knobHighlight { 0xff2b2b2b };  // knob body gradient, light end
const juce::Colour shadow        { 0xff0a0a0a };  // knob cap gradient, bottom; button body
const juce::Colour panel         { 0xff0d0d0d };  // the editor's panels; combo-box body
const juce::Colour gold          { 0xffffd700 };  // the meter's top segment

} // namespace KestrunUI::Palette
