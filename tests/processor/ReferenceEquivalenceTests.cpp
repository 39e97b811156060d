#include "processor/GateEngine.h"
#include "support/ReferenceGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

using namespace kestrungate;

namespace
{
    /** A stretch of audio at one rate. The first stretch of a scenario prepares a new engine; each
        later one prepares the same, used engine again. */
    struct Segment
    {
        double rate;
        int blockSize;
        double seconds;
    };

    /** Material that takes the gate through all its states within a few seconds, in a 2.5 s
        cycle: loud noise; a tone fading by 60 dB, slowly through the closing curve; digital
        silence long enough to close deeply; noise at -60 dB; a tone peaking at -26 dB; short loud bursts,
        each opening and letting go. The second channel differs in level and sign. */
    std::vector<std::vector<float>> makeGateWorkout (double sampleRate, double seconds)
    {
        const auto n = (size_t) (sampleRate * seconds);
        std::vector<std::vector<float>> out (2, std::vector<float> (n));
        std::uint32_t seed = 987654321u;

        for (size_t i = 0; i < n; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const auto noise = (float) (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
            const auto t = std::fmod ((double) i / sampleRate, 2.5);
            const auto tone = (float) std::sin (2.0 * 3.141592653589793 * 440.0 * (double) i / sampleRate);

            float left = 0.0f, right = 0.0f;

            if (t < 0.3)
                left = 0.4f * noise, right = -0.3f * noise;
            else if (t < 0.9)
                left = right = 0.3f * (float) std::pow (10.0, -3.0 * (t - 0.3) / 0.6) * tone;
            else if (t < 1.4)
                left = right = 0.0f;
            else if (t < 1.7)
                left = 0.001f * noise, right = 0.0005f * noise;
            else if (t < 2.0)
                left = 0.05f * tone, right = -0.04f * tone;
            else
                left = right = std::fmod (t - 2.0, 0.125) < 0.005 ? 0.2f * noise : 0.0f;

            out[0][i] = left;
            out[1][i] = right;
        }

        return out;
    }

    struct Scenario
    {
        const char* what;
        std::vector<Segment> segments;
        GateParameters (*parametersFor) (int block);   // blocks counted across all segments
        std::vector<std::vector<float>> (*signal) (double rate, double seconds) = makeGateWorkout;
    };

    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    bool sameParameters (const GateParameters& a, const GateParameters& b)
    {
        return bitsOf (a.thresholdDb) == bitsOf (b.thresholdDb) && bitsOf (a.attackMs) == bitsOf (b.attackMs)
            && bitsOf (a.holdMs) == bitsOf (b.holdMs) && bitsOf (a.releaseMs) == bitsOf (b.releaseMs);
    }

    float between (float lowest, float highest, float proportion)
    {
        return lowest + (highest - lowest) * proportion;
    }

    /** A proportion in [0, 1) that jumps to a new value every `period` blocks; salts keep the
        parameters' jumps apart. */
    float steps (int block, int period, std::uint32_t salt)
    {
        auto x = (std::uint32_t) (block / period) * 2654435761u ^ salt;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return (float) (x >> 8) / 16777216.0f;
    }

    /** A proportion rising from 0 to 1 and back over `period` blocks. */
    float ramp (int block, int period)
    {
        const auto phase = (float) (block % period) / (float) period;
        return phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
    }

    /** Runs the scenario through the engine and through the definition, comparing the audio and
        the meters after every block; stops at the first difference. */
    void expectEngineMatchesDefinition (const Scenario& scenario)
    {
        GateEngine engine;
        std::optional<GateParameters> lastSent;
        int block = 0;

        for (const auto& segment : scenario.segments)
        {
            SCOPED_TRACE (testing::Message() << segment.rate << " Hz in blocks of " << segment.blockSize);

            // The definition has no history, so its reading starts afresh at every rate.
            engine.prepare (segment.rate, segment.blockSize);
            ReferenceGate reference;
            reference.prepare (segment.rate, segment.blockSize);

            auto engineOut = scenario.signal (segment.rate, segment.seconds);
            auto referenceOut = engineOut;
            const auto total = (int) engineOut[0].size();

            for (int start = 0; start < total; start += segment.blockSize, ++block)
            {
                const auto n = std::min (segment.blockSize, total - start);
                const auto p = scenario.parametersFor (block);

                // The engine is told only of changes: what it cached from the last values, or
                // from prepare, has to stay right without being told again.
                if (! lastSent.has_value() || ! sameParameters (p, *lastSent))
                {
                    engine.setParameters (p);
                    lastSent = p;
                }
                reference.setParameters (p.thresholdDb, p.attackMs, p.holdMs, p.releaseMs);

                float* e[] = { engineOut[0].data() + start, engineOut[1].data() + start };
                float* r[] = { referenceOut[0].data() + start, referenceOut[1].data() + start };
                engine.process (e, 2, n);
                reference.process (r, 2, n);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (bitsOf (e[ch][i]), bitsOf (r[ch][i]))
                            << "channel " << ch << " sample " << start + i << ": " << e[ch][i] << " against " << r[ch][i];

                const auto meters = engine.getMeters();
                ASSERT_EQ (bitsOf (meters.inputPeakDb), bitsOf (reference.peakDb)) << "input peak, block at " << start;
                ASSERT_EQ (bitsOf (meters.detectorDb), bitsOf (reference.detectorDb)) << "detector, block at " << start;
                ASSERT_EQ (bitsOf (meters.gainDb), bitsOf (reference.gainDb)) << "gain, block at " << start;
                ASSERT_EQ ((int) meters.state, reference.state) << "state, block at " << start;
            }
        }
    }
}

// The engine caches what the per-sample definition recomputes: coefficients per parameter change or
// per rate, the release coefficient per release time, the fixed gains once. Its output and every
// meter must still be exactly the definition's, after each block, however the parameters move and
// however often the engine is prepared again.
TEST (GateEngine, MatchesThePerSampleDefinitionBitForBit)
{
    const Scenario scenarios[] = {
        { "held parameters", { { 48000.0, 512, 5.0 } },
          [] (int) { return GateParameters { -40.0f, 1.0f, 10.0f, 120.0f }; } },

        { "held parameters on the benchmark's material", { { 48000.0, 512, 3.0 } },
          [] (int) { return GateParameters { -40.0f, 1.0f, 10.0f, 120.0f }; },
          makeMixedSignal },

        { "held at the floors of attack and release", { { 44100.0, 64, 3.0 } },
          [] (int) { return GateParameters { -20.0f, 0.1f, 10.0f, 10.0f }; } },

        { "held at the slowest times, blocks of odd length", { { 96000.0, 1000, 3.0 } },
          [] (int) { return GateParameters { -60.0f, 20.0f, 10.0f, 500.0f }; } },

        { "held, one sample per block", { { 22050.0, 1, 3.0 } },
          [] (int) { return GateParameters { -30.0f, 2.0f, 10.0f, 50.0f }; } },

        // Each parameter jumps across its whole range on its own schedule, so jumps come alone
        // and together, with held stretches between them.
        { "steps between blocks across the whole ranges", { { 48000.0, 256, 4.0 } },
          [] (int b) { return GateParameters { between (-72.0f, 0.0f, steps (b, 7, 1u)),
                                               between (0.1f, 20.0f, steps (b, 5, 2u)),
                                               between (0.0f, 50.0f, steps (b, 11, 3u)),
                                               between (10.0f, 500.0f, steps (b, 3, 4u)) }; } },

        { "steps every sample", { { 44100.0, 1, 2.5 } },
          [] (int b) { return GateParameters { between (-72.0f, 0.0f, steps (b, 1, 5u)),
                                               between (0.1f, 20.0f, steps (b, 1, 6u)),
                                               10.0f,
                                               between (10.0f, 500.0f, steps (b, 1, 7u)) }; } },

        { "slow ramps across the whole ranges", { { 44100.0, 128, 6.0 } },
          [] (int b) { return GateParameters { between (-72.0f, 0.0f, ramp (b, 1400)),
                                               between (0.1f, 20.0f, ramp (b, 1000)),
                                               10.0f,
                                               between (10.0f, 500.0f, ramp (b, 1700)) }; } },

        // Below 20 ms the engine floors the release; the ramp crosses that floor many times.
        { "release ramping slowly through its floor", { { 48000.0, 32, 3.0 } },
          [] (int b) { return GateParameters { -30.0f,
                                               between (0.1f, 2.0f, ramp (b, 900)),
                                               10.0f,
                                               between (10.0f, 30.0f, ramp (b, 600)) }; } },

        // The parameters never change again, so only prepare can bring the engine's cached values
        // to the new rate. The short stretch holds the gate open at unity gain, where the release
        // time is the one a freshly prepared engine meets first.
        { "prepared again at other rates and back, parameters held",
          { { 48000.0, 512, 2.5 }, { 96000.0, 512, 2.5 }, { 22050.0, 100, 0.25 }, { 48000.0, 512, 2.5 } },
          [] (int) { return GateParameters { -40.0f, 5.0f, 10.0f, 80.0f }; } },

        { "prepared again at other rates while the parameters ramp",
          { { 44100.0, 256, 2.5 }, { 88200.0, 64, 2.5 }, { 44100.0, 256, 2.5 } },
          [] (int b) { return GateParameters { between (-72.0f, 0.0f, ramp (b, 300)),
                                               between (0.1f, 20.0f, ramp (b, 700)),
                                               between (0.0f, 30.0f, ramp (b, 500)),
                                               between (10.0f, 500.0f, ramp (b, 400)) }; } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.what);
        expectEngineMatchesDefinition (scenario);
    }
}
