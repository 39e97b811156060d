#include "processor/GateStateMachine.h"

#include <cmath>

namespace kestrungate
{

namespace
{
    constexpr float hysteresisDb = 4.0f;
    constexpr float deepCloseBelowDb = 18.0f;  // below threshold - hysteresis
    constexpr float deepClearAboveDb = 12.0f;  // below threshold - hysteresis
    constexpr double deepCloseSeconds = 0.3;

    /** ceil of a non-negative count, kept inside the 64-bit range for absurd inputs. */
    std::int64_t toSampleCount (double samples) noexcept
    {
        constexpr double largest = 4.0e18;
        return static_cast<std::int64_t> (std::ceil (samples < largest ? samples : largest));
    }
}

void GateStateMachine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    deepSamples = toSampleCount (sampleRate * deepCloseSeconds);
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
    holdSamples = toSampleCount (static_cast<double> (holdMs) * 0.001 * sampleRate);
}

void GateStateMachine::updateDeepClose (float levelDb, float thresholdDb) noexcept
{
    const auto lower = thresholdDb - hysteresisDb;

    if (levelDb <= lower - deepCloseBelowDb)
    {
        ++deepCounter;
        if (deepCounter >= deepSamples)
            deepClose = true;
    }
    else
    {
        deepCounter = 0;
        if (levelDb > lower - deepClearAboveDb)
            deepClose = false;
    }
}

GateState GateStateMachine::update (float levelDb, float thresholdDb) noexcept
{
    updateDeepClose (levelDb, thresholdDb);

    const auto lower = thresholdDb - hysteresisDb;

    switch (state)
    {
        case GateState::Open:
            if (levelDb < lower)
            {
                state = GateState::Hold;
                holdCounter = 0;
                if (holdSamples == 0)
                    state = GateState::Closing;
            }
            break;

        case GateState::Hold:
            if (levelDb >= thresholdDb)
            {
                state = GateState::Open;
            }
            else
            {
                ++holdCounter;
                if (holdCounter >= holdSamples)
                    state = GateState::Closing;
            }
            break;

        case GateState::Closing:
        case GateState::Closed:
            if (levelDb >= thresholdDb)
                state = GateState::Open;
            break;
    }

    return state;
}

void GateStateMachine::finishClosing() noexcept
{
    if (state == GateState::Closing)
        state = GateState::Closed;
}

} // namespace kestrungate
