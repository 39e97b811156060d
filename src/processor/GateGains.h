#pragma once

#include <cmath>

namespace kestrungate
{

/** The gate's fixed linear gains. They are powers of ten that powf computes once, at load time,
    so every use sees exactly the value a per-sample powf would give. */
struct GateGains
{
    float closingFloor;      // -24 dB: bottom of the closing curve, and the release floor while open
    float closed;            // -54 dB: the Closed target and its release floor
    float deepClosingFloor;  // -80 dB: bottom of the closing curve while deep-closed
    float deepClosed;        // -80 dB: the Closed target and every release floor while deep-closed
};

inline const GateGains gateGains { std::pow (10.0f, -24.0f / 20.0f),
                                   std::pow (10.0f, -54.0f / 20.0f),
                                   std::pow (10.0f, -4.0f),
                                   std::pow (10.0f, -80.0f / 20.0f) };

} // namespace kestrungate
