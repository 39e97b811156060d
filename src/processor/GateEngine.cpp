#include "processor/GateEngine.h"

#include "processor/GateGains.h"

#include <algorithm>
#include <cmath>

namespace kestrungate
{

namespace
{
    constexpr float silenceFloor = 1.0e-12f;
    constexpr float blockPeakStartDb = -100.0f;

    float toDb (float linear) noexcept
    {
        return 20.0f * std::log10 (std::max (linear, silenceFloor));
    }
}

void GateEngine::prepare (double sampleRate, int maximumBlockSize)
{
    // NaN fails the comparison and lands on the lowest rate too.
    const auto fs = sampleRate > 1.0 ? std::min (sampleRate, highestSampleRate) : 1.0;

    detector.prepare (fs);
    stateMachine.prepare (fs);
    smoother.prepare (fs);

    delays.resize (2);
    for (auto& delay : delays)
    {
        delay.prepare (fs, maximumBlockSize);
        delay.setDelayMs (static_cast<float> (lookaheadMs));
    }

    reset();
}

void GateEngine::reset() noexcept
{
    stateMachine.reset();
    detector.reset();
    smoother.reset();

    for (auto& delay : delays)
        delay.reset();
}

void GateEngine::setParameters (const GateParameters& newParams) noexcept
{
    params = newParams;
    stateMachine.setHoldMs (params.holdMs);
    smoother.setTimes (params.attackMs, params.releaseMs);
}

int GateEngine::getLatencySamples() const noexcept
{
    return delays.empty() ? 0 : delays.front().getDelaySamples();
}

int GateEngine::numProcessedChannels (int numChannels) const noexcept
{
    return std::min (numChannels, static_cast<int> (delays.size()));
}

void GateEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const auto n = numProcessedChannels (numChannels);

    // The block peak is the loudest detected magnitude, taken to dB once at the end: log10 is
    // monotonic, so this equals the largest per-sample dB value.
    auto peakMagnitude = 0.0f;
    auto gain = 1.0f;
    auto detectorDb = -100.0f;

    // The detector does not depend on the gain, so it runs ahead over a short chunk: first its
    // envelopes' recursion, then the independent conversions to dB. The gain's own recursion then
    // runs without the detector's arithmetic in its way, and each channel's delay line runs over
    // the chunk with its state in registers.
    constexpr int chunkSize = 64;
    float levels[chunkSize];
    float gains[chunkSize];

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
    {
        const auto chunkEnd = std::min (numSamples, chunkStart + chunkSize);

        for (int i = chunkStart; i < chunkEnd; ++i)
        {
            auto x = sanitise (channels[0][i]);
            for (int c = 1; c < n; ++c)
            {
                const auto s = sanitise (channels[c][i]);
                if (std::abs (s) > std::abs (x))
                    x = s;
            }

            peakMagnitude = std::max (std::abs (x), peakMagnitude);
            levels[i - chunkStart] = detector.envelope (x);
        }

        for (int i = 0; i < chunkEnd - chunkStart; ++i)
            levels[i] = LevelDetector::levelOf (levels[i]);

        for (int i = chunkStart; i < chunkEnd; ++i)
            gains[i - chunkStart] = gainForLevel (levels[i - chunkStart]);

        for (int c = 0; c < n; ++c)
            delays[static_cast<std::size_t> (c)].processBlock (channels[c] + chunkStart, gains, chunkEnd - chunkStart, sanitise);

        detectorDb = levels[chunkEnd - chunkStart - 1];
        gain = gains[chunkEnd - chunkStart - 1];
    }

    setMeters (std::max (toDb (peakMagnitude), blockPeakStartDb), detectorDb, toDb (gain), stateMachine.getState());
}

void GateEngine::processBypassed (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto n = numProcessedChannels (std::max (numChannels, 0));

    for (int c = 0; c < n; ++c)
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = delays[static_cast<std::size_t> (c)].processSample (sanitise (channels[c][i]));
}

GateMeters GateEngine::getMeters() const noexcept
{
    GateMeters m;
    m.inputPeakDb = meters.inputPeakDb.load (std::memory_order_relaxed);
    m.detectorDb = meters.detectorDb.load (std::memory_order_relaxed);
    m.gainDb = meters.gainDb.load (std::memory_order_relaxed);
    m.state = static_cast<GateState> (meters.state.load (std::memory_order_relaxed));
    return m;
}

void GateEngine::setMeters (float inputPeakDb, float detectorDb, float gainDb, GateState state) noexcept
{
    meters.inputPeakDb.store (inputPeakDb, std::memory_order_relaxed);
    meters.detectorDb.store (detectorDb, std::memory_order_relaxed);
    meters.gainDb.store (gainDb, std::memory_order_relaxed);
    meters.state.store (static_cast<std::int32_t> (state), std::memory_order_relaxed);
}

} // namespace kestrungate
