/*
 * Checks that processing, whether plain or bypassed, allocates no heap memory over thousands of
 * blocks while parameters move as host automation would move them. Only allocations made inside
 * the processing call are counted. A separate check of the counter itself guards against a zero
 * count that only means nothing was seen.
 */
#include "processor/KestrunGateProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using kestrungate::KestrunGateProcessor;

namespace
{
    struct BlockRun
    {
        KestrunGateProcessor processor;
        juce::AudioBuffer<float> storage { 2, 2048 };
        juce::MidiBuffer midi;
        juce::Random random { 42 };

        BlockRun()
        {
            processor.prepareToPlay (48000.0, 512);
            midi.ensureSize (64);
        }

        /** Runs many blocks of varying sizes and content, moving every parameter between blocks as
            host automation would, and returns the allocations made inside the processing calls. */
        std::int64_t run (bool bypassed)
        {
            std::int64_t allocations = 0;

            // Parameter changes and signal setup run before the counter exists, so their
            // allocations are not counted. Every 97th block has 2048 samples, beyond the 512 given
            // to prepareToPlay.
            for (int block = 0; block < 5000; ++block)
            {
                for (auto* param : processor.getParameters())
                    param->setValueNotifyingHost (random.nextFloat());

                // Sizes include single samples, odd sizes and blocks beyond the prepared maximum.
                const auto numSamples = block % 97 == 0 ? 2048 : 1 + random.nextInt (512);
                // The level switches every 50 blocks between 0.5 and 0.0001, so the gate opens and
                // closes repeatedly.
                const auto amplitude = (block / 50) % 2 == 0 ? 0.5f : 0.0001f;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < numSamples; ++i)
                        storage.setSample (c, i, amplitude * std::sin (0.05f * (float) (block * 512 + i)));

                // The buffer points into the storage's channels at this block's length, so no
                // sample memory is copied.
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, numSamples);

                AllocationCounter counter;
                if (bypassed)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);
                allocations += counter.getCount();
            }

            return allocations;
        }
    };
}

TEST (RealtimeSafety, TheCounterSeesAllocations)
{
    AllocationCounter counter;
    auto owned = std::make_unique<int> (1);
    juce::HeapBlock<float> block (16);
    EXPECT_GE (counter.getCount(), 1);
}

TEST (RealtimeSafety, ProcessingAllocatesNothing)
{
    BlockRun run;
    EXPECT_EQ (run.run (false), 0);
}

TEST (RealtimeSafety, BypassedProcessingAllocatesNothing)
{
    BlockRun run;
    EXPECT_EQ (run.run (true), 0);
}
