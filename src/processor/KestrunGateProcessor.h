/*
 * Declares the plug-in's processor, which owns the parameter tree, the gate engine and the meter
 * snapshot and keeps them public for the editor to reach. It has one fixed program, takes and
 * makes no MIDI, reports no tail, and uses a hold time fixed at compile time rather than a
 * parameter.
 */
#pragma once

#include "processor/GateEngine.h"
#include "processor/MeterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestrungate
{

/** The plug-in's audio processor: buses, parameters, the gate engine, meters and state. */
class KestrunGateProcessor final : public juce::AudioProcessor
{
public:
    KestrunGateProcessor();
    ~KestrunGateProcessor() override = default;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // There is only one program: setCurrentProgram ignores its index, and getProgramName names
    // index 0 alone.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The hold time is a fixed part of the gate's character, not a parameter. */
    static constexpr float holdMs = 10.0f;

    // Holds the threshold, attack and release parameters that processBlock reads at the start of
    // every block.
    juce::AudioProcessorValueTreeState apvts;
    GateEngine engine;
    // Written from processBlock on the audio thread, and read by the editor.
    MeterSnapshot meterSnapshot;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // These point into the value tree's own parameter storage and are null until the constructor
    // fills them.
    std::atomic<float>* thresholdParam = nullptr;
    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrunGateProcessor)
};

} // namespace kestrungate
