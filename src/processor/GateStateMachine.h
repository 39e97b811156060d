#pragma once

#include "processor/GateTypes.h"

#include <cstdint>

namespace kestrungate
{

/** Open, Hold, Closing and Closed, with 4 dB of hysteresis, a hold time and a deep close.

    The gate leaves Open only below threshold - 4 dB and returns to Open at or above the threshold.
    Deep close is a flag beside the states: set after 300 ms spent at or below threshold - 22 dB,
    cleared by a level above threshold - 16 dB.
*/
class GateStateMachine
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setHoldMs (float newHoldMs) noexcept;

    /** Advances one sample: deep-close tracking, then the transition. Returns the new state. */
    GateState update (float levelDb, float thresholdDb) noexcept;
    void updateDeepClose (float levelDb, float thresholdDb) noexcept;

    /** Closing becomes Closed once the gain has reached the closing curve; other states stay. */
    void finishClosing() noexcept;

    bool isDeepClosed() const noexcept { return deepClose; }
    GateState getState() const noexcept { return state; }
    std::int64_t getHoldSamples() const noexcept { return holdSamples; }
    std::int64_t getDeepSamples() const noexcept { return deepSamples; }

private:
    void updateHoldSamples() noexcept;

    static constexpr float hysteresisDb = 4.0f;
    static constexpr float deepCloseBelowDb = 18.0f;  // under threshold - hysteresis
    static constexpr float deepClearAboveDb = 12.0f;  // under threshold - hysteresis

    double sampleRate = 44100.0;
    float holdMs = 35.0f;
    GateState state = GateState::Closed;
    std::int64_t holdCounter = 0;
    std::int64_t holdSamples = 0;
    std::int64_t deepCounter = 0;
    std::int64_t deepSamples = 0;
    bool deepClose = false;
};

//==============================================================================
// Per-sample work stays in the header so the engine's loop can inline it.

inline void GateStateMachine::updateDeepClose (float levelDb, float thresholdDb) noexcept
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

inline GateState GateStateMachine::update (float levelDb, float thresholdDb) noexcept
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

inline void GateStateMachine::finishClosing() noexcept
{
    if (state == GateState::Closing)
        state = GateState::Closed;
}

} // namespace kestrungate
