// The component state as a host stores it with a project, and restoring it into a new instance.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace gatehost::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    /** The two parts of a stored component state. */
    struct StoredState
    {
        juce::MemoryBlock processorBlock; // magic, length, XML text, zero
        juce::String xmlText;
        std::optional<juce::ValueTree> privateData; // the wrapper's trailer, if there is one
    };

    /** Splits a stored state into the processor's block and the wrapper's trailer, checking the
        layout of both; adds a test failure and returns nothing when the layout is wrong. */
    std::optional<StoredState> readStoredState (const juce::MemoryBlock& stream)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (stream.getData());
        const auto size = stream.getSize();

        if (size <= 8 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356u)
        {
            ADD_FAILURE() << "the state does not start with a processor block";
            return std::nullopt;
        }

        const auto length = static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
        const auto blockEnd = 8 + static_cast<size_t> (length) + 1;

        if (length <= 0 || blockEnd > size || bytes[blockEnd - 1] != 0)
        {
            ADD_FAILURE() << "the processor block's length field (" << length << ") does not fit " << size << " bytes";
            return std::nullopt;
        }

        StoredState state;
        state.processorBlock = juce::MemoryBlock (bytes, blockEnd);
        state.xmlText = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), length);

        if (blockEnd == size)
            return state;

        static constexpr char marker[] = "JUCEPrivateData";
        constexpr size_t markerSize = sizeof (marker) - 1;
        const auto trailerSize = size - blockEnd;

        if (trailerSize < 8 + 8 + markerSize
            || juce::ByteOrder::littleEndianInt64 (bytes + blockEnd) != 0
            || std::memcmp (bytes + size - markerSize, marker, markerSize) != 0)
        {
            ADD_FAILURE() << "the " << trailerSize << " bytes after the processor block are not the wrapper's trailer";
            return std::nullopt;
        }

        const auto treeSize = static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (bytes + size - markerSize - 8));

        if (trailerSize != 8 + treeSize + 8 + markerSize)
        {
            ADD_FAILURE() << "the trailer's size field (" << treeSize << ") does not fit its " << trailerSize << " bytes";
            return std::nullopt;
        }

        state.privateData = juce::ValueTree::readFromData (bytes + blockEnd + 8, treeSize);
        return state;
    }

    /** An activated instance whose host has set threshold -18 dB, attack 20 ms and release 10 ms
        and, if asked, bypassed it for one block. */
    std::unique_ptr<HostedPlugin> makeChangedInstance (bool bypassed)
    {
        auto plugin = loadBuiltPlugin();

        if (plugin == nullptr)
            return nullptr;

        for (const auto& [name, value] : { std::pair { "Threshold", 0.75f }, std::pair { "Attack", 1.0f }, std::pair { "Release", 0.0f } })
            if (auto* p = findParameter (*plugin, name))
                p->setValue (value);

        plugin->activate (sampleRate, blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();

        // The host's changes reach the plug-in with the next block, as automation does.
        if (bypassed)
            plugin->processBypassed (block);
        else
            plugin->process (block);

        return plugin;
    }
}

TEST (HostState, theStoredStateIsTheProcessorBlockFollowedByTheWrappersTrailer)
{
    struct StateCase
    {
        const char* description;
        bool changed;
        bool bypassed;
        const char* attack;
        const char* release;
        const char* threshold;
    };

    const StateCase cases[] {
        { "a fresh instance", false, false, "1.0", "120.0", "-40.0" },
        { "after the host changed every parameter and bypassed it", true, true, "20.0", "10.0", "-18.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto plugin = c.changed ? makeChangedInstance (c.bypassed) : loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);

        const auto state = readStoredState (plugin->getComponentState());
        ASSERT_TRUE (state.has_value());

        EXPECT_TRUE (state->xmlText.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters>)")) << state->xmlText;
        const auto xml = juce::parseXML (state->xmlText);
        ASSERT_NE (xml, nullptr);
        ASSERT_EQ (xml->getNumChildElements(), 3);

        const std::pair<const char*, const char*> expectedChildren[] {
            { "attack", c.attack }, { "release", c.release }, { "threshold", c.threshold }
        };

        for (int i = 0; i < 3; ++i)
        {
            const auto* child = xml->getChildElement (i);
            EXPECT_EQ (child->getTagName(), "PARAM");
            EXPECT_EQ (child->getStringAttribute ("id"), expectedChildren[i].first);
            EXPECT_EQ (child->getStringAttribute ("value"), expectedChildren[i].second);
        }

        ASSERT_TRUE (state->privateData.has_value());
        EXPECT_EQ (state->privateData->getType().toString(), "JUCEPrivateData");
        EXPECT_EQ (state->privateData->getProperty ("Bypass"), juce::var (c.bypassed));
    }
}

TEST (HostState, restoringIntoANewInstanceBringsTheValuesAndTheBypassBack)
{
    struct RestoreCase
    {
        const char* description;
        bool bareProcessorBlock;
    };

    const RestoreCase cases[] {
        { "the host's stream, trailer included", false },
        { "a bare processor block, as from another source", true },
    };

    const auto source = makeChangedInstance (true);
    ASSERT_NE (source, nullptr);
    const auto stored = source->getComponentState();
    const auto sourceState = readStoredState (stored);
    ASSERT_TRUE (sourceState.has_value());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto target = loadBuiltPlugin();
        ASSERT_NE (target, nullptr);
        target->setComponentState (c.bareProcessorBlock ? sourceState->processorBlock : stored);

        for (const auto& [name, text] : { std::pair { "Threshold", "-18.0 dB" }, std::pair { "Attack", "20.0 ms" },
                                          std::pair { "Release", "10.0 ms" } })
        {
            SCOPED_TRACE (name);
            auto* restored = findParameter (*target, name);
            auto* original = findParameter (*source, name);
            ASSERT_TRUE (restored != nullptr && original != nullptr);

            // Stored as plain values, read back as normalised ones: one conversion each way.
            EXPECT_NEAR (restored->getValue(), original->getValue(), 1.0e-6);
            EXPECT_EQ (restored->getCurrentValueAsText(), text);
        }

        // A bare block carries no bypass, so the new instance keeps its own.
        const auto expectBypassed = ! c.bareProcessorBlock;
        EXPECT_EQ (target->getInstance().getBypassParameter()->getValue(), expectBypassed ? 1.0f : 0.0f);

        // The restored instance saves what it was given.
        const auto targetState = readStoredState (target->getComponentState());
        ASSERT_TRUE (targetState.has_value());
        EXPECT_EQ (targetState->processorBlock, sourceState->processorBlock);

        // And it really is bypassed, or not: a tone below the threshold comes out delayed and
        // untouched only while bypassed.
        target->activate (sampleRate, blockSize);
        const auto input = makeTone (2, 10 * blockSize, sampleRate, -40.0f);
        juce::AudioBuffer<float> output, delayedInput (2, input.getNumSamples());
        output.makeCopyOf (input);
        delayedInput.clear();
        const auto latency = target->getComponentLatencySamples();

        for (int ch = 0; ch < 2; ++ch)
            delayedInput.copyFrom (ch, latency, input, ch, 0, input.getNumSamples() - latency);

        forEachBlock (input.getNumSamples(), { blockSize }, [&] (int start, int length)
        {
            auto block = blockOf (output, start, length);
            target->process (block);
        });

        EXPECT_EQ (firstDifference (output, delayedInput) == -1, expectBypassed);
    }
}

} // namespace gatehost::test
