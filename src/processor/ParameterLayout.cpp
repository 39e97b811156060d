#include "processor/KestrunGateProcessor.h"

#include <cmath>

namespace kestrungate
{

namespace
{
    // Attack and release sweep decades, so both map logarithmically: equal knob travel gives equal
    // ratios. The ratio is each range's end over its start, fixed here rather than read from rangeEnd.
    constexpr float attackRatio = 200.0f;
    constexpr float releaseRatio = 50.0f;

    float attackFrom0To1 (float rangeStart, float, float proportion)
    {
        return rangeStart * std::pow (attackRatio, proportion);
    }

    float attackTo0To1 (float rangeStart, float, float value)
    {
        return std::log (std::max (rangeStart, value) / rangeStart) / std::log (attackRatio);
    }

    float releaseFrom0To1 (float rangeStart, float, float proportion)
    {
        return rangeStart * std::pow (releaseRatio, proportion);
    }

    float releaseTo0To1 (float rangeStart, float, float value)
    {
        return std::log (std::max (rangeStart, value) / rangeStart) / std::log (releaseRatio);
    }

    juce::NormalisableRange<float> makeAttackRange()
    {
        return { 0.1f, 20.0f, attackFrom0To1, attackTo0To1 };
    }

    juce::NormalisableRange<float> makeReleaseRange()
    {
        return { 10.0f, 500.0f, releaseFrom0To1, releaseTo0To1 };
    }

    juce::String withOneDecimal (float value, const char* unit)
    {
        return juce::String (static_cast<double> (value), 1) + unit;
    }

    juce::String thresholdStringFromValue (float value, int)
    {
        return withOneDecimal (value, " dB");
    }

    juce::String attackStringFromValue (float value, int)
    {
        return withOneDecimal (value, " ms");
    }

    juce::String releaseStringFromValue (float value, int)
    {
        return withOneDecimal (value, " ms");
    }

    // The framework's own reading of a typed value, except for NaN: its number reader accepts "nan",
    // which would carry NaN into the parameter through the host, so such a text counts as one
    // without a number.
    float valueFromString (const juce::String& text)
    {
        const auto value = text.getFloatValue();
        return std::isnan (value) ? 0.0f : value;
    }

    std::unique_ptr<juce::AudioParameterFloat> makeParameter (const char* id,
                                                              const char* name,
                                                              juce::NormalisableRange<float> range,
                                                              float defaultValue,
                                                              juce::String (*toText) (float, int))
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 },
            name,
            range,
            defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText)
                                                 .withValueFromStringFunction (valueFromString));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout KestrunGateProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (makeParameter ("threshold", "Threshold",
                                         { -72.0f, 0.0f, 0.1f, 1.0f, false },
                                         -40.0f, thresholdStringFromValue));
    parameters.push_back (makeParameter ("attack", "Attack", makeAttackRange(), 1.0f, attackStringFromValue));
    parameters.push_back (makeParameter ("release", "Release", makeReleaseRange(), 120.0f, releaseStringFromValue));
    return { parameters.begin(), parameters.end() };
}

} // namespace kestrungate
