#pragma once

#include "Vst3Module.h"

#include <cstdint>
#include <memory>

namespace Steinberg
{
class IBStream;

namespace Vst
{
class IAudioProcessor;
class IComponent;
class IEditController;
}
}

namespace gatehost
{

/** One instance of a bundle's audio effect made as a host makes it, straight through the VST3
    interfaces, with no JUCE hosting in between: the audio component from the module's factory,
    the edit controller of the class the component names, both initialised and connected to each
    other. For what JUCE's hosting keeps to itself: the streams a host hands to setState and
    getState, and the controller's own view of the parameters.

    All calls belong on the message thread, as in a host; the test's thread is that thread.
*/
class DirectInstance
{
public:
    ~DirectInstance();

    /** On failure returns null and says why. Without connectParts, the component and the
        controller are left unconnected until connect() is called, as a host may leave them. */
    static std::unique_ptr<DirectInstance> load (const juce::File& bundle, juce::String& error,
                                                 bool connectParts = true);

    /** Connects the component and the controller, both ways; true if both accepted. */
    bool connect();

    Steinberg::Vst::IComponent& getComponent() const noexcept { return *component; }
    Steinberg::Vst::IEditController& getController() const noexcept { return *controller; }
    Steinberg::Vst::IAudioProcessor& getProcessor() const noexcept { return *processor; }

    /** Loads a stored state as a host opens a project: the component's setState with the stream,
        then the controller's setComponentState with the same stream from its start. Returns what
        the component's setState answered. */
    std::int32_t restoreState (Steinberg::IBStream& stream);

    /** Prepares the component for processing as a host does: setupProcessing for realtime 32-bit
        blocks, the main input and output buses activated, setActive and setProcessing. Undone
        when the instance is destroyed or deactivated. Returns what setupProcessing answered. */
    std::int32_t activate (double sampleRate, int maximumBlockSize);

    /** setProcessing (false) and setActive (false), if active. */
    void deactivate();

    /** Ends the instance as a host does when it closes the plug-in: stops it, disconnects,
        terminates and releases the component and the controller. The module stays loaded until
        the instance is destroyed, so objects the host still holds from it (a view) can go later.
        Nothing may be called on the instance afterwards; destroying it ends it if need be. */
    void end();

    /** The VST3 parameter ID of the controller's parameter with this title; 0xffffffff if none. */
    std::uint32_t findParameterId (const juce::String& title) const;

    /** The controller's normalised value of a parameter, and its text for that value. */
    double getNormalisedValue (std::uint32_t id) const;
    juce::String getValueText (std::uint32_t id) const;

private:
    DirectInstance() = default;

    // Declared first, destroyed last: the module stays loaded until the objects it made are gone.
    std::unique_ptr<Vst3Module> module;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    bool connected = false;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectInstance)
};

} // namespace gatehost
