#include "processor/KestrunGateProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace kestrungate;

namespace
{
    juce::MemoryBlock stateWith (float threshold, float attack, float release)
    {
        KestrunGateProcessor source;
        const std::pair<const char*, float> values[] = { { "threshold", threshold }, { "attack", attack }, { "release", release } };

        for (auto [id, value] : values)
        {
            auto* param = source.apvts.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }
}

// The host saves and restores on its control thread while its audio thread keeps processing; the
// audio thread must only ever see whole old or new values and the two must share no unguarded data.
TEST (StateConcurrency, SaveAndRestoreWhileProcessing)
{
    const juce::MemoryBlock states[] = { stateWith (-20.0f, 2.0f, 80.0f), stateWith (-60.0f, 15.0f, 400.0f) };

    KestrunGateProcessor p;
    p.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> unexpected { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto* threshold = p.apvts.getRawParameterValue ("threshold");
        int phase = 0;

        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (phase + i)));

            phase += buffer.getNumSamples();
            p.processBlock (buffer, midi);

            const auto t = threshold->load();
            const bool known = std::abs (t + 40.0f) < 1.0e-3f || std::abs (t + 20.0f) < 1.0e-3f || std::abs (t + 60.0f) < 1.0e-3f;
            const bool finite = std::isfinite (buffer.getSample (0, 0)) && std::isfinite (p.meterSnapshot.getGainReductionDb());

            if (! known || ! finite)
                ++unexpected;

            ++blocks;
        }
    });

    while (blocks.load() == 0)
        std::this_thread::yield();

    // Restores go on for at least 1.5 s and 200 rounds, and until the audio thread has processed
    // blocks among them: on a loaded machine that starves the audio thread the loop runs longer
    // rather than ending before the two threads met.
    juce::MemoryBlock saved;
    int restores = 0;
    const auto start = juce::Time::getMillisecondCounter();
    const auto blocksBefore = blocks.load();

    while (juce::Time::getMillisecondCounter() - start < 1500 || restores < 200 || blocks.load() < blocksBefore + 2)
    {
        const auto& next = states[restores++ % 2];
        p.setStateInformation (next.getData(), (int) next.getSize());
        p.getStateInformation (saved);
        EXPECT_EQ (saved, next);
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 1);
    EXPECT_EQ (unexpected.load(), 0);
    EXPECT_EQ (saved, states[(restores - 1) % 2]);
}
