#include "processor/LookaheadDelay.h"

#include <algorithm>
#include <cmath>

namespace kestrungate
{

void LookaheadDelay::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 1.0 ? newSampleRate : 1.0;

    // The delay is at most 1.5 ms, so 50 ms beyond the largest block always holds it.
    const auto spare = static_cast<std::int32_t> (std::ceil (sampleRate * 0.05));
    buffer.assign (static_cast<std::size_t> (std::max (maximumBlockSize, 0)) + static_cast<std::size_t> (spare), 0.0f);
    delaySamples = std::min (delaySamples, static_cast<std::int32_t> (buffer.size()));
    reset();
}

void LookaheadDelay::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
    readPos = -delaySamples;
    if (readPos < 0)
        readPos += static_cast<std::int32_t> (buffer.size());
}

void LookaheadDelay::setDelayMs (float ms) noexcept
{
    auto samples = std::ceil (static_cast<double> (ms > 0.0f ? ms : 0.0f) * 0.001 * sampleRate);

    // A delay longer than the ring would read outside it; only an absurd time asks for that.
    if (! buffer.empty())
        samples = std::min (samples, static_cast<double> (buffer.size()));
    const auto d = static_cast<std::int32_t> (std::min (samples, 1.0e9));

    if (d == delaySamples)
        return;

    delaySamples = d;
    readPos = writePos - d;
    if (readPos < 0 && ! buffer.empty())
        readPos += static_cast<std::int32_t> (buffer.size());
}

} // namespace kestrungate
