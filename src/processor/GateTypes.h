#pragma once

#include <cstdint>

namespace kestrungate
{

/** The gate's state. The values cross to the editor as plain 32-bit integers, so they are fixed. */
enum class GateState : std::int32_t
{
    Open = 0,
    Hold = 1,
    Closing = 2,
    Closed = 3
};

/** What the engine needs from the host's parameters for one block. */
struct GateParameters
{
    float thresholdDb = 0.0f;
    float attackMs = 0.0f;
    float holdMs = 0.0f;
    float releaseMs = 0.0f;
};

/** The engine's view of the last block, for metering. */
struct GateMeters
{
    float inputPeakDb = -100.0f;
    float detectorDb = -100.0f;
    float gainDb = 0.0f;
    GateState state = GateState::Closed;
};

} // namespace kestrungate
