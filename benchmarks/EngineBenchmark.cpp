// Ten seconds of stereo 48 kHz audio (noise bursts, tones, near-silence) through the gate in
// 512-sample blocks: the engine against the gate computed sample by sample from its definition.
// Reports nanoseconds per stereo frame and the real-time factor.

#include "processor/GateEngine.h"
#include "support/ReferenceGate.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double seconds = 10.0;
    constexpr int blockSize = 512;

    const std::vector<std::vector<float>>& signal()
    {
        static const auto s = makeMixedSignal (sampleRate, seconds);
        return s;
    }

    template <typename Gate, typename SetParameters>
    void run (benchmark::State& state, SetParameters setParameters)
    {
        auto buffers = signal();
        const auto total = (int) buffers[0].size();

        for (auto _ : state)
        {
            state.PauseTiming();
            buffers = signal();
            Gate gate;
            gate.prepare (sampleRate, blockSize);
            state.ResumeTiming();

            for (int start = 0; start < total; start += blockSize)
            {
                setParameters (gate);
                float* channels[] = { buffers[0].data() + start, buffers[1].data() + start };
                gate.process (channels, 2, std::min (blockSize, total - start));
            }
            benchmark::DoNotOptimize (buffers[0].data());
        }

        // Shown as time per stereo frame, and as seconds of audio processed per second.
        const auto frames = (double) total * (double) state.iterations();
        state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["realtime_x"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void engine (benchmark::State& state)
    {
        run<kestrungate::GateEngine> (state, [] (auto& g) { g.setParameters ({ -40.0f, 1.0f, 10.0f, 120.0f }); });
    }

    void perSampleDefinition (benchmark::State& state)
    {
        run<ReferenceGate> (state, [] (auto& g) { g.setParameters (-40.0f, 1.0f, 10.0f, 120.0f); });
    }
}

BENCHMARK (engine)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (perSampleDefinition)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
