#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Steinberg::Vst
{
class IAudioProcessor;
class IComponent;
class IUnitInfo;
}

namespace gatehost
{

/** A parameter change the host sends inside a block: VST3 parameter ID, sample offset, value. */
struct ParameterPoint
{
    std::uint32_t id = 0;
    int sampleOffset = 0;
    double normalisedValue = 0.0;
};

struct UnitInfo
{
    std::int32_t id = 0;
    juce::String name;
    std::int32_t programListId = -1;
};

struct ProgramList
{
    std::int32_t id = 0;
    juce::String name;
    juce::StringArray programNames;
};

/** What a host learns from an open plug-in view. */
struct ViewInfo
{
    int width = 0;
    int height = 0;
    bool resizable = false;
};

/** One instance of a VST3 plug-in, created from a bundle through JUCE's VST3 hosting, with the
    VST3 interfaces that JUCE's AudioPluginInstance does not surface: the component's raw state,
    bus arrangements, the reported latency, units and program lists, and process calls with
    several parameter points inside a block.

    All calls belong on the message thread, as in a host; the test's thread is that thread.
*/
class HostedPlugin
{
public:
    ~HostedPlugin();

    /** Loads the first audio effect of the bundle; on failure returns null and says why. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error);

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }

    /** The VST3 parameter ID behind one of the instance's parameters. */
    static std::uint32_t getParameterId (const juce::AudioProcessorParameter& parameter);

    /** Asks the component to take these arrangements (IAudioProcessor::setBusArrangements, one
        input and one output bus), as a host does before activation. True if it accepted them. */
    bool setBusArrangements (std::uint64_t input, std::uint64_t output);
    std::uint64_t getBusArrangement (bool isInput) const;

    /** Activation and deactivation as JUCE's host does them (setupProcessing, setActive, ...). */
    void activate (double sampleRate, int maximumBlockSize);
    void deactivate();

    /** The latency the component reports now (IAudioProcessor::getLatencySamples). */
    int getComponentLatencySamples() const;

    /** One block through the host's ordinary path; the host's pending parameter values go with it. */
    void process (juce::AudioBuffer<float>& buffer);
    /** One block while the host bypasses the plug-in: the host turns the plug-in's Bypass on. */
    void processBypassed (juce::AudioBuffer<float>& buffer);
    /** One block straight to IAudioProcessor::process with the given parameter points, separate
        input and output buffers and no process context. Returns the component's result. */
    bool processWithAutomation (juce::AudioBuffer<float>& buffer, const std::vector<ParameterPoint>& points);

    std::vector<UnitInfo> getUnits() const;
    std::vector<ProgramList> getProgramLists() const;

    /** The component's state exactly as IComponent::getState writes it: what a host stores. */
    juce::MemoryBlock getComponentState();
    /** Restores a component state the way a host loads a project: the component's setState, then
        the controller's setComponentState, then the host rereads every parameter. */
    void setComponentState (const juce::MemoryBlock& state);

    /** Opens the plug-in's view in a window of its own and lets it settle; nullopt, with the
        reason, when no view can be opened (no display, or the plug-in has no view). */
    std::optional<ViewInfo> openView (juce::String& error);
    /** The open view's host-side component, or null. */
    juce::AudioProcessorEditor* getView() const noexcept { return view.get(); }
    /** Runs the message loop for a while, so an open view can paint and react. */
    static void runMessageLoop (int milliseconds);
    void closeView();

private:
    HostedPlugin() = default;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    Steinberg::Vst::IComponent* component = nullptr; // owned by the instance
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPlugin)
};

} // namespace gatehost
