#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KestrunUI::Meters
{

/** A segmented vertical gain-reduction meter for 0 to 24 dB, with the value written under it.

    It draws the last value set and never repaints itself: whoever sets the value repaints.
    No ballistics, no peak hold, no timer. Message thread only.
*/
class VerticalGRMeter : public juce::Component
{
public:
    // Declared because the non-copyable macro suppresses the implicit default constructor.
    VerticalGRMeter() = default;

    /** Stores the value limited to 0..24 dB; NaN, infinities and negative values give 0. */
    void setValueDb (float newValueDb) noexcept;

    float getValueDb() const noexcept { return valueDb; }

    void paint (juce::Graphics&) override;

private:
    float valueDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalGRMeter)
};

} // namespace KestrunUI::Meters
