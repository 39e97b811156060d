#pragma once

#include "DirectInstance.h"
#include "HostedPlugin.h"

#include "processor/GateEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gatehost::test
{

/** The Gate.vst3 bundle built in this build tree. */
juce::File getBuiltBundle();

/** A fresh instance of the built plug-in; adds a test failure and returns null if it won't load. */
std::unique_ptr<HostedPlugin> loadBuiltPlugin();

/** A fresh instance of the built plug-in made straight through the VST3 interfaces, its component
    and controller connected unless told otherwise; adds a test failure and returns null if it
    won't load. */
std::unique_ptr<DirectInstance> loadBuiltPluginDirectly (bool connectParts = true);

/** The component's stored state, as its getState writes it into an ordinary stream; adds a test
    failure if getState fails. */
std::vector<std::uint8_t> saveComponentState (DirectInstance& plugin);

/** The host's parameter with this name; adds a test failure and returns null if there is none. */
juce::AudioProcessorParameter* findParameter (HostedPlugin& plugin, const juce::String& name);

/** Sets the main input and output to mono (1) or stereo (2) through the host, before activation. */
bool setChannelCount (HostedPlugin& plugin, int numChannels);

/** Calls fn (start, length) for consecutive blocks covering numSamples, with block lengths taken
    from the pattern in turn. */
void forEachBlock (int numSamples, const std::vector<int>& pattern, const std::function<void (int, int)>& fn);

/** A view of part of a buffer's channels, for processing it block by block in place. */
juce::AudioBuffer<float> blockOf (juce::AudioBuffer<float>& buffer, int start, int length);

/** Deterministic material that drives the gate through all its states: tones and noise at
    several levels, a louder second channel, a slow fade, short bursts and long silences. */
juce::AudioBuffer<float> makeGateSignal (int numChannels, int numSamples, double sampleRate);

/** A steady 440 Hz tone at the given level on every channel, starting at its peak so that a gate
    with a low threshold opens on the first sample. */
juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double sampleRate, float levelDb);

/** Plain values of the plug-in's three parameters. */
struct GateSettings
{
    float thresholdDb = -40.0f;
    float attackMs = 1.0f;
    float releaseMs = 120.0f;
};

/** The gate engine driven the way the plug-in's processor drives it, block by block: the
    reference that the plug-in's audio must match sample for sample. */
class ReferenceGate
{
public:
    ReferenceGate (double sampleRate, int maximumBlockSize);

    void process (juce::AudioBuffer<float>& block, const GateSettings& settings);
    void processBypassed (juce::AudioBuffer<float>& block);
    int getLatencySamples() const noexcept { return engine.getLatencySamples(); }

private:
    kestrungate::GateEngine engine;
};

/** Index of the first sample where the two buffers differ, or -1 when they are identical. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

} // namespace gatehost::test
