#pragma once

#include "Vst3Interfaces.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace gatehost
{

/** The parameter changes a host hands to IAudioProcessor::process for one block: one queue per
    parameter, each with points at sample offsets. JUCE's host sends one value per parameter and
    block; this lets a test send several points inside a block, as automation in a DAW does.

    The host owns these objects for the duration of the process call, so reference counting is
    only a formality here.
*/
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    void addPoint (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        explicit Queue (Steinberg::Vst::ParamID idToUse) : id (idToUse) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override;
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        struct Point
        {
            Steinberg::int32 sampleOffset;
            Steinberg::Vst::ParamValue value;
        };

        Steinberg::Vst::ParamID id;
        std::vector<Point> points;
    };

    // Queues are handed out by pointer, so they must not move once created.
    std::vector<std::unique_ptr<Queue>> queues;
};

/** What a host hands to IAudioProcessor::process for one block of 32-bit audio on one input and
    one output bus: the buses point at the caller's buffers, which must outlive it, and the block
    is as long as the output. No process context. */
struct HostProcessData
{
    HostProcessData (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                     Steinberg::Vst::IParameterChanges* changes);

    Steinberg::Vst::AudioBusBuffers inputBus {}, outputBus {};
    Steinberg::Vst::ProcessData data;

    JUCE_DECLARE_NON_COPYABLE (HostProcessData)
    JUCE_DECLARE_NON_MOVEABLE (HostProcessData)
};

/** Whether a host hands the plug-in separate input and output buffers, or the same ones. */
enum class BufferUse { separate, inPlace };

/** One block straight to IAudioProcessor::process with these parameter changes and no process
    context; the output ends up in buffer. True if the component answered kResultOk. */
bool processBlock (Steinberg::Vst::IAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                   ParameterChanges& changes, BufferUse bufferUse = BufferUse::separate);

} // namespace gatehost
