/*
 * Checks the processor's three float parameters as a host meets them: their order, ids, names and
 * defaults, the mapping between normalised and plain values in both directions, the threshold's
 * snapping, the value text, and how typed text is read. Each test gets a fresh processor from the
 * fixture, which looks parameters up by id.
 */
#include "processor/KestrunGateProcessor.h"

#include <gtest/gtest.h>

using kestrungate::KestrunGateProcessor;

namespace
{
    struct ParameterFixture : ::testing::Test
    {
        KestrunGateProcessor processor;

        // A missing id records a failure that names it before the reference is returned.
        juce::RangedAudioParameter& parameter (const char* id)
        {
            auto* p = processor.apvts.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }
    };
}

TEST_F (ParameterFixture, ThreeParametersInOrderWithNamesAndNoLabels)
{
    // The processor's own list is checked here, because that is the order hosts index by.
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 3);

    const char* ids[] = { "threshold", "attack", "release" };
    const char* names[] = { "Threshold", "Attack", "Release" };
    const float defaults[] = { -40.0f, 1.0f, 120.0f };

    for (int i = 0; i < 3; ++i)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), ids[i]);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), names[i]);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (p->get(), defaults[i]);
    }
}

TEST_F (ParameterFixture, MappingsBetweenNormalisedAndPlain)
{
    struct Case { const char* id; float normalised; float plain; float tolerance; };

    // The mid points show each range's shape. Threshold is linear: -72 + 72 × 0.5 = -36. Attack
    // and release are logarithmic, so their middles are geometric means: sqrt(0.1 × 20) = 1.41421
    // and sqrt(10 × 500) = 70.7107. The last two cases show that normalised values outside [0, 1]
    // clamp to the ends.
    const Case cases[] = {
        { "threshold", 0.0f, -72.0f, 0.0f },
        { "threshold", 0.5f, -36.0f, 0.0f },
        { "threshold", 1.0f, 0.0f, 0.0f },
        { "attack", 0.0f, 0.1f, 0.0f },
        { "attack", 0.5f, 1.41421f, 1.0e-5f },
        { "attack", 1.0f, 20.0f, 0.0f },
        { "release", 0.0f, 10.0f, 0.0f },
        { "release", 0.5f, 70.7107f, 1.0e-4f },
        { "release", 1.0f, 500.0f, 0.0f },
        { "attack", 1.5f, 20.0f, 0.0f },
        { "release", -0.5f, 10.0f, 0.0f },
    };

    for (auto c : cases)
        EXPECT_NEAR (parameter (c.id).convertFrom0to1 (c.normalised), c.plain, c.tolerance) << c.id << " at " << c.normalised;
}

TEST_F (ParameterFixture, PlainToNormalisedFloorsAndClamps)
{
    struct Case { const char* id; float plain; float normalised; };

    // Worked values: -40 dB is (-40 + 72) / 72 = 32/72; 1 ms is ln(1 / 0.1) / ln(20 / 0.1) =
    // 0.434588; 120 ms is ln(12) / ln(50) = 0.635197. Plain values outside a range, including 0 ms
    // and negative times, give 0 or 1.
    const Case cases[] = {
        { "threshold", -40.0f, 32.0f / 72.0f },
        { "attack", 1.0f, 0.434588f },
        { "release", 120.0f, 0.635197f },
        { "attack", 0.05f, 0.0f },
        { "attack", 0.0f, 0.0f },
        { "attack", -5.0f, 0.0f },
        { "attack", 30.0f, 1.0f },
        { "release", 1000.0f, 1.0f },
        { "threshold", -80.0f, 0.0f },
    };

    for (auto c : cases)
        EXPECT_NEAR (parameter (c.id).convertTo0to1 (c.plain), c.normalised, 1.0e-6f) << c.id << " at " << c.plain;

    EXPECT_NEAR (parameter ("threshold").getDefaultValue(), 0.444444f, 1.0e-6f);
    EXPECT_NEAR (parameter ("attack").getDefaultValue(), 0.434588f, 1.0e-6f);
    EXPECT_NEAR (parameter ("release").getDefaultValue(), 0.635197f, 1.0e-6f);
}

TEST_F (ParameterFixture, ThresholdIsLegalisedToTenthsOfADecibel)
{
    struct Case { float in, out; };

    // Legal thresholds are multiples of 0.1 dB within [-72, 0]. So -12.34 becomes -12.3, both
    // -40.04 and -39.96 become -40.0, and values beyond the range go to its nearer end.
    for (auto c : { Case { -39.96f, -40.0f }, Case { -40.04f, -40.0f }, Case { 0.5f, 0.0f }, Case { -80.0f, -72.0f }, Case { -12.34f, -12.3f } })
        EXPECT_NEAR (parameter ("threshold").getNormalisableRange().snapToLegalValue (c.in), c.out, 1.0e-5f) << c.in;
}

TEST_F (ParameterFixture, TextsCarryOneDecimalAndTheUnitWhateverLengthIsAsked)
{
    struct Case { const char* id; float plain; int maximumLength; const char* text; };

    // The maximum length asked for has no effect: 0, 3 or 2 characters still give the whole text,
    // with one decimal and the unit.
    const Case cases[] = {
        { "threshold", -40.0f, 100, "-40.0 dB" },
        { "threshold", -40.0f, 0, "-40.0 dB" },
        { "threshold", -40.0f, 3, "-40.0 dB" },
        { "threshold", -72.0f, 100, "-72.0 dB" },
        { "threshold", 0.0f, 100, "0.0 dB" },
        { "attack", 1.0f, 100, "1.0 ms" },
        { "attack", 0.1f, 100, "0.1 ms" },
        { "attack", 1.41421f, 100, "1.4 ms" },
        { "release", 120.0f, 100, "120.0 ms" },
        { "release", 500.0f, 2, "500.0 ms" },
    };

    for (auto c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), c.maximumLength), c.text) << c.id << " " << c.plain;
    }
}

TEST_F (ParameterFixture, TypedTextReadsTheLeadingNumber)
{
    struct Case { const char* id; const char* text; float plain; };

    // Leading spaces and a unit after the number are ignored. An attack of 30 ms lies beyond the
    // range and clamps to 20.
    const Case cases[] = {
        { "threshold", "-12 dB", -12.0f },
        { "threshold", "-12", -12.0f },
        { "threshold", "  -12.0 dB", -12.0f },
        { "release", "35 ms", 35.0f },
        { "attack", "5", 5.0f },
        { "attack", "30", 20.0f },
    };

    for (auto c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.plain, 1.0e-4f) << c.id << " '" << c.text << "'";
    }
}

TEST_F (ParameterFixture, TypedNaNReadsAsTextWithoutANumber)
{
    // The threshold's range is linear, so NaN would pass through it to the host; what a text
    // without a number gives is 0 dB, the top of the range.
    for (auto text : { "nan", "NaN dB", "-nan", "  +NAN ms", "nan(1)", "NaN0" })
        EXPECT_EQ (parameter ("threshold").getValueForText (text), 1.0f) << "'" << text << "'";
}

TEST_F (ParameterFixture, TypedInfinityOrNoNumberGivesAnEndOfTheRange)
{
    struct Case { const char* id; const char* text; float plain; };

    // One rule fits these cases: text without a number, NaN included, reads as plain 0 and is then
    // clamped. That gives 0 dB for threshold, the top of its range, but the floors of 0.1 ms and
    // 10 ms for attack and release. Infinities and overflows such as 1e999 go to the matching end.
    const Case cases[] = {
        { "threshold", "inf", 0.0f },
        { "threshold", "-inf", -72.0f },
        { "threshold", "1e999", 0.0f },
        { "threshold", "-1e999", -72.0f },
        { "threshold", "abc", 0.0f },
        { "threshold", "", 0.0f },
        { "attack", "nan", 0.1f },
        { "attack", "inf", 20.0f },
        { "attack", "abc", 0.1f },
        { "release", "nan", 10.0f },
        { "release", "-inf", 10.0f },
        { "release", "", 10.0f },
    };

    for (auto c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (p.convertFrom0to1 (p.getValueForText (c.text)), c.plain) << c.id << " '" << c.text << "'";
    }
}
