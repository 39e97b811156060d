#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrungate
{

/** A ring-buffer delay of whole samples: the lookahead of one channel. */
class LookaheadDelay
{
public:
    /** Allocates room for the largest block plus 50 ms, and clears it. */
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void setDelayMs (float ms) noexcept;
    int getDelaySamples() const noexcept { return delaySamples; }
    int getBufferLength() const noexcept { return static_cast<int> (buffer.size()); }

    /** Writes x and returns the sample written getDelaySamples() calls earlier. */
    float processSample (float x) noexcept
    {
        if (buffer.empty() || delaySamples == 0)
            return x;

        const auto length = static_cast<std::int32_t> (buffer.size());
        const auto out = buffer[static_cast<std::size_t> (readPos)];
        buffer[static_cast<std::size_t> (writePos)] = x;

        if (++writePos == length)
            writePos = 0;
        if (++readPos == length)
            readPos = 0;

        return out;
    }

    /** Replaces each sample with the delayed one times the gain of its index, taking input that
        is no audio as silence; the same as processSample per sample, with the ring's state kept in
        registers. */
    template <typename Sanitise>
    void processBlock (float* samples, const float* gains, int numSamples, Sanitise&& sanitise) noexcept
    {
        if (buffer.empty() || delaySamples == 0)
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = sanitise (samples[i]) * gains[i];
            return;
        }

        auto* data = buffer.data();
        const auto length = static_cast<std::int32_t> (buffer.size());
        auto w = writePos;
        auto r = readPos;

        // In runs that reach neither end of the ring, so the positions need no wrapping inside.
        for (int i = 0; i < numSamples;)
        {
            const auto run = std::min (numSamples - i, length - std::max (w, r));

            for (int k = 0; k < run; ++k)
            {
                const auto out = data[r + k];
                data[w + k] = sanitise (samples[i + k]);
                samples[i + k] = out * gains[i + k];
            }

            i += run;
            w += run;
            r += run;
            if (w == length)
                w = 0;
            if (r == length)
                r = 0;
        }

        writePos = w;
        readPos = r;
    }

private:
    std::vector<float> buffer;
    std::int32_t writePos = 0;
    std::int32_t readPos = 0;
    std::int32_t delaySamples = 0;
    double sampleRate = 44100.0;
};

} // namespace kestrungate
