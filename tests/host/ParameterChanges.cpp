/*
 * Builds the per-block parameter changes that a VST3 host passes to IAudioProcessor::process,
 * along with process data that points at JUCE buffers. addPoint finds or creates the queue for a
 * parameter ID through addParameterData, then inserts the point into that queue in offset order.
 * processBlock wraps the changes and one input and one output bus in HostProcessData and calls
 * process once.
 */
#include "ParameterChanges.h"

#include <algorithm>

namespace gatehost
{

void ParameterChanges::addPoint (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset,
                                 Steinberg::Vst::ParamValue value)
{
    // The indices the interface reports back are not needed here.
    Steinberg::int32 queueIndex = 0;
    Steinberg::int32 pointIndex = 0;

    if (auto* queue = addParameterData (id, queueIndex))
        queue->addPoint (sampleOffset, value, pointIndex);
}

Steinberg::int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    return static_cast<Steinberg::int32> (queues.size());
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (Steinberg::int32 index)
{
    // Out-of-range indices, including negative ones, yield null rather than touching the vector.
    return juce::isPositiveAndBelow (index, getParameterCount()) ? queues[static_cast<size_t> (index)].get()
                                                                 : nullptr;
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Steinberg::Vst::ParamID& id,
                                                                                Steinberg::int32& index)
{
    // The linear search gives each ID a single queue. For example, points for IDs 5, 7, 5 produce
    // two queues, and the second 5 reuses index 0.
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = static_cast<Steinberg::int32> (i);
            return queues[i].get();
        }
    }

    queues.push_back (std::make_unique<Queue> (id));
    // The new queue is last, so its index is the count minus one.
    index = getParameterCount() - 1;
    return queues.back().get();
}

Steinberg::tresult PLUGIN_API ParameterChanges::queryInterface (const Steinberg::TUID queriedIid, void** obj)
{
    return queryOwnInterface<Steinberg::Vst::IParameterChanges> (this, queriedIid, obj);
}

Steinberg::int32 PLUGIN_API ParameterChanges::Queue::getPointCount()
{
    return static_cast<Steinberg::int32> (points.size());
}

Steinberg::tresult PLUGIN_API ParameterChanges::Queue::getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                                 Steinberg::Vst::ParamValue& value)
{
    if (! juce::isPositiveAndBelow (index, getPointCount()))
        return Steinberg::kInvalidArgument;

    const auto& point = points[static_cast<size_t> (index)];
    sampleOffset = point.sampleOffset;
    value = point.value;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ParameterChanges::Queue::addPoint (Steinberg::int32 sampleOffset,
                                                                 Steinberg::Vst::ParamValue value,
                                                                 Steinberg::int32& index)
{
    // Points are kept in time order, as the format requires of a queue.
    auto it = std::upper_bound (points.begin(), points.end(), sampleOffset,
                                [] (Steinberg::int32 offset, const Point& p) { return offset < p.sampleOffset; });
    // upper_bound places an equal offset after existing ones, so same-offset points keep arrival
    // order. Adding offsets 10, 0, 10 gives 0, 10, 10, and the last call reports index 2.
    it = points.insert (it, { sampleOffset, value });
    index = static_cast<Steinberg::int32> (std::distance (points.begin(), it));
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ParameterChanges::Queue::queryInterface (const Steinberg::TUID queriedIid, void** obj)
{
    return queryOwnInterface<Steinberg::Vst::IParamValueQueue> (this, queriedIid, obj);
}

HostProcessData::HostProcessData (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                  Steinberg::Vst::IParameterChanges* changes)
{
    inputBus.numChannels = input.getNumChannels();
    inputBus.channelBuffers32 = const_cast<float**> (input.getArrayOfWritePointers());
    outputBus.numChannels = output.getNumChannels();
    outputBus.channelBuffers32 = const_cast<float**> (output.getArrayOfWritePointers());

    // Sets up 32-bit realtime processing with one bus each way. numSamples follows the output
    // buffer, so the input must hold at least that many samples.
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = output.getNumSamples();
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;
}

bool processBlock (Steinberg::Vst::IAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                   ParameterChanges& changes, BufferUse bufferUse)
{
    juce::AudioBuffer<float> input;

    // With separate buffers, the plug-in reads an untouched copy while writing into buffer; with
    // inPlace, both buses point at the same channel arrays. The copy lives until process returns.
    if (bufferUse == BufferUse::separate)
        input.makeCopyOf (buffer);

    HostProcessData host (bufferUse == BufferUse::inPlace ? buffer : input, buffer, &changes);
    return processor.process (host.data) == Steinberg::kResultOk;
}

} // namespace gatehost
