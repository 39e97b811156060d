/*
 * Helpers for the host tests. They load the built plug-in, either through the host or straight
 * through its VST3 interfaces. They also save a component's state, find parameters by name, set
 * the bus layout, cut buffers into blocks, make fixed test signals, run a reference gate and
 * compare buffers sample by sample. The loaders and lookups add a gtest failure and return null
 * instead of stopping the test, so callers check the result before use.
 */
#include "HostTestSupport.h"
#include "Vst3Interfaces.h"
#include "support/ScriptedStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gatehost::test
{

juce::File getBuiltBundle()
{
    // The build hands over the folder of the bundle's binary: <bundle>/Contents/<machine>-linux.
    return juce::File (GATE_TEST_PLUGIN_BINARY_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<HostedPlugin> loadBuiltPlugin()
{
    juce::String error;
    // A failed load still returns null after the failure is added; the tests follow with ASSERT_NE
    // so they stop there.
    auto plugin = HostedPlugin::load (getBuiltBundle(), error);

    if (plugin == nullptr)
        ADD_FAILURE() << "cannot load " << getBuiltBundle().getFullPathName() << ": " << error;

    return plugin;
}

std::unique_ptr<DirectInstance> loadBuiltPluginDirectly (bool connectParts)
{
    juce::String error;
    auto plugin = DirectInstance::load (getBuiltBundle(), error, connectParts);

    if (plugin == nullptr)
        ADD_FAILURE() << "cannot load " << getBuiltBundle().getFullPathName() << " directly: " << error;

    return plugin;
}

std::vector<std::uint8_t> saveComponentState (DirectInstance& plugin)
{
    gatetest::ScriptedStream stream;
    // EXPECT rather than ASSERT, so whatever the stream holds is still returned when getState
    // fails.
    EXPECT_EQ (plugin.getComponent().getState (&stream), Steinberg::kResultOk);
    return stream.getBytes();
}

juce::AudioProcessorParameter* findParameter (HostedPlugin& plugin, const juce::String& name)
{
    // Names are compared after truncation to 64 characters, and the first parameter that matches
    // wins.
    for (auto* p : plugin.getInstance().getParameters())
        if (p->getName (64) == name)
            return p;

    ADD_FAILURE() << "the host lists no parameter named " << name;
    return nullptr;
}

bool setChannelCount (HostedPlugin& plugin, int numChannels)
{
    // canonicalChannelSet gives mono for 1 and stereo for 2; the host may refuse the layout, and
    // then this returns false.
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.getInstance().setBusesLayout (layout);
}

void forEachBlock (int numSamples, const std::vector<int>& pattern, const std::function<void (int, int)>& fn)
{
    // Index into the pattern; it wraps, so the pattern must hold at least one positive length. For
    // example, 1000 samples with {300, 500} give (0, 300), (300, 500), (800, 200).
    size_t next = 0;

    for (int start = 0; start < numSamples;)
    {
        // The last block is cut short so it never runs past numSamples.
        const auto length = std::min (pattern[next], numSamples - start);
        fn (start, length);
        start += length;
        next = (next + 1) % pattern.size();
    }
}

juce::AudioBuffer<float> blockOf (juce::AudioBuffer<float>& buffer, int start, int length)
{
    // This buffer refers to the given channels from start onward without copying them, so
    // processing it changes the original in place; the original must outlive it.
    return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length };
}

juce::AudioBuffer<float> makeGateSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    signal.clear();
    // A fixed seed makes the noise identical on every run, so outputs can be compared exactly.
    juce::Random random (0x4b737467);

    // Each segment: start and end in seconds, level of channel 0 and of the other channels in dB
    // (-200 for silence), tone frequency (0 for noise), fade in dB over the segment.
    struct Segment
    {
        double start, end;
        float levelDb, otherLevelDb;
        double frequency;
        float fadeDb;
    };

    const Segment segments[] {
        { 0.05, 0.25, -20.0f, -26.0f, 440.0, 0.0f },    // open
        { 0.25, 0.30, -45.0f, -45.0f, 440.0, 0.0f },    // below the threshold: hold, then closing
        { 0.70, 0.90, -200.0f, -30.0f, 0.0, 0.0f },     // only the second channel is loud
        { 0.90, 1.00, -60.0f, -60.0f, 0.0, 0.0f },      // quiet noise: closing, closed
        { 1.00, 1.15, -10.0f, -10.0f, 1000.0, -70.0f }, // a slow fade through every threshold
    };

    for (const auto& s : segments)
    {
        // At 48 kHz a segment from 0.05 s to 0.25 s covers samples 2400 to 12000, with the end
        // clamped to the buffer.
        const auto first = static_cast<int> (s.start * sampleRate);
        const auto last = std::min (numSamples, static_cast<int> (s.end * sampleRate));

        for (int i = first; i < last; ++i)
        {
            // max (1, ...) keeps an empty segment from dividing by zero; the fade grows linearly
            // from 0 to fadeDb.
            const auto progress = static_cast<float> (i - first) / static_cast<float> (std::max (1, last - first));
            const auto fade = s.fadeDb * progress;
            const auto wave = s.frequency > 0.0 ? static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * s.frequency * i / sampleRate))
                                                : random.nextFloat() * 2.0f - 1.0f;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto levelDb = (ch == 0 ? s.levelDb : s.otherLevelDb) + fade;
                // With a floor of -199 dB, the -200 dB levels map to a gain of zero, which gives
                // true silence.
                signal.setSample (ch, i, juce::Decibels::decibelsToGain (levelDb, -199.0f) * wave);
            }
        }
    }

    // Short loud bursts every 50 ms: the gate opens and closes again and again.
    for (auto burst = static_cast<int> (1.2 * sampleRate); burst < numSamples; burst += static_cast<int> (0.05 * sampleRate))
        for (int i = burst; i < std::min (numSamples, burst + static_cast<int> (0.005 * sampleRate)); ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                signal.setSample (ch, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));

    return signal;
}

juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double sampleRate, float levelDb)
{
    juce::AudioBuffer<float> tone (numChannels, numSamples);
    // cos is used rather than sin so the first sample is at full amplitude.
    const auto amplitude = juce::Decibels::decibelsToGain (levelDb);

    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            tone.setSample (ch, i, amplitude * static_cast<float> (std::cos (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

    return tone;
}

ReferenceGate::ReferenceGate (double sampleRate, int maximumBlockSize)
{
    engine.prepare (sampleRate, maximumBlockSize);
}

void ReferenceGate::process (juce::AudioBuffer<float>& block, const GateSettings& settings)
{
    // The plug-in processes with denormals flushed; the reference must too, or quiet tails differ.
    const juce::ScopedNoDenormals noDenormals;

    kestrungate::GateParameters params;
    params.thresholdDb = settings.thresholdDb;
    params.attackMs = settings.attackMs;
    // Hold is fixed at 10 ms here and is not part of GateSettings.
    params.holdMs = 10.0f;
    params.releaseMs = settings.releaseMs;
    engine.setParameters (params);
    engine.process (block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples());
}

void ReferenceGate::processBypassed (juce::AudioBuffer<float>& block)
{
    const juce::ScopedNoDenormals noDenormals;
    engine.processBypassed (block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples());
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shapes report a difference at sample 0, so they never count as
    // identical.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;

    // Samples form the outer loop, so the result is the earliest differing index on any channel.
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;

    return -1;
}

} // namespace gatehost::test
