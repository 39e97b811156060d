/*
 * Checks the gate's parts and the engine that joins them, using GoogleTest. The parts are a state
 * machine that moves among Open, Hold, Closing and Closed from a level and a threshold, a gain
 * smoother with targets and attack and release times, and a lookahead delay ring. GateEngine plays
 * the delayed audio times a gain worked out for each sample. The helpers make 1 kHz sine tones,
 * push buffers through process or processBypassed in blocks, and compare results bit for bit. Many
 * engine tests run engines prepared and set up alike that differ in one step, so equal output
 * shows that the step left no trace.
 */
#include "processor/GateEngine.h"
#include "processor/GateGains.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

using namespace kestrungate;

namespace
{
    constexpr float quietNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // The fields go threshold dB, attack ms, hold ms, release ms, as the processor test's { -30,
    // 5, 10, 20 } shows. The defaults are a -40 dB threshold, 1 ms attack, 10 ms hold and 120 ms
    // release.
    GateParameters defaults (float thresholdDb = -40.0f)
    {
        return { thresholdDb, 1.0f, 10.0f, 120.0f };
    }

    // Sample i is amplitude × sin(2π·1000·i / rate). At 48 kHz one cycle is 48 samples and sample
    // 12 is the first peak, so tone (12, 0.5f) stops just before it. The rate only sets the pitch,
    // so tones made at the 48 kHz default also work for engines prepared at other rates.
    std::vector<float> tone (int numSamples, float amplitude, double sampleRate = 48000.0)
    {
        std::vector<float> v ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            v[(size_t) i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * i / sampleRate);
        return v;
    }

    // The whole vector goes in one call, even when it is longer than the size the engine was
    // prepared for.
    void processMono (GateEngine& engine, std::vector<float>& samples)
    {
        float* channels[] = { samples.data() };
        engine.process (channels, 1, (int) samples.size());
    }

    // Joins the parts end to end in the order given, for example silence followed by a short
    // burst.
    std::vector<float> joined (std::initializer_list<std::vector<float>> parts)
    {
        std::vector<float> all;
        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());
        return all;
    }

    using StereoOutput = std::array<std::vector<float>, 2>;

    /** Runs the signal through the engine in blocks of 128 on two channels (the second an inverted,
        quieter copy), as audio or bypassed; returns what came out. */
    StereoOutput runStereo (GateEngine& engine, const std::vector<float>& signal, bool bypassed)
    {
        // Both channels start as copies, then the second is scaled by -0.7 (0.5 becomes -0.35).
        // The channels then differ in sign and level, and linked detection has to choose between
        // them.
        StereoOutput out { signal, signal };
        for (auto& s : out[1])
            s *= -0.7f;

        // Blocks are processed in place through offset pointers, and the last block can be short:
        // 4800 samples are 37 × 128 + 64.
        for (size_t start = 0; start < signal.size(); start += 128)
        {
            const auto n = (int) std::min<size_t> (128, signal.size() - start);
            float* channels[] = { out[0].data() + start, out[1].data() + start };

            if (bypassed)
                engine.processBypassed (channels, 2, n);
            else
                engine.process (channels, 2, n);
        }

        return out;
    }

    /** The first index from `from` on where the outputs' bits differ in either channel, or -1. */
    long firstDifference (const StereoOutput& a, const StereoOutput& b, size_t from)
    {
        // memcmp compares bit patterns, which is stricter than ==: -0.0 differs from 0.0, and a
        // NaN never matches an ordinary number. Samples before `from` are skipped, and b must be
        // at least as long as a.
        for (size_t i = from; i < a[0].size(); ++i)
            for (size_t ch = 0; ch < 2; ++ch)
                if (std::memcmp (&a[ch][i], &b[ch][i], sizeof (float)) != 0)
                    return (long) i;
        return -1;
    }

    /** Feeds a constant level to a state machine, returning the states it went through. */
    std::vector<GateState> feed (GateStateMachine& sm, float levelDb, float thresholdDb, int count)
    {
        // One entry per update, so index 0 is the state produced by the first fed sample.
        std::vector<GateState> states;
        for (int i = 0; i < count; ++i)
            states.push_back (sm.update (levelDb, thresholdDb));
        return states;
    }
}

//==============================================================================
TEST (GateStateMachine, TransitionsFollowHysteresisAndThreshold)
{
    struct Case
    {
        const char* what;
        GateState from;
        float levelDb;
        GateState expected;
    };

    // Threshold -40: the gate leaves Open below -44 and returns at -40 or above.
    const Case cases[] = {
        { "open stays open exactly at threshold - 4", GateState::Open, -44.0f, GateState::Open },
        { "open enters hold just below threshold - 4", GateState::Open, -44.01f, GateState::Hold },
        { "closed opens exactly at the threshold", GateState::Closed, -40.0f, GateState::Open },
        { "closed stays closed just below it", GateState::Closed, -40.01f, GateState::Closed },
        { "closing reopens at the threshold", GateState::Closing, -40.0f, GateState::Open },
        { "closing stays closing in the hysteresis band", GateState::Closing, -42.0f, GateState::Closing },
        { "hold reopens at the threshold", GateState::Hold, -39.0f, GateState::Open },
        { "hold keeps holding in the hysteresis band", GateState::Hold, -42.0f, GateState::Hold },
    };

    // Each case uses a fresh machine, so no case depends on another case's state.
    for (const auto& c : cases)
    {
        GateStateMachine sm;
        // The hold is set before prepare, so prepare can turn 10 ms into 480 samples at 48 kHz.
        sm.setHoldMs (10.0f);
        sm.prepare (48000.0);

        // Drive the machine into the starting state through its own transitions.
        if (c.from != GateState::Closed)
            sm.update (0.0f, -40.0f);
        // From Closed: a 0 dB sample opens the gate, one -60 dB sample enters Hold, and 480 more
        // use up the hold. That is 481 updates in total, the last of which returns Closing, as
        // HoldLastsTenMillisecondsAtEveryRate shows.
        if (c.from == GateState::Hold || c.from == GateState::Closing)
            sm.update (-60.0f, -40.0f);
        if (c.from == GateState::Closing)
            feed (sm, -60.0f, -40.0f, 480);
        // If the starting state is not reached, ASSERT ends the whole test and not only this case.
        ASSERT_EQ (sm.getState(), c.from) << c.what;

        EXPECT_EQ (sm.update (c.levelDb, -40.0f), c.expected) << c.what;
    }
}

TEST (GateStateMachine, HoldLastsTenMillisecondsAtEveryRate)
{
    struct Case { double rate; int holdSamples; };

    // Hold samples = rate × 10 ms, for example 44100 × 0.01 = 441.
    for (auto c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 } })
    {
        GateStateMachine sm;
        sm.setHoldMs (10.0f);
        sm.prepare (c.rate);
        EXPECT_EQ (sm.getHoldSamples(), c.holdSamples);

        sm.update (0.0f, -40.0f);
        // holdSamples + 1 updates: index 0 is the entering sample and index holdSamples is the
        // first Closing.
        const auto states = feed (sm, -60.0f, -40.0f, c.holdSamples + 1);

        // The sample that enters Hold and holdSamples - 1 more, then Closing.
        for (int i = 0; i < c.holdSamples; ++i)
            ASSERT_EQ (states[(size_t) i], GateState::Hold) << c.rate << " at " << i;
        EXPECT_EQ (states.back(), GateState::Closing) << c.rate;
    }
}

TEST (GateStateMachine, ZeroOrInvalidHoldGoesStraightToClosing)
{
    // A zero, negative or NaN hold all give 0 hold samples, so the first sample below the band
    // skips Hold entirely.
    for (float hold : { 0.0f, -5.0f, quietNaN })
    {
        GateStateMachine sm;
        sm.setHoldMs (hold);
        sm.prepare (48000.0);
        EXPECT_EQ (sm.getHoldSamples(), 0);
        sm.update (0.0f, -40.0f);
        EXPECT_EQ (sm.update (-60.0f, -40.0f), GateState::Closing) << hold;
    }
}

TEST (GateStateMachine, DeepCloseNeedsThreeHundredConsecutiveMilliseconds)
{
    GateStateMachine sm;
    // Without setHoldMs this only checks the deep-close counter. 300 ms at 48 kHz is 14400
    // samples.
    sm.prepare (48000.0);
    ASSERT_EQ (sm.getDeepSamples(), 14400);

    // Threshold -40: deep close counts at or below -62 dB.
    feed (sm, -62.0f, -40.0f, 14399);
    // 14399 samples at -62 dB is one short of the 14400 needed.
    EXPECT_FALSE (sm.isDeepClosed());

    // One sample above -62 restarts the count.
    sm.update (-61.9f, -40.0f);
    // The -61.9 sample reset the count to zero, so 14399 plus the one on the next line make
    // exactly 14400 in a row.
    feed (sm, -70.0f, -40.0f, 14399);
    EXPECT_FALSE (sm.isDeepClosed());
    sm.update (-70.0f, -40.0f);
    EXPECT_TRUE (sm.isDeepClosed());

    // Between -62 and -56 the flag holds; only a level above -56 clears it.
    sm.update (-56.0f, -40.0f);
    // -56 dB sits inside the band, so the flag stays set; the next line is just above it.
    EXPECT_TRUE (sm.isDeepClosed());
    sm.update (-55.9f, -40.0f);
    EXPECT_FALSE (sm.isDeepClosed());
}

//==============================================================================
TEST (GainSmoother, TargetsAndClosingCurve)
{
    // Arguments are level dB, threshold dB, deep flag and state. The level of -90 dB is far below
    // the threshold in every case.
    const GainSmoother smoother;

    EXPECT_EQ (smoother.targetGain (-90.0f, -40.0f, false, GateState::Open), 1.0f);
    EXPECT_EQ (smoother.targetGain (-90.0f, -40.0f, false, GateState::Hold), 1.0f);
    // Closed without the deep flag aims at -54 dB, that is 10^(-54/20). With the flag it aims at
    // 10^-4, which is -80 dB.
    EXPECT_EQ (smoother.targetGain (-90.0f, -40.0f, false, GateState::Closed), std::pow (10.0f, -54.0f / 20.0f));
    EXPECT_EQ (smoother.targetGain (-90.0f, -40.0f, true, GateState::Closed), std::pow (10.0f, -4.0f));
    // In Closing at this level the expected gain is 10^-1.2, about -24 dB. With the deep flag it
    // is the same -80 dB as Closed.
    EXPECT_EQ (smoother.targetGain (-90.0f, -40.0f, false, GateState::Closing), std::pow (10.0f, -1.2f));
    EXPECT_EQ (smoother.targetGain (-90.0f, -40.0f, true, GateState::Closing), std::pow (10.0f, -4.0f));

    // Smoothstep over the 6 dB from threshold - 3: floor below, 1 at threshold + 3, halfway at the threshold.
    const auto floorGain = 0.25f;
    EXPECT_EQ (GainSmoother::closingCurve (-43.0f, -40.0f, floorGain), floorGain);
    EXPECT_EQ (GainSmoother::closingCurve (-37.0f, -40.0f, floorGain), 1.0f);
    // At the threshold the position across the 6 dB span is 0.5, and the smoothstep 3x² − 2x³
    // gives 0.5. The gain is 0.25 + 0.75 × 0.5 = 0.625.
    EXPECT_FLOAT_EQ (GainSmoother::closingCurve (-40.0f, -40.0f, floorGain), 0.625f);
    // -41.5 dB is 1.5 dB into the span starting at -43, so x = 0.25 and 3·0.0625 − 2·0.015625 =
    // 0.15625.
    EXPECT_FLOAT_EQ (GainSmoother::closingCurve (-41.5f, -40.0f, floorGain), 0.25f + 0.75f * 0.15625f);
}

TEST (GainSmoother, TimesAreFlooredWhereTheyEnter)
{
    struct Case { float attack, release, expectedAttack, expectedRelease; };

    // The attack floor is 0.1 ms and the release floor is 20 ms. NaN and negative times take the
    // floor, and values at or above the floors are kept exactly.
    const Case cases[] = {
        { 0.05f, 10.0f, 0.1f, 20.0f },
        { quietNaN, quietNaN, 0.1f, 20.0f },
        { -1.0f, -1.0f, 0.1f, 20.0f },
        { 0.1f, 20.0f, 0.1f, 20.0f },
        { 5.0f, 300.0f, 5.0f, 300.0f },
    };

    for (auto c : cases)
    {
        GainSmoother smoother;
        smoother.setTimes (c.attack, c.release);
        EXPECT_EQ (smoother.getAttackMs(), c.expectedAttack);
        EXPECT_EQ (smoother.getReleaseMs(), c.expectedRelease);
    }
}

TEST (GainSmoother, ReleaseSlowsTowardTheFloorAndAttackUsesTwoStages)
{
    GainSmoother smoother;
    smoother.prepare (48000.0);
    smoother.setTimes (1.0f, 100.0f);

    // Near unity the release runs at 0.35 x release.
    const auto floorGain = 0.001f;
    // A freshly prepared smoother starts at gain 1, as the c × 1 term shows. One step toward the
    // floor uses a time constant of 0.35 × 100 ms = 35 ms, which is 1680 samples at 48 kHz.
    const auto g = smoother.process (floorGain, floorGain);
    const auto c = std::exp (-1.0f / ((0.35f * 100.0f * 0.001f) * 48000.0f));
    EXPECT_EQ (g, (1.0f - c) * floorGain + c * 1.0f);

    // Attack: a fast stage at max (0.35 x attack, 0.08) ms, then one at the attack time.
    smoother.reset();
    // One step toward zero lowers the gain from 1, so the attack below has a gap to close.
    smoother.process (0.0f, 0.0f);
    const auto start = smoother.getGain();
    // With a 1 ms attack, 0.35 ms is above the 0.08 ms minimum. That minimum only applies to
    // attacks under about 0.23 ms.
    const auto cFast = std::exp (-1.0f / ((0.35f * 0.001f) * 48000.0f));
    const auto cSlow = std::exp (-1.0f / ((1.0f * 0.001f) * 48000.0f));
    const auto s = (1.0f - cFast) * 1.0f + cFast * start;
    // The expected value moves from the fast stage's value s toward 1 with the slow coefficient.
    // This fixes the order in which the two stages are applied.
    EXPECT_EQ (smoother.process (1.0f, floorGain), (1.0f - cSlow) * 1.0f + cSlow * s);
}

//==============================================================================
TEST (LookaheadDelay, DelaysByWholeSamplesAcrossTheRing)
{
    LookaheadDelay delay;
    // The 4 is the largest block expected, and the ring adds 2400 samples (50 ms at 48 kHz) on top
    // of it.
    delay.prepare (48000.0, 4);
    delay.setDelayMs (1.5f);
    ASSERT_EQ (delay.getDelaySamples(), 72);
    ASSERT_EQ (delay.getBufferLength(), 4 + 2400);

    // Many more samples than the ring holds: every output is the input 72 calls earlier.
    for (int i = 0; i < 10000; ++i)
    {
        // Inputs start at 1, so the 72 leading zeros cannot be mistaken for a delayed sample.
        // 10000 calls wrap the 2404-sample ring several times.
        const auto out = delay.processSample ((float) (i + 1));
        ASSERT_EQ (out, i < 72 ? 0.0f : (float) (i + 1 - 72)) << i;
    }
}

TEST (LookaheadDelay, UnpreparedOrZeroDelayPassesThrough)
{
    LookaheadDelay unprepared;
    // Without prepare there is no ring, and the input comes back unchanged.
    EXPECT_EQ (unprepared.processSample (0.5f), 0.5f);

    LookaheadDelay zero;
    zero.prepare (48000.0, 16);
    zero.setDelayMs (0.0f);
    // A zero delay gives no delay at all, not even one sample.
    EXPECT_EQ (zero.processSample (0.25f), 0.25f);
}

//==============================================================================
TEST (GateEngine, CountsFollowTheSampleRate)
{
    struct Case { double rate; int latency; int buffer; };

    // Rates at or below 1 Hz, and NaN, are taken as 1 Hz.
    const Case cases[] = {
        { 44100.0, 67, 512 + 2205 },
        { 48000.0, 72, 512 + 2400 },
        { 96000.0, 144, 512 + 4800 },
        { 0.0, 1, 512 + 1 },
        { -48000.0, 1, 512 + 1 },
        { std::numeric_limits<double>::quiet_NaN(), 1, 512 + 1 },
    };

    for (auto c : cases)
    {
        GateEngine engine;
        engine.prepare (c.rate, 512);
        EXPECT_EQ (engine.getLatencySamples(), c.latency) << c.rate;

        // Runs cleanly over blocks at that rate, with finite output.
        auto samples = tone (1024, 0.5f);
        engine.setParameters (defaults());
        // The 1024 samples are more than the 512 prepared, and at the 1 Hz fallback the output
        // must still stay finite.
        processMono (engine, samples);
        for (auto s : samples)
            ASSERT_TRUE (std::isfinite (s)) << c.rate;
    }
}

TEST (GateEngine, OutputIsDelayedInputTimesTheGainOfTheSameSample)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        GateEngine engine, reference;
        // Both engines are prepared and set up alike. The reference is then stepped one sample at
        // a time while the engine gets blocks of 256.
        engine.prepare (rate, 256);
        reference.prepare (rate, 256);
        engine.setParameters (defaults());
        reference.setParameters (defaults());
        const auto latency = engine.getLatencySamples();

        // Bursts and silence, so that the gain moves.
        std::vector<float> input ((size_t) rate / 2);
        // The input alternates 2000-sample segments of a 0.5 sine and a constant 0.0001 (-80 dB),
        // so the gate opens and closes several times within half a second.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = ((i / 2000) % 2 == 0) ? 0.5f * (float) std::sin (0.05 * (double) i) : 0.0001f;

        auto output = input;
        for (size_t start = 0; start < output.size(); start += 256)
        {
            const auto n = std::min<size_t> (256, output.size() - start);
            float* channels[] = { output.data() + start };
            engine.process (channels, 1, (int) n);
        }

        for (size_t i = 0; i < input.size(); ++i)
        {
            float gain = 0.0f, det = 0.0f;
            // processSample gives the gain for the current, undelayed sample. Multiplying it by
            // the input from latency samples earlier is what makes the lookahead.
            reference.processSample (input[i], gain, det);
            const auto delayed = i < (size_t) latency ? 0.0f : input[i - (size_t) latency];
            // Exact equality means the block path and the per-sample path agree bit for bit at
            // both rates. The first latency outputs are zero.
            ASSERT_EQ (output[i], delayed * gain) << rate << " at " << i;
        }
    }
}

TEST (GateEngine, SilenceClosesThenDeepClosesAndClosingCompletes)
{
    GateEngine engine;
    // Blocks of 480 are 10 ms at 48 kHz, so each entry in states is the gate's state at the end of
    // a 10 ms step.
    engine.prepare (48000.0, 480);
    engine.setParameters (defaults());

    // Open on a loud tone, then silence: Hold for 10 ms, Closing, and Closed once the gain has
    // settled on the closing curve.
    auto loud = tone (4800, 0.5f);
    processMono (engine, loud);
    EXPECT_EQ (engine.getMeters().state, GateState::Open);

    std::vector<GateState> states;
    std::vector<float> block (480, 0.0f);
    // 400 blocks make 4 s of silence, well past the hold, the closing and the 300 ms deep-close
    // count.
    for (int b = 0; b < 400; ++b)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        processMono (engine, block);
        states.push_back (engine.getMeters().state);
    }

    const auto firstClosed = std::find (states.begin(), states.end(), GateState::Closed);
    ASSERT_NE (firstClosed, states.end());
    EXPECT_NE (std::find (states.begin(), firstClosed, GateState::Closing), firstClosed);
    // Once Closed, the gate must not return to Closing or Open while the silence lasts.
    EXPECT_TRUE (std::all_of (firstClosed, states.end(), [] (auto s) { return s == GateState::Closed; }));

    // After well over 300 ms of silence the gain heads for -80 dB instead of -54 dB.
    EXPECT_LT (engine.getMeters().gainDb, -60.0f);
    // The expectations put digital silence at -120 dB on the detector (within 0.01) and exactly
    // -100 dB on the input peak meter.
    EXPECT_NEAR (engine.getMeters().detectorDb, -120.0f, 0.01f);
    EXPECT_EQ (engine.getMeters().inputPeakDb, -100.0f);
}

TEST (GateEngine, ClosingReturnsToOpenAtTheThreshold)
{
    GateEngine engine;
    // Blocks of 48 (1 ms) let the loop stop within a millisecond of Closing starting, before the
    // gain settles and the state becomes Closed.
    engine.prepare (48000.0, 48);
    engine.setParameters (defaults());

    auto loud = tone (4800, 0.5f);
    processMono (engine, loud);

    // Silence until Closing, then loud again.
    std::vector<float> block (48, 0.0f);
    // The 1000-block cap limits the wait to one second, and the ASSERT below reports it if Closing
    // never came.
    for (int b = 0; b < 1000 && engine.getMeters().state != GateState::Closing; ++b)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        processMono (engine, block);
    }
    ASSERT_EQ (engine.getMeters().state, GateState::Closing);

    // 480 samples (10 ms) of a tone near -6 dB are well above the -40 dB threshold.
    auto again = tone (480, 0.5f);
    processMono (engine, again);
    EXPECT_EQ (engine.getMeters().state, GateState::Open);
}

TEST (GateEngine, EmptyCallsChangeNothing)
{
    GateEngine engine;
    engine.prepare (48000.0, 64);
    engine.setParameters (defaults());
    auto loud = tone (64, 0.5f);
    processMono (engine, loud);
    const auto before = engine.getMeters();

    auto samples = tone (64, 0.5f);
    const auto original = samples;
    float* channels[] = { samples.data() };
    // A call with no channels and a call with no samples must both leave the buffer and the meters
    // as they were.
    engine.process (channels, 0, 64);
    engine.process (channels, 1, 0);

    EXPECT_EQ (samples, original);
    const auto after = engine.getMeters();
    EXPECT_EQ (after.inputPeakDb, before.inputPeakDb);
    EXPECT_EQ (after.gainDb, before.gainDb);
    EXPECT_EQ (after.state, before.state);
}

TEST (GateEngine, LinksTwoChannelsAndLeavesFurtherChannelsAlone)
{
    GateEngine stereo, mono;
    stereo.prepare (48000.0, 1000);
    mono.prepare (48000.0, 1000);
    stereo.setParameters (defaults());
    mono.setParameters (defaults());

    // Channel 1 is louder in the first half, channel 0 in the second: detection follows the loudest.
    auto left = tone (1000, 0.1f), right = tone (1000, 0.1f), third = tone (1000, 0.3f);
    // For the first 500 samples the right channel is the louder one (0.3, inverted), and after
    // that the two channels are equal. loudest then keeps the left sample, since the > comparison
    // favours it on a tie.
    for (size_t i = 0; i < 500; ++i)
        right[i] *= -3.0f;
    std::vector<float> loudest (1000);
    for (size_t i = 0; i < 1000; ++i)
        loudest[i] = std::abs (right[i]) > std::abs (left[i]) ? right[i] : left[i];

    const auto thirdBefore = third;
    float* channels[] = { left.data(), right.data(), third.data() };
    stereo.process (channels, 3, 1000);
    processMono (mono, loudest);

    // The third channel is left exactly as it was, even though it is passed in.
    EXPECT_EQ (third, thirdBefore);
    // Equal gain and detector readings show that the two linked channels are detected as if they
    // were one channel carrying the louder sample at each point.
    EXPECT_EQ (stereo.getMeters().gainDb, mono.getMeters().gainDb);
    EXPECT_EQ (stereo.getMeters().detectorDb, mono.getMeters().detectorDb);
}

TEST (GateEngine, UnpreparedEngineLeavesAudioAloneButStillMeters)
{
    GateEngine engine;
    engine.setParameters (defaults());
    // An unprepared engine reports no latency, matching the audio that passes through undelayed.
    EXPECT_EQ (engine.getLatencySamples(), 0);

    auto samples = tone (441, 0.5f);
    const auto original = samples;
    processMono (engine, samples);

    EXPECT_EQ (samples, original);
    EXPECT_EQ (engine.getMeters().state, GateState::Open);
    // A 0.5 peak is 20·log10(0.5) ≈ -6.02 dB, so metering runs even though the audio is left
    // alone.
    EXPECT_GT (engine.getMeters().inputPeakDb, -7.0f);
}

TEST (GateEngine, BlocksLongerThanPreparedAreProcessedAsSmallerOnes)
{
    GateEngine big, small;
    big.prepare (48000.0, 32);
    small.prepare (48000.0, 32);
    big.setParameters (defaults());
    small.setParameters (defaults());

    auto input = tone (9000, 0.5f);
    // From sample 4000 on, the tone drops by 60 dB, so the gate closes partway and the gain path
    // changes during the long call.
    for (size_t i = 4000; i < 9000; ++i)
        input[i] *= 0.001f;

    auto a = input, b = input;
    processMono (big, a);
    // 9000 samples are 281 pieces of 32 plus a last piece of 8.
    for (size_t start = 0; start < b.size(); start += 32)
    {
        float* channels[] = { b.data() + start };
        small.process (channels, 1, (int) std::min<size_t> (32, b.size() - start));
    }
    // The single 9000-sample call must match the run in 32-sample pieces bit for bit.
    EXPECT_EQ (a, b);
}

TEST (GateEngine, NonFiniteInputIsTakenAsSilence)
{
    struct Case { const char* what; float bad; };
    // 1e30 is finite but is expected to count as silence, just like NaN and the infinities.
    const Case cases[] = { { "NaN", quietNaN }, { "+inf", infinity }, { "-inf", -infinity }, { "absurdly large", 1.0e30f } };

    for (auto c : cases)
    {
        GateEngine poisoned, clean;
        for (auto* e : { &poisoned, &clean })
        {
            e->prepare (48000.0, 4800);
            e->setParameters (defaults());
        }

        auto a = tone (4800, 0.5f), b = a;
        a[100] = c.bad;
        a[2000] = c.bad;
        // The clean copy has 0 where the bad value was, so equal results show the bad sample was
        // treated as exact silence.
        b[100] = 0.0f;
        b[2000] = 0.0f;

        // The second channel carries the bad value too: it must not win detection or reach the output.
        auto a2 = a, b2 = b;
        float* pc[] = { a.data(), a2.data() };
        float* cc[] = { b.data(), b2.data() };
        poisoned.process (pc, 2, 4800);
        clean.process (cc, 2, 4800);

        // Vector == compares floats with ==, so a NaN anywhere in the output would make these
        // fail.
        EXPECT_EQ (a, b) << c.what;
        EXPECT_EQ (a2, b2) << c.what;
        EXPECT_EQ (poisoned.getMeters().detectorDb, clean.getMeters().detectorDb) << c.what;
    }
}

TEST (GateEngine, BypassDelaysAtUnityAndLeavesTheGateAsItWas)
{
    GateEngine engine;
    engine.prepare (48000.0, 256);
    // At a -72 dB threshold the loud tone keeps the gate open.
    engine.setParameters (defaults (-72.0f));

    auto loud = tone (4800, 0.5f);
    processMono (engine, loud);
    const auto before = engine.getMeters();

    // The line still holds the last 72 processed input samples; bypass plays them out first.
    std::vector<float> input (256);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (i + 1) * 0.001f;
    auto output = input;
    float* channels[] = { output.data() };
    engine.processBypassed (channels, 1, 256);

    for (size_t i = 0; i < 72; ++i)
        EXPECT_EQ (output[i], tone (4800, 0.5f)[4800 - 72 + i]) << i;
    for (size_t i = 72; i < 256; ++i)
        EXPECT_EQ (output[i], input[i - 72]) << i;

    const auto after = engine.getMeters();
    // Bypass must leave the meters, and so the gate behind them, exactly where processing left
    // them.
    EXPECT_EQ (after.gainDb, before.gainDb);
    EXPECT_EQ (after.detectorDb, before.detectorDb);
    EXPECT_EQ (after.state, before.state);
}

TEST (GateEngine, AfterABypassedStretchTheGateGoesOnAsIfItHadNeverHeardIt)
{
    // What the gate was doing when the host bypassed it (its state and gain, checked before the
    // bypass), what played while bypassed, and what followed. At 48 kHz, threshold -40 dB: a tone
    // at 0.5 is far above it, one at 0.005 below.
    const struct
    {
        const char* what;
        std::vector<float> before, bypassed, after;
        GateState state;
        float lowestGainDb, highestGainDb;
    } cases[] = {
        { "open, with silence long enough to close deeply while bypassed",
          tone (4800, 0.5f), std::vector<float> (24000), tone (9600, 0.005f),
          GateState::Open, -0.01f, 0.0f },
        { "closed deeply, with a loud tone while bypassed",
          std::vector<float> (24000), tone (9600, 0.5f), tone (9600, 0.005f),
          GateState::Closed, -80.0f, -30.0f },
        { "a quarter of a millisecond into opening, with silence while bypassed",
          joined ({ std::vector<float> (24000), tone (12, 0.5f) }), std::vector<float> (4800), tone (9600, 0.5f),
          GateState::Open, -10.0f, -1.0f },
        { "partly closed, with a loud tone while bypassed",
          joined ({ tone (4800, 0.5f), std::vector<float> (14400) }), tone (4800, 0.5f), tone (9600, 0.005f),
          GateState::Closing, -20.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // resumed is bypassed through the stretch, uninterrupted never sees it, and heardIt
        // processes it as normal audio.
        GateEngine resumed, uninterrupted, heardIt;
        for (auto* e : { &resumed, &uninterrupted, &heardIt })
        {
            e->prepare (48000.0, 128);
            e->setParameters (defaults());
            // All three get the same before signal, so they start the stretch in identical states.
            runStereo (*e, c.before, false);
        }

        // uninterrupted stands for the state at the moment of the bypass, since none of the three
        // has been through the stretch yet.
        const auto when = uninterrupted.getMeters();
        ASSERT_EQ (when.state, c.state);
        ASSERT_GE (when.gainDb, c.lowestGainDb);
        ASSERT_LE (when.gainDb, c.highestGainDb);

        runStereo (resumed, c.bypassed, true);
        runStereo (heardIt, c.bypassed, false);

        const auto fromResumed = runStereo (resumed, c.after, false);
        const auto fromUninterrupted = runStereo (uninterrupted, c.after, false);
        const auto fromHeardIt = runStereo (heardIt, c.after, false);

        // Bypass feeds the lookahead lines, so for one latency the resumed gate plays the end of
        // the bypassed audio where the other plays the end of what came before; after that, the
        // same gain on the same delayed input.
        const auto latency = (size_t) resumed.getLatencySamples();
        // The comparison starts at the latency because the first latency outputs come from what
        // each delay line last held.
        EXPECT_EQ (firstDifference (fromResumed, fromUninterrupted, latency), -1);

        // A gate that had heard the bypassed audio sounds different, so the match above shows
        // that none of it reached the detector, the states or the gain.
        EXPECT_NE (firstDifference (fromHeardIt, fromUninterrupted, latency), -1);
    }
}
