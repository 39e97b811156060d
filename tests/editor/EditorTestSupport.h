#pragma once

#include "editor/KestrunGateEditor.h"

#include <functional>
#include <memory>

namespace kestrungate
{

/** Reaches the editor's private parts for the tests: its children, its layout rectangles, its tick
    and the constructor that binds the knobs to a tree of the test's choosing.
*/
struct KestrunGateEditorTestAccess
{
    static std::unique_ptr<KestrunGateEditor> makeWithTree (KestrunGateProcessor& p, juce::AudioProcessorValueTreeState& tree)
    {
        return std::unique_ptr<KestrunGateEditor> (new KestrunGateEditor (p, tree));
    }

    static void tick (KestrunGateEditor& e)                                  { e.timerCallback(); }
    static bool isTicking (KestrunGateEditor& e)                             { return e.isTimerRunning(); }
    static int tickIntervalMs (KestrunGateEditor& e)                         { return e.getTimerInterval(); }

    static juce::Slider& thresholdSlider (KestrunGateEditor& e)              { return e.thresholdSlider; }
    static juce::Slider& attackSlider (KestrunGateEditor& e)                 { return e.attackSlider; }
    static juce::Slider& releaseSlider (KestrunGateEditor& e)                { return e.releaseSlider; }
    static KestrunUI::Meters::VerticalGRMeter& meter (KestrunGateEditor& e)  { return e.grMeter; }
    static juce::Label& stateLabel (KestrunGateEditor& e)                    { return e.stateLabel; }
    static juce::Rectangle<int> headerArea (const KestrunGateEditor& e)      { return e.headerArea; }
    static juce::Rectangle<int> columnArea (const KestrunGateEditor& e, size_t i) { return e.columnAreas[i]; }
    static juce::LookAndFeel* knobLookAndFeel (const KestrunGateEditor& e)   { return e.lookAndFeel.get(); }
};

} // namespace kestrungate

namespace gatetest
{

/** How long a test waits for something that an idle machine does within milliseconds, such as a
    timer's next tick or a message posted from another thread. A wait ends as soon as its condition
    holds, so only a failing test waits this long; a machine loaded by sanitizers, parallel test
    jobs and a virtual display never runs out of it.
*/
constexpr int patientWaitMs = 20000;

/** Delivers the message thread's pending messages and timer callbacks for about the given time.
    Call on the message thread.
*/
void pumpMessagesFor (int milliseconds);

/** Delivers messages until the condition holds or the time runs out; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

/** Argb words read better than juce::Colour in a failing expectation. */
inline juce::uint32 argb (juce::Colour c)                   { return c.getARGB(); }

} // namespace gatetest
