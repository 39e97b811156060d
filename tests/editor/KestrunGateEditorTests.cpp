#include "editor/EditorTestSupport.h"

#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace kestrungate;
using Access = KestrunGateEditorTestAccess;
using gatetest::argb;

namespace
{
    using Rect = juce::Rectangle<int>;

    juce::RangedAudioParameter& parameter (KestrunGateProcessor& p, const char* id)
    {
        auto* param = p.apvts.getParameter (id);
        jassert (param != nullptr);
        return *param;
    }

    float valueOf (KestrunGateProcessor& p, const char* id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    /** Publishes one block's worth of meter values, as the processor does after every block. */
    void publish (KestrunGateProcessor& p, float gainDb, GateState state)
    {
        GateMeters meters;
        meters.gainDb = gainDb;
        meters.state = state;
        p.meterSnapshot.update (meters);
    }

    /** The knob's editable value box: the label child that the slider shows its value in. */
    juce::Label* valueBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    /** Presses the mouse in the middle of the slider, drags it up in a few steps and lets go. */
    void dragUp (juce::Slider& slider, float pixels, juce::ModifierKeys keys)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto mods = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();

        const auto event = [&] (juce::Point<float> position, bool dragged)
        {
            return juce::MouseEvent (source, position, mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                     juce::MouseInputSource::defaultTiltY, &slider, &slider, now, start, now, 1, dragged);
        };

        constexpr int steps = 5;
        auto position = start;
        slider.mouseDown (event (start, false));

        for (int i = 1; i <= steps; ++i)
        {
            position = start.translated (0.0f, -pixels * (float) i / (float) steps);
            slider.mouseDrag (event (position, true));
        }

        slider.mouseUp (event (position, true));
    }

    /** Counts how often the whole editor, rather than a part of it, is marked for repainting. */
    struct RepaintCounter final : juce::CachedComponentImage
    {
        explicit RepaintCounter (int& countToUse) : count (countToUse) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}

        int& count;
    };

    /** Hears what the host would hear from the processor: parameter changes and gestures. */
    struct HostListener final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
        {
            lastIndex = index;
            lastValue = newValue;
            ++changes;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

        int lastIndex = -1;
        float lastValue = -1.0f;
        int changes = 0, gestureBegins = 0, gestureEnds = 0;
    };

    struct Knob
    {
        const char* id;
        juce::Slider& (*slider) (KestrunGateEditor&);
        float defaultValue, minimum, maximum;
        float movedTo;           // a value the user turns the knob to
        const char* typed;       // text typed into the value box
        float typedValue;        // what the parameter takes from it
    };

    const Knob knobs[] = {
        { "threshold", Access::thresholdSlider, -40.0f, -72.0f, 0.0f, -20.0f, "-12.5 dB", -12.5f },
        { "attack", Access::attackSlider, 1.0f, 0.1f, 20.0f, 5.0f, "7", 7.0f },
        { "release", Access::releaseSlider, 120.0f, 10.0f, 500.0f, 300.0f, "250 ms", 250.0f },
    };

    /** A processor that owns nothing but a parameter tree of the test's making. */
    class TreeOwner final : public juce::AudioProcessor
    {
    public:
        explicit TreeOwner (juce::AudioProcessorValueTreeState::ParameterLayout layout)
            : tree (*this, nullptr, "Parameters", std::move (layout))
        {
        }

        const juce::String getName() const override { return "TreeOwner"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        juce::AudioProcessorValueTreeState tree;
    };

    std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, float minimum, float maximum, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                            juce::NormalisableRange<float> (minimum, maximum),
                                                            defaultValue);
    }
}

//==============================================================================
TEST (EditorLayout, PlacesEveryAreaAndChildByTheIntegerRules)
{
    struct Case
    {
        const char* what;
        int width, height;
        Rect header, column0, column1, column2, threshold, attack, release, stateLabel, meter;
    };

    const Case cases[] = {
        { "the window's own size", 650, 420,
          { 0, 0, 650, 50 }, { 18, 70, 194, 330 }, { 228, 70, 194, 330 }, { 438, 70, 194, 330 },
          { 58, 190, 114, 114 }, { 268, 107, 114, 114 }, { 268, 272, 114, 114 },
          { 454, 356, 162, 24 }, { 501, 118, 68, 222 } },

        // The leftover pixel of the division stays empty at the right; column 3 is not widened.
        { "one pixel wider", 651, 420,
          { 0, 0, 651, 50 }, { 18, 70, 194, 330 }, { 228, 70, 194, 330 }, { 438, 70, 194, 330 },
          { 58, 190, 114, 114 }, { 268, 107, 114, 114 }, { 268, 272, 114, 114 },
          { 454, 356, 162, 24 }, { 501, 118, 68, 222 } },

        // An odd content height: the bottom half is the taller one, so only release moves.
        { "one pixel taller", 650, 421,
          { 0, 0, 650, 50 }, { 18, 70, 194, 331 }, { 228, 70, 194, 331 }, { 438, 70, 194, 331 },
          { 58, 190, 114, 114 }, { 268, 107, 114, 114 }, { 268, 273, 114, 114 },
          { 454, 357, 162, 24 }, { 501, 118, 68, 223 } },
    };

    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor.setSize (c.width, c.height);

        // A second layout run must land on exactly the same rectangles.
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE (run == 0 ? "first layout" : "second layout");

            EXPECT_EQ (Access::headerArea (editor), c.header);
            EXPECT_EQ (Access::columnArea (editor, 0), c.column0);
            EXPECT_EQ (Access::columnArea (editor, 1), c.column1);
            EXPECT_EQ (Access::columnArea (editor, 2), c.column2);
            EXPECT_EQ (Access::thresholdSlider (editor).getBounds(), c.threshold);
            EXPECT_EQ (Access::attackSlider (editor).getBounds(), c.attack);
            EXPECT_EQ (Access::releaseSlider (editor).getBounds(), c.release);
            EXPECT_EQ (Access::stateLabel (editor).getBounds(), c.stateLabel);
            EXPECT_EQ (Access::meter (editor).getBounds(), c.meter);

            editor.resized();
        }
    }
}

TEST (EditorLayout, WindowsTooSmallForTheMarginsGiveEmptyAreasAndStillPaint)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);

    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (40, 30), juce::Point<int> (67, 200) })
    {
        SCOPED_TRACE (size.toString());
        editor.setSize (size.x, size.y);

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_GE (Access::columnArea (editor, i).getWidth(), 0);
            EXPECT_GE (Access::columnArea (editor, i).getHeight(), 0);
        }

        juce::Image image (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }
}

//==============================================================================
TEST (EditorConstruction, IsAFixedWindowShowingTheStartingStateUntilTheFirstTick)
{
    KestrunGateProcessor processor;
    publish (processor, -12.0f, GateState::Open);   // not shown before the first tick

    KestrunGateEditor editor (processor);

    EXPECT_EQ (editor.getWidth(), 650);
    EXPECT_EQ (editor.getHeight(), 420);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_TRUE (Access::isTicking (editor));

    EXPECT_EQ (Access::stateLabel (editor).getText(), "CLOSED");
    EXPECT_EQ (argb (Access::stateLabel (editor).findColour (juce::Label::textColourId)), 0xcce6a532u);
    EXPECT_FALSE (Access::stateLabel (editor).isEditable());
    EXPECT_EQ (Access::meter (editor).getValueDb(), 0.0f);

    // Only the knobs carry the kit's look-and-feel; the window, meter and label keep the default.
    auto* kit = Access::knobLookAndFeel (editor);
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (&Access::thresholdSlider (editor).getLookAndFeel(), kit);
    EXPECT_EQ (&Access::attackSlider (editor).getLookAndFeel(), kit);
    EXPECT_EQ (&Access::releaseSlider (editor).getLookAndFeel(), kit);
    EXPECT_NE (&editor.getLookAndFeel(), kit);
    EXPECT_NE (&Access::meter (editor).getLookAndFeel(), kit);
    EXPECT_NE (&Access::stateLabel (editor).getLookAndFeel(), kit);
}

TEST (EditorConstruction, EveryEditorHasItsOwnLookAndFeel)
{
    KestrunGateProcessor processor;
    KestrunGateEditor first (processor);
    KestrunGateEditor second (processor);

    EXPECT_NE (Access::knobLookAndFeel (first), Access::knobLookAndFeel (second));
}

//==============================================================================
TEST (EditorTick, ShowsThePublishedGainReductionOnTheMeter)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // The engine's gain for one block, the reduction the processor publishes from it, and what
    // the meter then shows. Values the snapshot cannot carry must still show sanely.
    const struct
    {
        float gainDb;
        float shownDb;
    } cases[] = {
        { -12.5f, 12.5f },
        { -30.0f, 24.0f },   // the meter tops out at 24
        { -24.0f, 24.0f },
        { 3.0f, 0.0f },      // a boost is no reduction
        { nan, 0.0f },
        { -inf, 24.0f },     // published as the snapshot's 80 dB ceiling
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gainDb);
        KestrunGateProcessor processor;
        KestrunGateEditor editor (processor);

        publish (processor, c.gainDb, GateState::Closed);
        Access::tick (editor);

        EXPECT_EQ (Access::meter (editor).getValueDb(), c.shownDb);
    }
}

TEST (EditorTick, NamesTheStateInItsColourAndRepaintsTheWholeWindowEveryTime)
{
    const struct
    {
        std::int32_t state;
        const char* text;
        juce::uint32 colour;
    } cases[] = {
        { 0, "OPEN", 0xffffd700 },
        { 1, "HOLD", 0x99e6a532 },
        { 2, "CLOSING", 0x80ffffff },
        { 3, "CLOSED", 0x66808080 },
        { 4, "CLOSED", 0x66808080 },
        { -1, "CLOSED", 0x66808080 },
        { 0, "OPEN", 0xffffd700 },   // back from a stray value
    };

    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);
    editor.setVisible (true);

    int wholeWindowRepaints = 0;
    editor.setCachedComponentImage (new RepaintCounter (wholeWindowRepaints));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        publish (processor, 0.0f, static_cast<GateState> (c.state));

        const auto before = wholeWindowRepaints;
        Access::tick (editor);

        EXPECT_EQ (Access::stateLabel (editor).getText(), c.text);
        EXPECT_EQ (argb (Access::stateLabel (editor).findColour (juce::Label::textColourId)), c.colour);
        EXPECT_EQ (wholeWindowRepaints, before + 1);
    }

    // Nothing changed in the snapshot: the tick still repaints, which is what redraws the meter.
    const auto before = wholeWindowRepaints;
    Access::tick (editor);
    EXPECT_EQ (wholeWindowRepaints, before + 1);
}

TEST (EditorTick, TheTimerRunsEvery16MillisecondsAndDrivesTheTicks)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);
    editor.setVisible (true);

    // The interval is read rather than timed: the framework counts each interval from when the
    // previous tick was posted, so on a loaded machine a tick that waited in the queue is followed
    // by a short gap, and no wall-clock window between ticks holds there.
    EXPECT_TRUE (Access::isTicking (editor));
    EXPECT_EQ (Access::tickIntervalMs (editor), 16);

    // The running timer, not only a direct call, brings the snapshot to the window ...
    publish (processor, -6.0f, GateState::Hold);
    EXPECT_TRUE (gatetest::pumpMessagesUntil ([&] { return Access::stateLabel (editor).getText() == "HOLD"; },
                                              gatetest::patientWaitMs));
    EXPECT_EQ (Access::meter (editor).getValueDb(), 6.0f);

    // ... and keeps ticking, each tick repainting the whole window.
    int repaints = 0;
    editor.setCachedComponentImage (new RepaintCounter (repaints));
    EXPECT_TRUE (gatetest::pumpMessagesUntil ([&] { return repaints >= 10; }, gatetest::patientWaitMs));
}

//==============================================================================
TEST (EditorKnobs, TakeTheirParametersRangeDefaultAndValue)
{
    KestrunGateProcessor processor;
    parameter (processor, "release").setValueNotifyingHost (parameter (processor, "release").convertTo0to1 (200.0f));

    KestrunGateEditor editor (processor);

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.id);
        auto& slider = knob.slider (editor);

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_FLOAT_EQ ((float) slider.getMinimum(), knob.minimum);
        EXPECT_FLOAT_EQ ((float) slider.getMaximum(), knob.maximum);
        EXPECT_FLOAT_EQ ((float) slider.getDoubleClickReturnValue(), knob.defaultValue);
        EXPECT_NEAR (slider.getValue(), valueOf (processor, knob.id), 1e-3);
    }

    EXPECT_NEAR (Access::releaseSlider (editor).getValue(), 200.0, 1e-3);
}

TEST (EditorKnobs, DraggingAKnobMovesItsParameterAsOneGestureTheHostSees)
{
    // Dragging up 50 px: a plain drag is absolute, a fifth of the travel; with Shift held it is
    // velocity-based and finer.
    const struct
    {
        const char* what;
        juce::ModifierKeys keys;
        double minimumMove, maximumMove;
    } drags[] = {
        { "plain", juce::ModifierKeys(), 0.2 - 1e-4, 0.2 + 1e-4 },
        { "with shift", juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 1e-4, 0.1 },
    };

    for (const auto& drag : drags)
    {
        for (const auto& knob : knobs)
        {
            SCOPED_TRACE (std::string (drag.what) + " drag of " + knob.id);
            KestrunGateProcessor processor;
            KestrunGateEditor editor (processor);
            HostListener host;
            processor.addListener (&host);

            auto& param = parameter (processor, knob.id);
            const auto before = param.getValue();
            dragUp (knob.slider (editor), 50.0f, drag.keys);
            const auto moved = param.getValue() - before;

            EXPECT_GE (moved, drag.minimumMove);
            EXPECT_LE (moved, drag.maximumMove);
            EXPECT_EQ (host.lastIndex, param.getParameterIndex());
            EXPECT_EQ (host.gestureBegins, 1);
            EXPECT_EQ (host.gestureEnds, 1);

            // The other knobs' parameters stay where they were.
            for (const auto& other : knobs)
            {
                if (&other != &knob)
                {
                    EXPECT_FLOAT_EQ (valueOf (processor, other.id), other.defaultValue) << other.id;
                }
            }

            processor.removeListener (&host);
        }
    }
}

TEST (EditorKnobs, FollowTheHostsParameterChangesFromAnyThread)
{
    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.id);
        KestrunGateProcessor processor;
        KestrunGateEditor editor (processor);
        auto& param = parameter (processor, knob.id);
        auto& slider = knob.slider (editor);

        // On the message thread the knob follows at once.
        param.setValueNotifyingHost (param.convertTo0to1 (knob.movedTo));
        EXPECT_NEAR (slider.getValue(), knob.movedTo, 1e-3);

        // From the audio thread, as a host's automation arrives, it follows on the message thread.
        std::thread hostThread ([&] { param.setValueNotifyingHost (param.convertTo0to1 (knob.defaultValue)); });
        hostThread.join();

        EXPECT_TRUE (gatetest::pumpMessagesUntil ([&] { return std::abs (slider.getValue() - knob.defaultValue) < 1e-3; },
                                                  gatetest::patientWaitMs));
    }
}

TEST (EditorKnobs, ValueBoxShowsAndAcceptsTheParametersText)
{
    KestrunGateProcessor processor;
    KestrunGateEditor editor (processor);

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.id);
        auto& slider = knob.slider (editor);
        auto* box = valueBoxOf (slider);
        ASSERT_NE (box, nullptr);

        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (box->getText(), parameter (processor, knob.id).getCurrentValueAsText());

        box->setText (knob.typed, juce::sendNotificationSync);

        EXPECT_NEAR (valueOf (processor, knob.id), knob.typedValue, 1e-3f);
        EXPECT_EQ (box->getText(), parameter (processor, knob.id).getCurrentValueAsText());
    }

    EXPECT_EQ (valueBoxOf (Access::thresholdSlider (editor))->getText(), "-12.5 dB");
}

TEST (EditorKnobs, AParameterMissingFromTheTreeLeavesOnlyItsKnobUnbound)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParameter ("threshold", -72.0f, 0.0f, -40.0f));
    layout.add (floatParameter ("release", 10.0f, 500.0f, 120.0f));
    TreeOwner owner (std::move (layout));

    KestrunGateProcessor processor;

    auto editor = Access::makeWithTree (processor, owner.tree);
    auto& attack = Access::attackSlider (*editor);

    // The unbound knob moves nothing and follows nothing.
    auto& attackParameter = parameter (processor, "attack");
    const auto knobBefore = attack.getValue();
    attackParameter.setValueNotifyingHost (0.9f);
    EXPECT_EQ (attack.getValue(), knobBefore);

    attack.setValue (attack.getMinimum() + 0.25 * (attack.getMaximum() - attack.getMinimum()), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (attackParameter.getValue(), 0.9f);

    // The bound ones work both ways with the tree they were given.
    Access::thresholdSlider (*editor).setValue (-30.0, juce::sendNotificationSync);
    EXPECT_NEAR (owner.tree.getRawParameterValue ("threshold")->load(), -30.0f, 1e-3f);

    owner.tree.getParameter ("release")->setValueNotifyingHost (1.0f);
    EXPECT_NEAR (Access::releaseSlider (*editor).getValue(), 500.0, 1e-3);

    // The editor's own processor is not touched by them.
    EXPECT_FLOAT_EQ (valueOf (processor, "threshold"), -40.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "release"), 120.0f);
}
