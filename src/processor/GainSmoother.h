#pragma once

#include "processor/GateTypes.h"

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
};

} // namespace kestrungate
