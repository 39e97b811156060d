#pragma once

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

private:
    std::vector<float> buffer;
    std::int32_t writePos = 0;
    std::int32_t readPos = 0;
    std::int32_t delaySamples = 0;
    double sampleRate = 44100.0;
};

} // namespace kestrungate
