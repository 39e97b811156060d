// The component state as a host stores it with a project, and restoring it into a new instance.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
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

    constexpr char privateDataMarker[] = "JUCEPrivateData";
    constexpr auto lowestInt = std::numeric_limits<int>::min();
    constexpr auto highestInt = std::numeric_limits<int>::max();

    /** A component stream laid out as the wrapper writes it: the processor block, a zero int64, the
        private tree's bytes, the size field (the tree's true size unless given) and the marker. */
    juce::MemoryBlock withTrailer (const juce::MemoryBlock& processorBlock, const juce::MemoryBlock& tree,
                                   std::optional<std::int64_t> sizeField = std::nullopt)
    {
        juce::MemoryOutputStream out;
        out << processorBlock;
        out.writeInt64 (0);
        out << tree;
        out.writeInt64 (sizeField.value_or (static_cast<std::int64_t> (tree.getSize())));
        out.write (privateDataMarker, sizeof (privateDataMarker) - 1);
        return out.getMemoryBlock();
    }

    /** The private tree the wrapper writes: its type and the Bypass property. */
    juce::MemoryBlock bypassTree (bool bypassed)
    {
        juce::ValueTree tree (privateDataMarker);
        tree.setProperty ("Bypass", bypassed, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    /** A count as InputStream::readCompressedInt reads it, in four bytes: written by hand, since
        OutputStream::writeCompressedInt cannot write the lowest int. */
    void writeCount (juce::MemoryOutputStream& out, int count)
    {
        const auto magnitude = count < 0 ? 0u - static_cast<std::uint32_t> (count) : static_cast<std::uint32_t> (count);
        out.writeByte (static_cast<char> (count < 0 ? 0x84 : 0x04));
        out.writeInt (static_cast<int> (magnitude));
    }

    /** The start of a private tree in the value tree's binary layout: its type, then the count of
        its properties; the caller writes those and what follows. */
    void startTree (juce::MemoryOutputStream& out, int numProperties)
    {
        out.writeString (privateDataMarker);
        writeCount (out, numProperties);
    }

    /** A private tree whose only child has an only child, and so on, this many levels deep. */
    juce::MemoryBlock nestedTrees (int levels)
    {
        juce::MemoryOutputStream out;
        startTree (out, 0);

        for (int level = 1; level < levels; ++level)
        {
            out.writeCompressedInt (1); // one child: its type, no properties
            out.writeString ("a");
            out.writeCompressedInt (0);
        }

        out.writeCompressedInt (0); // the innermost has no children
        return out.getMemoryBlock();
    }

    constexpr char boolFalseVar = 3, arrayVar = 7, binaryVar = 8;

    /** A private tree whose Bypass is an array holding an array, and so on, this many levels deep. */
    juce::MemoryBlock nestedArrays (int levels)
    {
        juce::MemoryOutputStream out;
        startTree (out, 1);
        out.writeString ("Bypass");

        for (int level = 0; level < levels; ++level)
        {
            out.writeCompressedInt (3); // the var's size, which reading an array ignores
            out.writeByte (arrayVar);
            out.writeCompressedInt (1);
        }

        out.writeCompressedInt (1);
        out.writeByte (boolFalseVar);
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }

    /** A private tree whose Bypass is a var of this kind announcing this size (for an array, this
        many elements), followed by only a few bytes. */
    juce::MemoryBlock treeWithBypassVar (char kind, int announced)
    {
        juce::MemoryOutputStream out;
        startTree (out, 1);
        out.writeString ("Bypass");
        out.writeCompressedInt (kind == arrayVar ? 5 : announced);
        out.writeByte (kind);

        if (kind == arrayVar)
            out.writeCompressedInt (announced);

        out.writeInt64 (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock treeWithCounts (int numProperties, int numChildren)
    {
        juce::MemoryOutputStream out;
        startTree (out, numProperties);
        writeCount (out, numChildren);
        return out.getMemoryBlock();
    }

    /** An activated instance whose host has, if asked, set threshold -18 dB, attack 20 ms and
        release 10 ms and bypassed it for one block. */
    std::unique_ptr<HostedPlugin> makeInstance (bool changed, bool bypassed)
    {
        auto plugin = loadBuiltPlugin();

        if (plugin == nullptr)
            return nullptr;

        if (changed)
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

        const auto plugin = makeInstance (c.changed, c.bypassed);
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

    const auto source = makeInstance (true, true);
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

TEST (HostState, aDamagedOrCraftedStreamLeavesTheValuesThatCanBeReadAndAWellFormedState)
{
    enum class Values { ofTheBlock, asTheyWere };

    struct CraftedCase
    {
        const char* description;
        std::function<juce::MemoryBlock (const juce::MemoryBlock& processorBlock)> makeStream;
        Values values;
        bool bypassed; // after the stream; the instance is bypassed before it arrives
    };

    // Every trailer that does not fit, and every private tree that cannot be read safely, is
    // ignored as a whole: the bypass stays, the processor block before it is still restored.
    const CraftedCase cases[] {
        { "an intact stream whose trailer turns the bypass off",
          [] (const auto& b) { return withTrailer (b, bypassTree (false)); }, Values::ofTheBlock, false },
        { "the trailer alone, without a processor block",
          [] (const auto&) { return withTrailer ({}, bypassTree (false)); }, Values::asTheyWere, false },
        { "a size field larger than the stream",
          [] (const auto& b) { return withTrailer (b, bypassTree (false), 1 << 20); }, Values::ofTheBlock, true },
        { "a size field at its largest value, all bits set",
          [] (const auto& b) { return withTrailer (b, bypassTree (false), -1); }, Values::ofTheBlock, true },
        { "a negative size field",
          [] (const auto& b) { return withTrailer (b, bypassTree (false), -1000); }, Values::ofTheBlock, true },
        { "a size field one byte larger than the bytes before it",
          [] (const auto& b) { return withTrailer (b, bypassTree (false), static_cast<std::int64_t> (b.getSize() + bypassTree (false).getSize()) + 1); },
          Values::ofTheBlock, true },
        { "the marker's last letter replaced by a UTF-8 lead byte",
          [] (const auto& b)
          {
              auto stream = withTrailer (b, bypassTree (false));
              stream[stream.getSize() - 1] = static_cast<char> (0xf0);
              return stream;
          },
          Values::ofTheBlock, true },
        { "a private tree nested 300,000 levels deep",
          [] (const auto& b) { return withTrailer (b, nestedTrees (300000)); }, Values::ofTheBlock, true },
        { "a private tree holding arrays nested 300,000 levels deep",
          [] (const auto& b) { return withTrailer (b, nestedArrays (300000)); }, Values::ofTheBlock, true },
        { "a private tree announcing 2^31 - 1 properties",
          [] (const auto& b) { return withTrailer (b, treeWithCounts (highestInt, 0)); }, Values::ofTheBlock, true },
        { "a private tree announcing -2^31 properties",
          [] (const auto& b) { return withTrailer (b, treeWithCounts (lowestInt, 0)); }, Values::ofTheBlock, true },
        { "a private tree announcing 2^31 - 1 children",
          [] (const auto& b) { return withTrailer (b, treeWithCounts (0, highestInt)); }, Values::ofTheBlock, true },
        { "a private tree holding a binary var of 2 GB",
          [] (const auto& b) { return withTrailer (b, treeWithBypassVar (binaryVar, highestInt)); }, Values::ofTheBlock, true },
        { "a private tree holding an array of 2^31 - 1 elements",
          [] (const auto& b) { return withTrailer (b, treeWithBypassVar (arrayVar, highestInt)); }, Values::ofTheBlock, true },
    };

    const auto source = makeInstance (true, false);
    ASSERT_NE (source, nullptr);
    const auto sourceState = readStoredState (source->getComponentState());
    ASSERT_TRUE (sourceState.has_value());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto target = makeInstance (false, true);
        ASSERT_NE (target, nullptr);
        target->setComponentState (c.makeStream (sourceState->processorBlock));

        const auto expectedTexts = c.values == Values::ofTheBlock
                                     ? std::array { "-18.0 dB", "20.0 ms", "10.0 ms" }
                                     : std::array { "-40.0 dB", "1.0 ms", "120.0 ms" };

        const auto expectValues = [&] (HostedPlugin& plugin)
        {
            const char* names[] { "Threshold", "Attack", "Release" };

            for (size_t i = 0; i < 3; ++i)
                if (auto* p = findParameter (plugin, names[i]))
                    EXPECT_EQ (p->getCurrentValueAsText().toStdString(), expectedTexts[i]) << names[i];

            EXPECT_EQ (plugin.getInstance().getBypassParameter()->getValue(), c.bypassed ? 1.0f : 0.0f);
        };

        expectValues (*target);

        // What it saves next is well-formed and brings the same values into a new instance.
        const auto saved = target->getComponentState();
        ASSERT_TRUE (readStoredState (saved).has_value());

        const auto restored = loadBuiltPlugin();
        ASSERT_NE (restored, nullptr);
        restored->setComponentState (saved);
        expectValues (*restored);
    }
}

} // namespace gatehost::test
