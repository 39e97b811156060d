// A host may hand a parameter NaN or an infinity as its normalised value, by any path it has: the
// parameter changes of a process call, the controller's setParamNormalized, or JUCE's hosting,
// whose setValue uses both. Such a value must be ignored: the instance then sounds, saves and
// shows exactly what an instance shows that was never sent it.

#include "HostTestSupport.h"
#include "ParameterChanges.h"
#include "Vst3Interfaces.h"
#include "support/ScriptedStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace gatehost::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    enum class Path { processCall, controller, juceHostSetValue };

    const char* describe (Path path)
    {
        switch (path)
        {
            case Path::processCall:       return "parameter changes of a process call";
            case Path::controller:        return "the controller's setParamNormalized";
            case Path::juceHostSetValue:  return "setValue of JUCE's hosting";
        }

        return "";
    }

    /** The value the host gives a parameter first, away from its default and both ends, so that
        keeping it shows apart from falling back to the default or being pinned to an end. */
    constexpr double keptValue = 0.5;

    /** What a host can observe of an instance after the values it was sent. */
    struct Observed
    {
        juce::AudioBuffer<float> output;
        std::vector<std::uint8_t> state;
        std::optional<double> hostValue; // the controller's; JUCE's hosting keeps it to itself
        juce::String hostText;
        juce::String knobText;           // what the parameter says of its own value
    };

    /** A tone at -6 dBFS for 100 ms, then at -60 dBFS for 500 ms: the attack shapes its start, the
        threshold decides whether and when the gate closes on the quiet part (the level detector
        needs some 200 ms to fall that far), and the release shapes the closing. */
    juce::AudioBuffer<float> makeLoudThenQuietTone()
    {
        auto material = makeTone (2, 28800, sampleRate, -6.0f);
        material.applyGain (4800, 24000, juce::Decibels::decibelsToGain (-54.0f));
        return material;
    }

    juce::AudioBuffer<float> makeSilence()
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        return silence;
    }

    /** The instance made straight through the VST3 interfaces: the host first gives both the
        controller and the processor the kept value, as when it plays automation, over a block of
        silence; then sends the values by the given path and plays the loud, then quiet tone, the
        values going with its first block. */
    Observed observeDirectly (Path path, const char* title, const std::vector<double>& values)
    {
        Observed observed;
        const auto plugin = loadBuiltPluginDirectly();

        if (plugin == nullptr)
            return observed;

        const auto id = plugin->findParameterId (title);
        plugin->activate (sampleRate, blockSize);

        const auto play = [&] (juce::AudioBuffer<float>& audio, ParameterChanges& firstChanges)
        {
            forEachBlock (audio.getNumSamples(), { blockSize }, [&] (int start, int length)
            {
                ParameterChanges none;
                auto block = blockOf (audio, start, length);
                EXPECT_TRUE (processBlock (plugin->getProcessor(), block, start == 0 ? firstChanges : none));
            });
        };

        plugin->getController().setParamNormalized (id, keptValue);
        ParameterChanges keep;
        keep.addPoint (id, 0, keptValue);
        auto silence = makeSilence();
        play (silence, keep);

        ParameterChanges changes;

        for (size_t i = 0; i < values.size(); ++i)
        {
            if (path == Path::controller)
                plugin->getController().setParamNormalized (id, values[i]);
            else
                changes.addPoint (id, static_cast<Steinberg::int32> (10 * i), values[i]);
        }

        observed.output = makeLoudThenQuietTone();
        play (observed.output, changes);

        observed.state = saveComponentState (*plugin);
        observed.hostValue = plugin->getNormalisedValue (id);
        observed.hostText = plugin->getValueText (id);

        // Told of a component state, as after a project is loaded, the framework's controller takes
        // every parameter's own value; its text is then the one the editor's knob shows.
        gatetest::ScriptedStream stream (observed.state.data(), observed.state.size());
        plugin->getController().setComponentState (&stream);
        observed.knobText = plugin->getValueText (id);
        return observed;
    }

    /** The same through JUCE's hosting: setValue for the kept value and for each value in turn,
        each followed by the blocks that carry it to the processor. */
    Observed observeThroughJuceHost (const char* title, const std::vector<double>& values)
    {
        Observed observed;
        const auto plugin = loadBuiltPlugin();
        auto* parameter = plugin != nullptr ? findParameter (*plugin, title) : nullptr;

        if (parameter == nullptr)
            return observed;

        plugin->activate (sampleRate, blockSize);

        parameter->setValue (static_cast<float> (keptValue));
        auto silence = makeSilence();
        plugin->process (silence);

        for (const auto value : values)
            parameter->setValue (static_cast<float> (value));

        observed.output = makeLoudThenQuietTone();

        forEachBlock (observed.output.getNumSamples(), { blockSize }, [&] (int start, int length)
        {
            auto block = blockOf (observed.output, start, length);
            plugin->process (block);
        });

        const auto state = plugin->getComponentState();
        const auto* bytes = static_cast<const std::uint8_t*> (state.getData());
        observed.state.assign (bytes, bytes + state.getSize());

        // JUCE's hosting answers from its own copy of the values, so what it shows comes from the
        // plug-in only after the plug-in tells it to reread them all, as it does when the host
        // loads a project.
        plugin->setComponentState (state);
        observed.knobText = parameter->getCurrentValueAsText();
        return observed;
    }

    Observed observe (Path path, const char* title, const std::vector<double>& values)
    {
        return path == Path::juceHostSetValue ? observeThroughJuceHost (title, values)
                                              : observeDirectly (path, title, values);
    }

    /** The XML of a stored state's processor block, for reading a failure. */
    juce::String xmlOf (const std::vector<std::uint8_t>& state)
    {
        if (state.size() < 8)
            return {};

        const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (state.data() + 4));
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (state.data() + 8),
                                       static_cast<int> (std::min (length, state.size() - 8)));
    }
}

TEST (HostParameterValues, aNonFiniteValueIsIgnoredWhicheverPathTheHostSendsItBy)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Row
    {
        Path path;
        const char* title;
        std::vector<double> values;
        const char* knobText; // of the value kept, or of the finite value before the others
    };

    std::vector<Row> rows;

    for (const auto path : { Path::processCall, Path::controller, Path::juceHostSetValue })
    {
        for (const auto [title, keptText] : { std::pair { "Threshold", "-36.0 dB" },
                                              std::pair { "Attack", "1.4 ms" },
                                              std::pair { "Release", "70.7 ms" } })
            for (const auto value : { nan, inf, -inf })
                rows.push_back ({ path, title, { value }, keptText });

        // A finite value followed by non-finite ones: the finite one stands.
        rows.push_back ({ path, "Threshold", { 0.75, inf, nan }, "-18.0 dB" });
    }

    for (const auto& row : rows)
    {
        juce::String values;

        for (const auto value : row.values)
            values << juce::String (value) << " ";

        SCOPED_TRACE ((juce::String (row.title) + " given " + values + "by " + describe (row.path)).toStdString());

        std::vector<double> finiteValues;

        for (const auto value : row.values)
            if (std::isfinite (value))
                finiteValues.push_back (value);

        const auto observed = observe (row.path, row.title, row.values);
        const auto expected = observe (row.path, row.title, finiteValues);
        ASSERT_EQ (expected.knobText.toStdString(), row.knobText) << "the instance that was never sent them";

        EXPECT_EQ (firstDifference (observed.output, expected.output), -1);
        EXPECT_TRUE (observed.state == expected.state) << xmlOf (observed.state) << "\ninstead of\n" << xmlOf (expected.state);
        EXPECT_EQ (observed.hostValue, expected.hostValue);
        EXPECT_EQ (observed.hostText, expected.hostText);
        EXPECT_EQ (observed.knobText.toStdString(), row.knobText);
    }
}

TEST (HostParameterValues, aFiniteValueBeyondAFloatsRangeStillPinsTheParameterToAnEnd)
{
    // Such a double turns into an infinity only when the wrapper makes a float of it; the host
    // still asked for a place, the end beyond which it lies.
    for (const auto path : { Path::processCall, Path::controller })
    {
        for (const auto [value, text] : { std::pair { 1.0e300, "0.0 dB" }, std::pair { -1.0e300, "-72.0 dB" } })
        {
            SCOPED_TRACE ((juce::String (value) + " by " + describe (path)).toStdString());
            EXPECT_EQ (observeDirectly (path, "Threshold", { value }).knobText.toStdString(), text);
        }
    }
}

} // namespace gatehost::test
