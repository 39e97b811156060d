#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace KestrunUI
{

/** The kit's dark look-and-feel: cached rotary knobs, text buttons, popup menus and combo boxes.

    Whatever it does not draw itself is drawn as juce::LookAndFeel_V4 draws it, with that class's
    default colour scheme. Message thread only: the knob cache has no lock.
*/
class KestrunLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000100,
        accentColourId     = 0x2000101,
        textColourId       = 0x2000102
    };

    KestrunLookAndFeel();
    ~KestrunLookAndFeel() override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    //==============================================================================
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    //==============================================================================
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;

    void positionComboBoxText (juce::ComboBox& box, juce::Label& labelToPosition) override;

    //==============================================================================
    void drawLabel (juce::Graphics&, juce::Label&) override;

    //==============================================================================
    /** Draws the knob's static layer from knobImageCache, then the accent ring and the pointer. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

protected:
    /** The knob's static layer for each drawing-area size, keyed by (width << 16) | height.
        Filled only by drawRotarySlider; entries live as long as the look-and-feel.
    */
    std::unordered_map<int, juce::Image> knobImageCache;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrunLookAndFeel)
};

} // namespace KestrunUI
