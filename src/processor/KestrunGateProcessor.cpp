/*
 * Connects the host to the gate engine through mono or stereo buses processed in place.
 * prepareToPlay sizes the engine and reports its lookahead as latency. Each processBlock reads
 * threshold, attack and release from the value tree, adds the fixed hold time, runs the engine and
 * folds its meters into the snapshot. The bypassed path only runs the delay lines.
 */
#include "processor/KestrunGateProcessor.h"

namespace kestrungate
{

KestrunGateProcessor::KestrunGateProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
    // The raw atomic pointers are fetched once, so the audio thread reads each value with a plain
    // load instead of looking it up by ID.
    thresholdParam = apvts.getRawParameterValue ("threshold");
    attackParam = apvts.getRawParameterValue ("attack");
    releaseParam = apvts.getRawParameterValue ("release");
}

const juce::String KestrunGateProcessor::getName() const
{
    return "Gate";
}

const juce::String KestrunGateProcessor::getProgramName (int index)
{
    // Validators reject a program list with an unnamed entry.
    return index == 0 ? juce::String ("Default") : juce::String();
}

void KestrunGateProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    // The latency can only be reported after prepare, because the delay's length in samples
    // depends on the rate just given.
    setLatencySamples (engine.getLatencySamples());
}

void KestrunGateProcessor::releaseResources()
{
    engine.reset();
}

void KestrunGateProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Denormals are flushed for the block, so the detector's decaying envelopes and filters stay
    // on fast arithmetic.
    juce::ScopedNoDenormals noDenormals;

    GateParameters params;
    params.thresholdDb = thresholdParam->load();
    params.attackMs = attackParam->load();
    params.holdMs = holdMs;
    params.releaseMs = releaseParam->load();
    engine.setParameters (params);

    engine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    // The meters are read after process, so the snapshot reflects the block just run.
    meterSnapshot.update (engine.getMeters());
}

void KestrunGateProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Bypassed audio keeps the reported latency, so hosts stay aligned and leaving bypass does
    // not replay audio from before it began.
    juce::ScopedNoDenormals noDenormals;
    engine.processBypassed (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

bool KestrunGateProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Input must match output, so each channel is processed in place one-to-one.
    return layouts.getMainInputChannelSet() == output;
}

} // namespace kestrungate

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestrungate::KestrunGateProcessor();
}
