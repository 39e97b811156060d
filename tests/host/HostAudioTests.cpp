// Audio through the built bundle, compared sample for sample with the gate engine driven the way
// the processor drives it.
//
// Blocks never exceed the maximum the host activated the plug-in with: a VST3 host must not send
// more (the framework's wrapper sizes its buffers by it), so longer blocks are left to the
// engine's own tests.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace gatehost::test
{
namespace
{
    constexpr double sampleRate = 48000.0;

    /** Normalised values that the parameters turn into exactly the plain values of GateSettings. */
    struct HostValues
    {
        float threshold, attack, release;
    };

    void setHostValues (HostedPlugin& plugin, const HostValues& values)
    {
        for (const auto& [name, value] : { std::pair { "Threshold", values.threshold },
                                           std::pair { "Attack", values.attack },
                                           std::pair { "Release", values.release } })
            if (auto* p = findParameter (plugin, name))
                p->setValue (value);
    }
}

TEST (HostAudio, outputEqualsTheEnginesForTheSameInputAndParameters)
{
    struct AudioCase
    {
        const char* description;
        int numChannels;
        int maximumBlockSize;
        std::vector<int> blockPattern;
        std::optional<HostValues> hostValues; // none: the plug-in keeps its defaults
        GateSettings settings;
        int earlierMaximumBlockSize = 0;       // activated with this first, then reactivated
    };

    const AudioCase cases[] {
        { "stereo, defaults, blocks of the prepared maximum", 2, 512, { 512 }, std::nullopt, {} },
        { "stereo, blocks of 1, odd sizes and the maximum; fastest attack, shortest release", 2, 512,
          { 1, 7, 64, 511, 512, 333, 2 }, HostValues { 0.75f, 0.0f, 0.0f }, { -18.0f, 0.1f, 10.0f } },
        { "mono, odd sizes; slowest attack, longest release", 1, 512,
          { 333, 1, 512, 97 }, HostValues { 0.25f, 1.0f, 1.0f }, { -54.0f, 20.0f, 500.0f } },
        { "mono, single samples", 1, 1, { 1 }, HostValues { 0.5f, 1.0f, 0.0f }, { -36.0f, 20.0f, 10.0f } },
        { "stereo, reactivated with a larger maximum", 2, 2048, { 2048, 1500 }, std::nullopt, {}, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (setChannelCount (*plugin, c.numChannels));

        if (c.hostValues.has_value())
            setHostValues (*plugin, *c.hostValues);

        if (c.earlierMaximumBlockSize > 0)
        {
            plugin->activate (sampleRate, c.earlierMaximumBlockSize);
            plugin->deactivate();
        }

        plugin->activate (sampleRate, c.maximumBlockSize);

        const auto input = makeGateSignal (c.numChannels, static_cast<int> (1.5 * sampleRate), sampleRate);
        juce::AudioBuffer<float> output, expected;
        output.makeCopyOf (input);
        expected.makeCopyOf (input);
        ReferenceGate reference (sampleRate, c.maximumBlockSize);

        forEachBlock (input.getNumSamples(), c.blockPattern, [&] (int start, int length)
        {
            auto block = blockOf (output, start, length);
            plugin->process (block);

            auto expectedBlock = blockOf (expected, start, length);
            reference.process (expectedBlock, c.settings);
        });

        EXPECT_EQ (firstDifference (output, expected), -1);
    }
}

TEST (HostAudio, anAutomationChangeInsideABlockAppliesToTheWholeBlock)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* threshold = findParameter (*plugin, "Threshold");
    ASSERT_NE (threshold, nullptr);
    const auto thresholdId = HostedPlugin::getParameterId (*threshold);

    constexpr int blockSize = 512;
    plugin->activate (sampleRate, blockSize);

    // Silence closes the gate; then, in one block, a tone at -30 dBFS while the host moves the
    // threshold from -18 dB (gate stays shut) to -54 dB (gate opens) half-way through the block.
    juce::AudioBuffer<float> silence (2, 8 * blockSize);
    silence.clear();
    const auto tone = makeTone (2, blockSize, sampleRate, -30.0f);

    for (int start = 0; start < silence.getNumSamples(); start += blockSize)
    {
        auto block = blockOf (silence, start, blockSize);
        ASSERT_TRUE (plugin->processWithAutomation (block, {}));
    }

    juce::AudioBuffer<float> output;
    output.makeCopyOf (tone);
    ASSERT_TRUE (plugin->processWithAutomation (output, { { thresholdId, 0, 0.75 }, { thresholdId, blockSize / 2, 0.25 } }));

    const auto referenceOutput = [&] (float thresholdDb)
    {
        ReferenceGate reference (sampleRate, blockSize);
        juce::AudioBuffer<float> quiet (2, 8 * blockSize);
        quiet.clear();

        for (int start = 0; start < quiet.getNumSamples(); start += blockSize)
        {
            auto block = blockOf (quiet, start, blockSize);
            reference.process (block, {});
        }

        juce::AudioBuffer<float> result;
        result.makeCopyOf (tone);
        reference.process (result, { thresholdDb, 1.0f, 120.0f });
        return result;
    };

    EXPECT_EQ (firstDifference (output, referenceOutput (-54.0f)), -1);
    // The two values really give different audio, so the match above shows which one was used.
    EXPECT_NE (firstDifference (output, referenceOutput (-18.0f)), -1);
}

TEST (HostAudio, bypassDelaysByTheLatencyAtUnityGainAndReturnsSeamlessly)
{
    constexpr int blockSize = 480;
    constexpr int numBlocks = 150;

    // Bypassed for a long stretch and for a short one, so both boundaries occur twice.
    const auto isBypassed = [] (int blockIndex)
    {
        return (blockIndex >= 10 && blockIndex < 40) || (blockIndex >= 60 && blockIndex < 62);
    };

    struct BypassCase
    {
        const char* description;
        juce::AudioBuffer<float> input;
        std::optional<HostValues> hostValues;
        GateSettings settings;
        bool gateStaysOpen;
    };

    const BypassCase cases[] {
        { "a loud tone through a gate at its lowest threshold", makeTone (2, blockSize * numBlocks, sampleRate, -6.0f),
          HostValues { 0.0f, 1.0f, 0.0f }, { -72.0f, 20.0f, 10.0f }, true },
        { "material the gate works on, default settings", makeGateSignal (2, blockSize * numBlocks, sampleRate),
          std::nullopt, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);

        if (c.hostValues.has_value())
            setHostValues (*plugin, *c.hostValues);

        plugin->activate (sampleRate, blockSize);
        const auto latency = plugin->getComponentLatencySamples();

        juce::AudioBuffer<float> output, expected;
        output.makeCopyOf (c.input);
        expected.makeCopyOf (c.input);
        ReferenceGate reference (sampleRate, blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            auto block = blockOf (output, b * blockSize, blockSize);
            auto expectedBlock = blockOf (expected, b * blockSize, blockSize);

            if (isBypassed (b))
            {
                plugin->processBypassed (block);
                reference.processBypassed (expectedBlock);
            }
            else
            {
                plugin->process (block);
                reference.process (expectedBlock, c.settings);
            }
        }

        EXPECT_EQ (firstDifference (output, expected), -1);

        if (c.gateStaysOpen)
        {
            // Bypassed or not, the open gate passes the input delayed by the latency, untouched.
            juce::AudioBuffer<float> delayedInput (2, c.input.getNumSamples());
            delayedInput.clear();

            for (int ch = 0; ch < 2; ++ch)
                delayedInput.copyFrom (ch, latency, c.input, ch, 0, c.input.getNumSamples() - latency);

            EXPECT_EQ (latency, 72);
            EXPECT_EQ (firstDifference (output, delayedInput), -1);
        }
    }
}

} // namespace gatehost::test
