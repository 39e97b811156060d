/*
 * Turns the sample rate and the hold time into the sample counts that the inline per-sample update
 * counts against, and puts the machine back to Closed with deep close cleared.
 */
#include "processor/GateStateMachine.h"

#include <cmath>

namespace kestrungate
{

namespace
{
    constexpr double deepCloseSeconds = 0.3;

    /** ceil of a non-negative count, kept inside the 64-bit range for absurd inputs. */
    std::int64_t toSampleCount (double samples) noexcept
    {
        // Clamping before the cast keeps a huge or infinite product inside the 64-bit range; a NaN
        // fails the comparison and becomes the clamp value.
        constexpr double largest = 4.0e18;
        return static_cast<std::int64_t> (std::ceil (samples < largest ? samples : largest));
    }
}

void GateStateMachine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    deepSamples = toSampleCount (sampleRate * deepCloseSeconds);
    // Re-derives the hold count from the stored hold time at the new rate, so setHoldMs may come
    // before or after prepare.
    setHoldMs (holdMs);
}

void GateStateMachine::reset() noexcept
{
    state = GateState::Closed;
    holdCounter = 0;
    deepCounter = 0;
    deepClose = false;
}

void GateStateMachine::setHoldMs (float newHoldMs) noexcept
{
    holdMs = newHoldMs > 0.0f ? newHoldMs : 0.0f;
    updateHoldSamples();
}

void GateStateMachine::updateHoldSamples() noexcept
{
    // A 10 ms hold at 48 kHz comes to about 480 samples, rounded up.
    holdSamples = toSampleCount (static_cast<double> (holdMs) * 0.001 * sampleRate);
}




} // namespace kestrungate
