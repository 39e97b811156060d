// A host's stream may move a stored state in pieces, report its size wrongly or fail, as the
// VST3 stream interface allows. Whatever it does, a state is restored whole or the failure shows,
// and a save either holds the whole state or is reported as failed.

#include "HostTestSupport.h"
#include "Vst3Interfaces.h"
#include "support/ScriptedStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace gatehost::test
{
namespace
{
    using gatetest::ScriptedStream;
    using gatetest::StreamBehaviour;
    using Bytes = std::vector<std::uint8_t>;

    constexpr const char* parameterTitles[] { "Threshold", "Attack", "Release", "Bypass" };
    using ParameterValues = std::array<double, std::size (parameterTitles)>;

    /** The controller's normalised value of the three parameters and the bypass. */
    ParameterValues readValues (const DirectInstance& plugin)
    {
        ParameterValues values {};

        for (size_t i = 0; i < values.size(); ++i)
            values[i] = plugin.getNormalisedValue (plugin.findParameterId (parameterTitles[i]));

        return values;
    }

    /** The processor's block at the start of a stored state, without the wrapper's trailer. */
    Bytes processorBlockOf (const Bytes& state)
    {
        const auto length = juce::ByteOrder::littleEndianInt (state.data() + 4);
        return { state.begin(), state.begin() + 8 + static_cast<std::ptrdiff_t> (length) + 1 };
    }

    /** An instance after an ordinary restore of these bytes (none: no restore), with the state it
        saves next and its parameter values. */
    struct Restored
    {
        std::unique_ptr<DirectInstance> plugin;
        Bytes savedNext;
        ParameterValues values;
    };

    Restored restoreOrdinarily (const Bytes& bytes)
    {
        auto plugin = loadBuiltPluginDirectly();

        if (plugin == nullptr)
            return {};

        if (! bytes.empty())
        {
            ScriptedStream stream (bytes.data(), bytes.size());
            EXPECT_EQ (plugin->restoreState (stream), Steinberg::kResultTrue);
        }

        auto savedNext = saveComponentState (*plugin);
        const auto values = readValues (*plugin);
        return { std::move (plugin), std::move (savedNext), values };
    }

    /** The state of an instance whose host has set threshold -18 dB, attack 20 ms, release 10 ms
        and turned the bypass on, all away from their defaults. */
    Bytes makeEditedState()
    {
        auto plugin = loadBuiltPluginDirectly();

        if (plugin == nullptr)
            return {};

        const ParameterValues edited { 0.75, 1.0, 0.0, 1.0 };

        for (size_t i = 0; i < edited.size(); ++i)
            plugin->getController().setParamNormalized (plugin->findParameterId (parameterTitles[i]), edited[i]);

        EXPECT_EQ (plugin->getValueText (plugin->findParameterId ("Threshold")), "-18.0 dB");
        EXPECT_EQ (readValues (*plugin), edited);
        return saveComponentState (*plugin);
    }

    StreamBehaviour inPieces (bool sizeable, Steinberg::int32 pieceSize)
    {
        StreamBehaviour behaviour;
        behaviour.sizeable = sizeable;
        behaviour.pieceSizes = { pieceSize };
        return behaviour;
    }

    StreamBehaviour failing (bool sizeable, Steinberg::tresult failure)
    {
        StreamBehaviour behaviour;
        behaviour.sizeable = sizeable;
        behaviour.bytesBeforeFailure = 0;
        behaviour.failureResult = failure;
        return behaviour;
    }

    juce::String describe (const juce::String& what, bool sizeable)
    {
        return what + (sizeable ? ", sizeable stream" : ", stream without ISizeableStream");
    }
}

TEST (HostStateStreams, aStoredStateIsRestoredWholeHoweverTheHostsStreamDeliversIt)
{
    // What the instance ends up with, as an ordinary restore of: the whole stored state; only its
    // processor block (the bypass stays as it was); nothing at all.
    enum class Outcome { wholeState, processorBlockOnly, nothing };

    struct ReadCase
    {
        juce::String description;
        StreamBehaviour behaviour;
        Outcome outcome;
        Steinberg::tresult result;
    };

    const auto stored = makeEditedState();
    ASSERT_FALSE (stored.empty());

    std::vector<ReadCase> cases;

    for (const auto sizeable : { true, false })
    {
        for (const auto pieceSize : { 1, 7, 4096 })
        {
            // Streams without ISizeableStream report no size at all.
            for (const auto sizeOffset : sizeable ? std::vector<int> { 0, 1, 4096 } : std::vector<int> { 0 })
            {
                for (const auto resultAtEnd : { Steinberg::kResultOk, Steinberg::kResultFalse })
                {
                    auto behaviour = inPieces (sizeable, pieceSize);
                    behaviour.reportedSizeOffset = sizeOffset;
                    behaviour.resultAtEnd = resultAtEnd;
                    const auto description = "pieces of " + juce::String (pieceSize) + " bytes, size reported "
                                            + juce::String (sizeOffset) + " too large, the read at the end answers "
                                            + (resultAtEnd == Steinberg::kResultOk ? "kResultOk" : "kResultFalse");
                    cases.push_back ({ describe (description, sizeable), behaviour, Outcome::wholeState, Steinberg::kResultTrue });
                }
            }
        }

        cases.push_back ({ describe ("reads fail from the start with kInternalError", sizeable),
                           failing (sizeable, Steinberg::kInternalError), Outcome::nothing, Steinberg::kResultFalse });
        cases.push_back ({ describe ("reads answer kResultOk with no bytes, forever", sizeable),
                           failing (sizeable, Steinberg::kResultOk), Outcome::nothing, Steinberg::kResultFalse });
    }

    // A size reported too small cuts the state short: one byte less cuts the trailer's marker, so
    // the processor gets the whole stream and finds its own block in it, while the bypass is lost;
    // half the bytes cut the processor's block too, which it then ignores.
    const auto half = static_cast<Steinberg::int64> (stored.size() / 2);

    for (const auto [cut, outcome] : { std::pair { Steinberg::int64 { 1 }, Outcome::processorBlockOnly },
                                       std::pair { half, Outcome::nothing } })
    {
        auto behaviour = inPieces (true, 7);
        behaviour.reportedSizeOffset = -cut;
        cases.push_back ({ cut == 1 ? "size reported 1 byte too small" : "size reported as half the bytes",
                           behaviour, outcome, Steinberg::kResultTrue });
    }

    const Restored expected[] {
        restoreOrdinarily (stored),
        restoreOrdinarily (processorBlockOf (stored)),
        restoreOrdinarily ({}),
    };

    // The rows must tell a restore from none: the edited values and the bypass all differ from
    // what a fresh instance holds.
    for (size_t i = 0; i < std::size (parameterTitles); ++i)
        ASSERT_NE (expected[0].values[i], expected[2].values[i]) << parameterTitles[i];

    ASSERT_NE (expected[1].values[3], expected[0].values[3]) << "the bare block must not carry the bypass";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description.toStdString());

        const auto plugin = loadBuiltPluginDirectly();
        ASSERT_NE (plugin, nullptr);

        ScriptedStream stream (stored.data(), stored.size(), c.behaviour);
        EXPECT_EQ (plugin->restoreState (stream), c.result);

        const auto& reference = expected[static_cast<size_t> (c.outcome)];
        EXPECT_EQ (readValues (*plugin), reference.values);
        const auto savedNext = saveComponentState (*plugin);
        EXPECT_TRUE (savedNext == reference.savedNext) << "the next save differs from the expected state ("
                                                       << savedNext.size() << " and " << reference.savedNext.size() << " bytes)";
    }
}

TEST (HostStateStreams, aSaveHoldsTheWholeStateHoweverTheHostsStreamTakesItOrReportsAFailure)
{
    struct WriteCase
    {
        const char* description;
        StreamBehaviour behaviour;
        bool takesItAll;
    };

    StreamBehaviour silent;
    silent.reportsCount = false;
    StreamBehaviour failsAfterAPart;
    failsAfterAPart.bytesBeforeFailure = 7;
    failsAfterAPart.failureResult = Steinberg::kResultFalse;

    const WriteCase cases[] {
        { "writes of at most 1 byte", inPieces (true, 1), true },
        { "writes of at most 7 bytes", inPieces (true, 7), true },
        { "writes of at most 4096 bytes", inPieces (true, 4096), true },
        // Streams that never say how much they took were always taken to have taken everything.
        { "a stream that takes everything without saying how much", silent, true },
        { "a write that answers kResultFalse after taking 7 bytes", failsAfterAPart, false },
        { "writes that fail from the start with kInternalError", failing (true, Steinberg::kInternalError), false },
        { "writes that take nothing and answer kResultOk", failing (true, Steinberg::kResultOk), false },
    };

    const auto stored = makeEditedState();
    ASSERT_FALSE (stored.empty());
    const auto reference = restoreOrdinarily (stored);
    ASSERT_NE (reference.plugin, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        ScriptedStream stream (c.behaviour);
        const auto result = reference.plugin->getComponent().getState (&stream);

        if (! c.takesItAll)
        {
            EXPECT_NE (result, Steinberg::kResultOk);
            continue;
        }

        EXPECT_EQ (result, Steinberg::kResultOk);
        EXPECT_TRUE (stream.getBytes() == reference.savedNext) << "the stream holds " << stream.getBytes().size()
                                                               << " bytes, not the " << reference.savedNext.size() << " of the state";

        const auto restored = restoreOrdinarily (stream.getBytes());
        EXPECT_EQ (restored.values, reference.values);
    }
}

} // namespace gatehost::test
