#pragma once

#include "processor/GateGains.h"
#include "processor/GateTypes.h"
#include "processor/OnePole.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kestrungate
{

/** Turns the gate's state into a target gain and smooths the gain toward it.

    Attack is two one-pole stages (a fast one at 0.35 x attack, then one at the attack time);
    release is one stage whose time stretches from 0.35 x release near unity gain to the full
    release near the floor, so the tail of a closing gate stays soft.
*/
class GainSmoother
{
public:
    GainSmoother() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setTimes (float newAttackMs, float newReleaseMs) noexcept;

    float targetGain (float detectorDb, float thresholdDb, bool deepClose, GateState state) const noexcept;
    static float closingCurve (float detectorDb, float thresholdDb, float floorGain) noexcept;

    /** One smoothing step toward targetGain; floorGain shapes the release time. Returns the new gain. */
    float process (float targetGain, float floorGain) noexcept;
    float processAttack (float targetGain) noexcept;
    float processRelease (float targetGain, float floorGain) noexcept;

    float getGain() const noexcept { return gain; }
    float getAttackMs() const noexcept { return attackMs; }
    float getReleaseMs() const noexcept { return releaseMs; }

private:
    void updateAttackCoefficients() noexcept;

    double sampleRate = 44100.0;
    float attackMs = 3.0f;
    float releaseMs = 220.0f;
    float gain = 1.0f;

    // Both attack stages depend only on the attack time and the rate, so they are computed when
    // either changes; the values are those the per-sample formula would give.
    float fastAttackCoef = 0.0f;
    float slowAttackCoef = 0.0f;

    float lastReleaseTime = std::numeric_limits<float>::quiet_NaN();
    float lastReleaseCoef = 0.0f;

    static bool sameBits (float a, float b) noexcept
    {
        std::uint32_t x, y;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return x == y;
    }
};

//==============================================================================
// Per-sample work stays in the header so the engine's loop can inline it.

inline float GainSmoother::targetGain (float detectorDb, float thresholdDb, bool deepClose, GateState state) const noexcept
{
    switch (state)
    {
        case GateState::Open:
        case GateState::Hold:
            return 1.0f;

        case GateState::Closing:
            return closingCurve (detectorDb, thresholdDb, deepClose ? gateGains.deepClosingFloor : gateGains.closingFloor);

        case GateState::Closed:
            break;
    }

    return deepClose ? gateGains.deepClosed : gateGains.closed;
}

inline float GainSmoother::closingCurve (float detectorDb, float thresholdDb, float floorGain) noexcept
{
    const auto v = std::clamp ((detectorDb - (thresholdDb - 3.0f)) / 6.0f, 0.0f, 1.0f);
    return (3.0f - 2.0f * v) * v * v * (1.0f - floorGain) + floorGain;
}

inline float GainSmoother::process (float targetGain, float floorGain) noexcept
{
    return targetGain > gain ? processAttack (targetGain) : processRelease (targetGain, floorGain);
}

inline float GainSmoother::processAttack (float targetGain) noexcept
{
    const auto fast = onePoleStep (gain, targetGain, fastAttackCoef);
    gain = onePoleStep (fast, targetGain, slowAttackCoef);
    return gain;
}

inline float GainSmoother::processRelease (float targetGain, float floorGain) noexcept
{
    const auto p = std::clamp ((gain - floorGain) / std::max (1.0f - floorGain, 1.0e-12f), 0.0f, 1.0f);
    const auto t = ((1.0f - p) * 0.65f + 0.35f) * releaseMs;

    // An open gate sits at p = 1 and a closed one at p = 0, so the release time repeats for long
    // stretches; its coefficient is recomputed only when the time actually changes.
    if (! sameBits (t, lastReleaseTime))
    {
        lastReleaseTime = t;
        lastReleaseCoef = onePoleCoefficient (t, sampleRate);
    }
    gain = onePoleStep (gain, targetGain, lastReleaseCoef);
    return gain;
}

} // namespace kestrungate
