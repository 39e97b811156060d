// Calls that hosts make although they should not, or that no well-behaved host makes at all:
// blocks longer than the maximum announced in setupProcessing (hosts do this when they render
// offline), maxima that mean nothing, negative sample counts, a controller given a state before
// it is connected, messages without attributes, unit indices out of range. Each is either played
// exactly as ordinary blocks are or refused; none corrupts memory, and afterwards the instance
// plays exactly what a fresh instance plays.

#include "HostTestSupport.h"
#include "ParameterChanges.h"
#include "Vst3Interfaces.h"
#include "support/AllocationCounter.h"
#include "support/ScriptedStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace gatehost::test
{
namespace
{
    using Steinberg::kResultOk;

    constexpr double sampleRate = 48000.0;
    constexpr int announcedMaximum = 64;

    /** Longer than the longest block a row sends, and not a multiple of any block length. */
    const juce::AudioBuffer<float>& getMaterial()
    {
        static const auto material = makeGateSignal (2, 65536 + 4096 + 101, sampleRate);
        return material;
    }

    /** Every parameter away from its default, set in the first block as host automation. */
    void addSettings (ParameterChanges& changes, const DirectInstance& plugin, bool bypass)
    {
        const struct { const char* title; double value; } settings[] {
            { "Threshold", 0.55 }, { "Attack", 0.3 }, { "Release", 0.2 }, { "Bypass", bypass ? 1.0 : 0.0 },
        };

        for (const auto& s : settings)
            changes.addPoint (plugin.findParameterId (s.title), 0, s.value);
    }

    /** The material through an active instance, in blocks of the pattern's lengths in turn, with
        the settings sent in the first block. Every block must be accepted. */
    juce::AudioBuffer<float> play (DirectInstance& plugin, const std::vector<int>& pattern, bool bypass,
                                   BufferUse bufferUse = BufferUse::separate)
    {
        juce::AudioBuffer<float> output;
        output.makeCopyOf (getMaterial());

        forEachBlock (output.getNumSamples(), pattern, [&] (int start, int length)
        {
            ParameterChanges changes;

            if (start == 0)
                addSettings (changes, plugin, bypass);

            auto block = blockOf (output, start, length);
            EXPECT_TRUE (processBlock (plugin.getProcessor(), block, changes, bufferUse))
                << "block of " << length << " samples at " << start;
        });

        return output;
    }

    /** What a fresh instance plays in ordinary blocks of the size it was announced. */
    const juce::AudioBuffer<float>& getOrdinaryOutput (bool bypass)
    {
        static const auto render = [] (bool bypassed)
        {
            const auto plugin = loadBuiltPluginDirectly();
            EXPECT_EQ (plugin->activate (sampleRate, announcedMaximum), kResultOk);
            return play (*plugin, { announcedMaximum }, bypassed);
        };

        static const juce::AudioBuffer<float> outputs[] { render (false), render (true) };
        return outputs[bypass ? 1 : 0];
    }

    /** One process call with a sample count of the caller's choice and buffers of 64 samples
        filled with a marker, which must still be there afterwards. */
    void expectRefusedSampleCount (DirectInstance& plugin, Steinberg::int32 numSamples)
    {
        constexpr float marker = 0.25f;
        juce::AudioBuffer<float> input (2, announcedMaximum), output (2, announcedMaximum);

        for (auto* buffer : { &input, &output })
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer->getWritePointer (ch), marker, announcedMaximum);

        HostProcessData host (input, output, nullptr);
        host.data.numSamples = numSamples;

        EXPECT_EQ (plugin.getProcessor().process (host.data), Steinberg::kInvalidArgument);

        for (const auto* buffer : { &input, &output })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < announcedMaximum; ++i)
                    ASSERT_EQ (buffer->getSample (ch, i), marker) << "channel " << ch << ", sample " << i;
    }

    /** A message as a careless host may send it: an ID and no attributes. */
    class MessageWithoutAttributes final : public Steinberg::Vst::IMessage
    {
    public:
        explicit MessageWithoutAttributes (const char* idToUse) : id (idToUse) {}

        Steinberg::FIDString PLUGIN_API getMessageID() override { return id; }
        void PLUGIN_API setMessageID (Steinberg::FIDString) override {}
        Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override
        {
            return queryOwnInterface<Steinberg::Vst::IMessage> (this, queriedIid, obj);
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        const char* id;
    };

    /** Every index-taking unit query of one of the instance's IUnitInfo, with indices that name
        nothing, must answer with an error. */
    void expectOutOfRangeUnitIndicesRefused (Steinberg::FUnknown& object, const char* which)
    {
        SCOPED_TRACE (which);
        auto* units = queryFrom<Steinberg::Vst::IUnitInfo> (&object);
        ASSERT_NE (units, nullptr);

        for (const auto index : { INT_MIN, INT_MIN + 1, -1, units->getUnitCount(), INT_MAX })
        {
            SCOPED_TRACE (index);
            Steinberg::Vst::UnitInfo unit {};
            Steinberg::Vst::ProgramListInfo list {};
            Steinberg::Vst::String128 name {};

            EXPECT_NE (units->getUnitInfo (index, unit), kResultOk);
            EXPECT_NE (units->getProgramListInfo (index, list), kResultOk);

            // The one program list there is, asked for a program that is not in it.
            ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
            EXPECT_NE (units->getProgramName (list.id, index, name), kResultOk);
        }

        units->release();
    }

    /** The process's peak resident memory in KiB where the system tells it (Linux), else 0. */
    juce::int64 getPeakResidentKiB()
    {
        for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
            if (line.startsWith ("VmHWM:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        return 0;
    }

    struct OddCall
    {
        const char* name;
        bool connected;   // the component and the controller connected before the call
        std::function<void (DirectInstance&)> call;
    };

    void PrintTo (const OddCall& row, std::ostream* os) { *os << row.name; }

    /** A row that sets the instance up with this maximum and plays blocks of these lengths, which
        must sound exactly like ordinary blocks of the announced size. */
    OddCall longBlocks (const char* name, int maximum, std::vector<int> pattern,
                        bool bypass = false, BufferUse bufferUse = BufferUse::separate)
    {
        return { name, true, [=] (DirectInstance& plugin)
        {
            const auto peakBefore = getPeakResidentKiB();
            const auto answer = plugin.activate (sampleRate, maximum);

            // Buffers for an absurd maximum would take gigabytes, or fail to allocate.
            EXPECT_LT (getPeakResidentKiB() - peakBefore, 256 * 1024);

            // A maximum too large for buffers may be refused; the instance must play either way.
            if (maximum <= (1 << 20))
                EXPECT_EQ (answer, kResultOk);
            else
                EXPECT_TRUE (answer == kResultOk || answer == Steinberg::kOutOfMemory) << answer;

            EXPECT_EQ (firstDifference (play (plugin, pattern, bypass, bufferUse), getOrdinaryOutput (bypass)), -1);
        } };
    }

    const OddCall oddCalls[] {
        longBlocks ("OrdinaryBlocksOfTheAnnouncedSize", announcedMaximum, { announcedMaximum }),
        longBlocks ("BlocksOf4096", announcedMaximum, { 4096 }),
        longBlocks ("OneBlockOf65536", announcedMaximum, { 65536 }),
        longBlocks ("BlocksOfLengthsAroundTheMaximum", announcedMaximum, { 1, 63, 64, 65, 127, 128, 129, 4097 }),
        longBlocks ("InPlaceBlocksOf4096", announcedMaximum, { 4096 }, false, BufferUse::inPlace),
        longBlocks ("BypassedBlocksOf4096", announcedMaximum, { 4096 }, true),
        longBlocks ("MaximumZeroThenBlocksOf4096", 0, { 4096 }),
        longBlocks ("MaximumMinusOneThenBlocksOf4096", -1, { 4096 }),
        longBlocks ("MaximumTwoToThe30ThenBlocksOf4096", 1 << 30, { 4096 }),

        { "MinusOneSamples", true, [] (DirectInstance& plugin)
        {
            ASSERT_EQ (plugin.activate (sampleRate, announcedMaximum), kResultOk);
            expectRefusedSampleCount (plugin, -1);
        } },

        { "MostNegativeSampleCount", true, [] (DirectInstance& plugin)
        {
            ASSERT_EQ (plugin.activate (sampleRate, announcedMaximum), kResultOk);
            expectRefusedSampleCount (plugin, INT_MIN);
        } },

        { "ControllerStateBeforeConnecting", false, [] (DirectInstance& plugin)
        {
            auto state = saveComponentState (plugin);
            gatetest::ScriptedStream stream (state.data(), state.size());
            EXPECT_NE (plugin.getController().setComponentState (&stream), kResultOk);
            EXPECT_TRUE (plugin.connect());
        } },

        { "MessagesWithoutAttributes", false, [] (DirectInstance& plugin)
        {
            MessageWithoutAttributes anyMessage ("AnyMessage"), textMessage ("TextMessage");

            for (auto* connectionPoint : { queryFrom<Steinberg::Vst::IConnectionPoint> (&plugin.getComponent()),
                                           queryFrom<Steinberg::Vst::IConnectionPoint> (&plugin.getController()) })
            {
                ASSERT_NE (connectionPoint, nullptr);

                for (auto* message : { &anyMessage, &textMessage })
                    EXPECT_NE (connectionPoint->notify (message), kResultOk) << message->getMessageID();

                connectionPoint->release();
            }

            EXPECT_TRUE (plugin.connect());
        } },

        { "UnitIndicesOutOfRange", true, [] (DirectInstance& plugin)
        {
            expectOutOfRangeUnitIndicesRefused (plugin.getComponent(), "component");
            expectOutOfRangeUnitIndicesRefused (plugin.getController(), "controller");
        } },
    };

    class HostOddCall : public testing::TestWithParam<OddCall> {};
}

TEST_P (HostOddCall, IsPlayedLikeOrdinaryBlocksOrRefusedAndLeavesTheInstanceAsAFreshOne)
{
    const auto& row = GetParam();
    const auto plugin = loadBuiltPluginDirectly (row.connected);
    ASSERT_NE (plugin, nullptr);

    row.call (*plugin);

    SCOPED_TRACE ("afterwards, an ordinary set-up and ordinary blocks");
    plugin->deactivate();
    ASSERT_EQ (plugin->activate (sampleRate, announcedMaximum), kResultOk);
    EXPECT_EQ (firstDifference (play (*plugin, { announcedMaximum }, false), getOrdinaryOutput (false)), -1);
}

INSTANTIATE_TEST_SUITE_P (Table, HostOddCall, testing::ValuesIn (oddCalls),
                          [] (const testing::TestParamInfo<OddCall>& info) { return std::string (info.param.name); });

// Its pieces are played on the audio thread, so they must be as free of allocation as any block:
// the first long block after activation, with the host's automation in it.
TEST (HostLongBlock, IsPlayedWithoutAllocating)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "the module allocates through its own run-time library, which the test cannot count";
   #else
    const auto plugin = loadBuiltPluginDirectly();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->activate (sampleRate, announcedMaximum), kResultOk);

    juce::AudioBuffer<float> input, output;
    input.makeCopyOf (getMaterial());
    output.makeCopyOf (getMaterial());
    ParameterChanges changes;
    addSettings (changes, *plugin, false);
    HostProcessData host (input, output, &changes);

    Steinberg::tresult answer {};
    std::int64_t allocations = 0;
    {
        const AllocationCounter counter;
        answer = plugin->getProcessor().process (host.data);
        allocations = counter.getCount();
    }

    EXPECT_EQ (answer, kResultOk);
    EXPECT_EQ (allocations, 0);
   #endif
}

} // namespace gatehost::test
