/*
 * Tests KestrunGateProcessor, the JUCE AudioProcessor built around GateEngine, together with its
 * MeterSnapshot. They cover the name, buses and layout rules, latency reports to listeners, and
 * processBlock output matching an engine given the parameters the processor passes on. They also
 * cover MIDI passing through unchanged, what bypass does to audio and meters, and how the
 * snapshot's readings rise and fall. Parameters are set by name with setPlain, and readings are
 * taken from the public meterSnapshot after each block.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrungate;
using kestrungate::test::setPlain;

namespace
{
    struct LatencyListener final : juce::AudioProcessorListener
    {
        // Counts only the changes flagged as latency changes; parameter callbacks are ignored.
        int notifications = 0;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++notifications;
        }
    };

    void fillTone (juce::AudioBuffer<float>& buffer, float amplitude, int offset = 0)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, amplitude * std::sin (0.13f * (float) (i + offset) + (float) c));
    }

}

TEST (KestrunGateProcessor, NewInstanceIdentity)
{
    KestrunGateProcessor p;
    EXPECT_EQ (p.getName(), "Gate");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    // The latency stays 0 until the first prepareToPlay.
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");

    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);

    // Before any block the snapshot reads a -100 dB level, no reduction and Closed.
    EXPECT_EQ (p.meterSnapshot.getLevelDb(), -100.0f);
    EXPECT_EQ (p.meterSnapshot.getGainReductionDb(), 0.0f);
    EXPECT_EQ (p.meterSnapshot.getState(), GateState::Closed);
}

TEST (KestrunGateProcessor, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case { const char* what; Set in, out; bool accepted; };

    // Accepted only when input and output are the same set and that set is mono or stereo. Two
    // channels in another layout are refused.
    const Case cases[] = {
        { "mono / mono", Set::mono(), Set::mono(), true },
        { "stereo / stereo", Set::stereo(), Set::stereo(), true },
        { "mono / stereo", Set::mono(), Set::stereo(), false },
        { "stereo / mono", Set::stereo(), Set::mono(), false },
        { "disabled / stereo", Set::disabled(), Set::stereo(), false },
        { "stereo / disabled", Set::stereo(), Set::disabled(), false },
        { "other two channels", Set::channelSetWithChannels ({ juce::AudioChannelSet::centre, juce::AudioChannelSet::LFE }),
          Set::channelSetWithChannels ({ juce::AudioChannelSet::centre, juce::AudioChannelSet::LFE }), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
    };

    KestrunGateProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (KestrunGateProcessor, ReportsLatencyOnceForEachChange)
{
    struct Case { double rate; int latency; };

    KestrunGateProcessor p;
    LatencyListener listener;
    p.addListener (&listener);

    // Each expected latency is 1.5 ms rounded up: 88200 × 0.0015 = 132.3 gives 133.
    for (auto c : { Case { 44100.0, 67 }, Case { 48000.0, 72 }, Case { 88200.0, 133 }, Case { 96000.0, 144 }, Case { 192000.0, 288 } })
    {
        listener.notifications = 0;
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate;
        // Preparing again at the same rate with a new block size keeps the latency, so each rate
        // gives exactly one notification.
        p.prepareToPlay (c.rate, 256);
        EXPECT_EQ (listener.notifications, 1) << c.rate;
    }

    p.releaseResources();
    p.releaseResources();
    // releaseResources, even called twice, leaves the last reported latency in place.
    EXPECT_EQ (p.getLatencySamples(), 288);
    p.removeListener (&listener);
}

TEST (KestrunGateProcessor, ProcessesLikeTheEngineWithTheBlocksParameters)
{
    KestrunGateProcessor p;
    p.prepareToPlay (48000.0, 256);
    setPlain (p, "threshold", -30.0f);
    setPlain (p, "attack", 5.0f);
    setPlain (p, "release", 15.0f);

    GateEngine reference;
    reference.prepare (48000.0, 256);

    juce::MidiBuffer midi;
    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        // Five blocks at 0.3 (about -10.5 dB) alternate with five at 0.001 (-60 dB) against the
        // -30 dB threshold, so the gate keeps opening and closing.
        fillTone (buffer, block % 10 < 5 ? 0.3f : 0.001f, block * 256);
        juce::AudioBuffer<float> expected (buffer);

        p.processBlock (buffer, midi);

        // A release below 20 ms acts as 20 ms; the hold is always 10 ms.
        reference.setParameters ({ -30.0f, 5.0f, 10.0f, 20.0f });
        reference.process (expected.getArrayOfWritePointers(), 2, 256);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << block << "/" << c << "/" << i;
    }
}

TEST (KestrunGateProcessor, LeavesMidiUntouched)
{
    KestrunGateProcessor p;
    p.prepareToPlay (48000.0, 64);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 40);
    const auto before = midi;

    juce::AudioBuffer<float> buffer (2, 64);
    fillTone (buffer, 0.5f);
    p.processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto a = midi.begin();
    // Events are compared in order by sample position and description.
    for (const auto m : before)
    {
        const auto other = *a++;
        EXPECT_EQ (other.samplePosition, m.samplePosition);
        EXPECT_EQ (other.getMessage().getDescription(), m.getMessage().getDescription());
    }
}

TEST (KestrunGateProcessor, BypassKeepsTheLatencyAndFreezesTheMeters)
{
    KestrunGateProcessor p;
    p.prepareToPlay (48000.0, 128);
    // At -72 dB the tone keeps the gate open, and the first block sets the readings that bypass
    // must keep.
    setPlain (p, "threshold", -72.0f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 128);
    fillTone (buffer, 0.5f);
    p.processBlock (buffer, midi);
    const auto reduction = p.meterSnapshot.getGainReductionDb();
    const auto level = p.meterSnapshot.getLevelDb();
    const auto state = p.meterSnapshot.getState();

    juce::AudioBuffer<float> input (2, 128);
    fillTone (input, 0.25f, 128);
    juce::AudioBuffer<float> bypassed (input);
    p.processBlockBypassed (bypassed, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 72; i < 128; ++i)
            ASSERT_EQ (bypassed.getSample (c, i), input.getSample (c, i - 72));

    EXPECT_EQ (p.meterSnapshot.getGainReductionDb(), reduction);
    EXPECT_EQ (p.meterSnapshot.getLevelDb(), level);
    EXPECT_EQ (p.meterSnapshot.getState(), state);
}

//==============================================================================
TEST (MeterSnapshot, RisesAtOnceAndFallsHalfADecibelPerBlock)
{
    MeterSnapshot snapshot;

    GateMeters m;
    m.inputPeakDb = -6.0f;
    m.gainDb = -30.0f;
    m.state = GateState::Hold;
    // The first update sets every reading at once, with no rise time.
    snapshot.update (m);
    EXPECT_EQ (snapshot.getGainReductionDb(), 30.0f);
    EXPECT_EQ (snapshot.getLevelDb(), -6.0f);
    EXPECT_EQ (snapshot.getState(), GateState::Hold);

    m.inputPeakDb = -100.0f;
    m.gainDb = 0.0f;
    m.state = GateState::Open;
    int blocks = 0;
    while (snapshot.getGainReductionDb() > 0.0f && blocks < 1000)
    {
        snapshot.update (m);
        ++blocks;
    }
    // The reduction falls 0.5 dB per update: 30 / 0.5 = 60 updates to reach 0.
    EXPECT_EQ (blocks, 60);
    // The level falls the same way, 60 × 0.5 = 30 dB from -6, still far above the -100 being fed.
    // The state follows at once.
    EXPECT_EQ (snapshot.getLevelDb(), -36.0f);
    EXPECT_EQ (snapshot.getState(), GateState::Open);
}

TEST (MeterSnapshot, GainReductionStaysWithinRangeAndIgnoresNaN)
{
    struct Case { float startGainDb; float gainDb; float expectedReduction; };

    // The reduction is kept within 0–80 dB: -100 and -inf give 80, and +6 gives 0. A NaN keeps the
    // previous 20. -19.8 after -20 is a 0.2 dB fall, less than one 0.5 step, so the reading lands
    // on 19.8 exactly.
    const Case cases[] = {
        { 0.0f, -100.0f, 80.0f },
        { 0.0f, 6.0f, 0.0f },
        { -20.0f, std::numeric_limits<float>::quiet_NaN(), 20.0f },
        { -20.0f, -std::numeric_limits<float>::infinity(), 80.0f },
        { -20.0f, -19.8f, 19.8f },
    };

    for (auto c : cases)
    {
        MeterSnapshot snapshot;
        GateMeters m;
        m.gainDb = c.startGainDb;
        snapshot.update (m);
        m.gainDb = c.gainDb;
        snapshot.update (m);
        EXPECT_FLOAT_EQ (snapshot.getGainReductionDb(), c.expectedReduction) << c.gainDb;
    }
}

TEST (MeterSnapshot, EmptyBlocksStillLetAFallingValueFall)
{
    KestrunGateProcessor p;
    p.prepareToPlay (48000.0, 512);
    setPlain (p, "threshold", -72.0f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> loud (2, 512);
    fillTone (loud, 0.5f);
    p.processBlock (loud, midi);
    juce::AudioBuffer<float> quiet (2, 512);
    fillTone (quiet, 0.001f);
    p.processBlock (quiet, midi);
    const auto falling = p.meterSnapshot.getLevelDb();

    // A zero-length block still counts as one update, so a falling level drops by exactly one 0.5
    // dB step.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    EXPECT_EQ (p.meterSnapshot.getLevelDb(), falling - 0.5f);
}
