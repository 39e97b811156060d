// What a host learns about the built bundle before any audio runs: the factory and its classes,
// the parameters, programs, buses and latency.

#include "HostTestSupport.h"
#include "Vst3Interfaces.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gatehost::test
{
namespace
{
    // Packs four characters with the first in the top byte, so "abcd" becomes 0x61626364. The
    // array's fifth element, the terminator, is ignored.
    constexpr std::uint32_t fourCharCode (const char (&code)[5])
    {
        return (static_cast<std::uint32_t> (code[0]) << 24) | (static_cast<std::uint32_t> (code[1]) << 16)
             | (static_cast<std::uint32_t> (code[2]) << 8) | static_cast<std::uint32_t> (code[3]);
    }

    /** A class identifier made of four 32-bit words, laid out as the VST3 SDK lays them out on
        this platform (COM-compatible order where the format asks for it). */
    std::array<std::uint8_t, 16> classIdFromWords (std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3)
    {
        // INLINE_UID arranges the four words in the SDK's byte order for this platform. The 16
        // bytes are copied out so they can go through classIdToString in the same way as the
        // factory's ids.
        const Steinberg::TUID id = INLINE_UID (w0, w1, w2, w3);
        std::array<std::uint8_t, 16> bytes {};
        std::memcpy (bytes.data(), id, bytes.size());
        return bytes;
    }

    /** The VST3 parameter ID that hosts store for a parameter's string ID: 31 × h + character,
        in unsigned 32-bit arithmetic, with the top bit cleared. */
    std::uint32_t vst3ParameterIdFor (const char* stringId)
    {
        // Worked example for "ab": h becomes 97, then 31 × 97 + 98 = 3105. The mask leaves that
        // unchanged.
        std::uint32_t h = 0;

        for (auto* c = stringId; *c != 0; ++c)
            h = 31u * h + static_cast<std::uint8_t> (*c);

        return h & 0x7fffffffu;
    }

    // On failure this only records a non-fatal failure and returns null, so callers still need
    // their own ASSERT_NE.
    std::unique_ptr<Vst3Module> openBuiltModule()
    {
        juce::String error;
        auto module = Vst3Module::open (getBuiltBundle(), error);

        if (module == nullptr)
            ADD_FAILURE() << error;

        return module;
    }
}

TEST (HostIdentity, factoryListsTheAudioComponentThenItsControllerWithThePluginsIdentity)
{
    const auto module = openBuiltModule();
    ASSERT_NE (module, nullptr);

    juce::String error;
    const auto factory = module->readFactoryInfo (error);
    ASSERT_TRUE (factory.has_value()) << error;

    EXPECT_EQ (factory->vendor, "Kestrun");
    EXPECT_EQ (factory->url, "");
    EXPECT_EQ (factory->email, "");

    struct ExpectedClass
    {
        const char* category;
        std::uint32_t word0, word1;
    };

    // The two classes differ only in their first two words. Both take their last two words from
    // fourCharCode of "Kstn" and "Kstg".
    const ExpectedClass expected[] {
        { "Audio Module Class", 0xABCDEF01, 0x9182FAEB },
        { "Component Controller Class", 0xABCDEF01, 0x1234ABCD },
    };

    // ASSERT_GE rather than ASSERT_EQ lets the factory list further classes, and the loop at the
    // end checks what those are.
    ASSERT_GE (factory->classes.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& c = factory->classes[i];
        SCOPED_TRACE (expected[i].category);

        EXPECT_EQ (c.category, expected[i].category);
        EXPECT_EQ (c.name, "Gate");
        EXPECT_EQ (c.vendor, "Kestrun");
        EXPECT_EQ (c.version, "1.0.0");
        EXPECT_EQ (c.subCategories, "Fx");
        EXPECT_EQ (c.sdkVersion, kVstVersionString);
        EXPECT_EQ (c.classFlags, 0u);
        EXPECT_EQ (c.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (Vst3Module::classIdToString (c.classId),
                   Vst3Module::classIdToString (classIdFromWords (expected[i].word0, expected[i].word1,
                                                                  fourCharCode ("Kstn"), fourCharCode ("Kstg"))));
    }

    // Beyond the two, the framework lists only its compatibility class, which hosts read when
    // replacing older plug-ins and never create as an effect.
    for (size_t i = std::size (expected); i < factory->classes.size(); ++i)
        EXPECT_EQ (factory->classes[i].category, "Plugin Compatibility Class");
}

TEST (HostIdentity, parametersAreThresholdAttackReleaseThenTheHostsBypass)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    struct ExpectedParameter
    {
        const char* name;
        const char* stringId;
        double defaultNormalised;
        const char* defaultText;
    };

    // These defaults match the mappings the audio tests rely on. Threshold is linear from -72 to 0
    // dB, so 32/72 gives -72 + 32 = -40 dB. Attack is logarithmic from 0.1 to 20 ms, so
    // log(1/0.1)/log(20/0.1) gives 1 ms. Release is logarithmic from 10 to 500 ms, so
    // log(12)/log(50) gives 120 ms.
    const ExpectedParameter expected[] {
        { "Threshold", "threshold", 32.0 / 72.0, "-40.0 dB" },
        { "Attack", "attack", std::log (10.0) / std::log (200.0), "1.0 ms" },
        { "Release", "release", std::log (12.0) / std::log (50.0), "120.0 ms" },
    };

    const auto parameters = plugin->getInstance().getParameters();
    // The extra parameter is the host's bypass, which the checks after the loop expect to come
    // last.
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (expected)) + 1);

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& p = *parameters[static_cast<int> (i)];
        SCOPED_TRACE (expected[i].name);

        EXPECT_EQ (p.getName (128), expected[i].name);
        // The id is derived from the string id by vst3ParameterIdFor, so renaming a string id
        // changes the id hosts store.
        EXPECT_EQ (HostedPlugin::getParameterId (p), vst3ParameterIdFor (expected[i].stringId));
        EXPECT_EQ (p.getLabel(), "");
        EXPECT_TRUE (p.isAutomatable());
        // The plug-in's defaults are single-precision values; the host receives them as doubles.
        EXPECT_NEAR (p.getDefaultValue(), expected[i].defaultNormalised, 1.0e-6);
        EXPECT_NEAR (p.getValue(), expected[i].defaultNormalised, 1.0e-6);
        EXPECT_EQ (p.getText (p.getDefaultValue(), 128), expected[i].defaultText);
    }

    const auto& bypass = *parameters.getLast();
    EXPECT_EQ (&bypass, plugin->getInstance().getBypassParameter());
    EXPECT_EQ (bypass.getName (128), "Bypass");
    // The bypass id is the packed code of "byps", not a hash of a string id.
    EXPECT_EQ (HostedPlugin::getParameterId (bypass), fourCharCode ("byps"));
    EXPECT_EQ (bypass.getDefaultValue(), 0.0f);
}

TEST (HostIdentity, theProgramListIsFactoryPresetsWithTheSingleProgramDefault)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto lists = plugin->getProgramLists();
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].name, "Factory Presets");
    EXPECT_EQ (lists[0].programNames, juce::StringArray ("Default"));

    // The single root unit, id 0, carries the program list through programListId, so that is how a
    // host finds the presets.
    const auto units = plugin->getUnits();
    ASSERT_EQ (units.size(), 1u);
    EXPECT_EQ (units[0].id, 0);
    EXPECT_EQ (units[0].name, "Root Unit");
    EXPECT_EQ (units[0].programListId, lists[0].id);
}

TEST (HostIdentity, busesAreOneAudioInputAndOutputMonoOrStereoAndNoMidi)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());

    using namespace Steinberg::Vst::SpeakerArr;

    struct LayoutCase
    {
        const char* description;
        Steinberg::Vst::SpeakerArrangement input, output;
        bool accepted;
    };

    // Only matching mono or stereo pairs are accepted. Mixed widths and any surround layout are
    // refused.
    const LayoutCase cases[] {
        { "mono in, mono out", kMono, kMono, true },
        { "stereo in, stereo out", kStereo, kStereo, true },
        { "mono in, stereo out", kMono, kStereo, false },
        { "stereo in, mono out", kStereo, kMono, false },
        { "surround pair in and out", kStereoSurround, kStereoSurround, false },
        { "5.1 in and out", k51, k51, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (plugin->setBusArrangements (c.input, c.output), c.accepted);

        // Arrangements are read back only for accepted pairs, so nothing here depends on what a
        // refused request leaves behind.
        if (c.accepted)
        {
            EXPECT_EQ (plugin->getBusArrangement (true), c.input);
            EXPECT_EQ (plugin->getBusArrangement (false), c.output);
        }
    }
}

TEST (HostIdentity, activationReportsTheLookaheadAsLatencyAndNoTail)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // Before any activation the component reports no latency.
    EXPECT_EQ (plugin->getComponentLatencySamples(), 0);

    struct LatencyCase
    {
        double sampleRate;
        int latency;
    };

    // The lookahead grows with the sample rate: 67 samples at 44.1 kHz and 72 at 48 kHz, both
    // close to 1.5 ms.
    for (const auto& c : { LatencyCase { 44100.0, 67 }, LatencyCase { 48000.0, 72 } })
    {
        SCOPED_TRACE (c.sampleRate);
        plugin->activate (c.sampleRate, 512);

        EXPECT_EQ (plugin->getComponentLatencySamples(), c.latency);
        // The host was told, not only asked: its own copy follows the plug-in's notification.
        EXPECT_EQ (plugin->getInstance().getLatencySamples(), c.latency);
        EXPECT_EQ (plugin->getInstance().getTailLengthSeconds(), 0.0);

        plugin->deactivate();
        // Deactivating keeps the last reported latency rather than resetting it to zero.
        EXPECT_EQ (plugin->getComponentLatencySamples(), c.latency);
    }
}

} // namespace gatehost::test
