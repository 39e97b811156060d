#pragma once

#include "processor/KestrunGateProcessor.h"
#include "ui/KestrunLookAndFeel.h"
#include "ui/VerticalGRMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace kestrungate
{

/** The plug-in's own window: a fixed 650 x 420 editor with the threshold, attack and release knobs,
    the gain-reduction meter and the gate's state, which a 16 ms timer refreshes from the processor's
    meter snapshot.

    The knobs carry their own KestrunLookAndFeel, created with the editor and deleted with it; the
    window, the meter and the state label keep the framework's default look-and-feel.
    Message thread only.
*/
class KestrunGateEditor final : public juce::AudioProcessorEditor,
                                private juce::Timer
{
public:
    explicit KestrunGateEditor (KestrunGateProcessor&);
    ~KestrunGateEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    /** Binds the knobs to the given tree; a parameter the tree lacks leaves its knob unbound. */
    KestrunGateEditor (KestrunGateProcessor&, juce::AudioProcessorValueTreeState& parameters);

    void timerCallback() override;
    void configureKnob (juce::Slider&);

    KestrunGateProcessor& processorRef;
    std::unique_ptr<KestrunUI::KestrunLookAndFeel> lookAndFeel;

    juce::Rectangle<int> headerArea;
    std::array<juce::Rectangle<int>, 3> columnAreas;   // threshold, attack and release, output

    juce::Slider thresholdSlider;
    juce::Slider attackSlider;
    juce::Slider releaseSlider;
    KestrunUI::Meters::VerticalGRMeter grMeter;
    juce::Label stateLabel;

    // Declared after the sliders, so each is destroyed before the slider it binds.
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    std::unique_ptr<SliderAttachment> attackAttachment;
    std::unique_ptr<SliderAttachment> releaseAttachment;

    friend struct KestrunGateEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrunGateEditor)
};

} // namespace kestrungate
