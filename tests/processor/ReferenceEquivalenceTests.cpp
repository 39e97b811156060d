#include "processor/GateEngine.h"
#include "support/ReferenceGate.h"

#include <gtest/gtest.h>

using namespace kestrungate;

// The engine precomputes what depends only on the rate or the parameters; its output must still be
// exactly that of the gate computed sample by sample from its definition.
TEST (GateEngine, MatchesThePerSampleDefinitionBitForBit)
{
    struct Case { double rate; int blockSize; float threshold, attack, release; };

    const Case cases[] = {
        { 48000.0, 512, -40.0f, 1.0f, 120.0f },
        { 44100.0, 64, -20.0f, 0.1f, 10.0f },
        { 96000.0, 1000, -60.0f, 20.0f, 500.0f },
        { 22050.0, 1, -30.0f, 3.0f, 50.0f },
    };

    for (auto c : cases)
    {
        const auto signal = makeMixedSignal (c.rate, 3.0);
        auto engineOut = signal, referenceOut = signal;

        GateEngine engine;
        ReferenceGate reference;
        engine.prepare (c.rate, c.blockSize);
        reference.prepare (c.rate, c.blockSize);

        const auto total = (int) signal[0].size();
        for (int start = 0; start < total; start += c.blockSize)
        {
            const auto n = std::min (c.blockSize, total - start);
            engine.setParameters ({ c.threshold, c.attack, 10.0f, c.release });
            reference.setParameters (c.threshold, c.attack, 10.0f, c.release);
            reference.peakDb = -100.0f;

            float* e[] = { engineOut[0].data() + start, engineOut[1].data() + start };
            float* r[] = { referenceOut[0].data() + start, referenceOut[1].data() + start };
            engine.process (e, 2, n);
            reference.process (r, 2, n);

            const auto meters = engine.getMeters();
            ASSERT_EQ (meters.inputPeakDb, reference.peakDb) << c.rate << " block at " << start;
            ASSERT_EQ ((int) meters.state, reference.state) << c.rate << " block at " << start;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (engineOut[(size_t) ch][(size_t) i], referenceOut[(size_t) ch][(size_t) i])
                    << c.rate << " channel " << ch << " sample " << i;
    }
}
