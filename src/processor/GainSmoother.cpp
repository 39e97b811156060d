#include "processor/GainSmoother.h"

#include "processor/GateGains.h"
#include "processor/OnePole.h"

#include <algorithm>

namespace kestrungate
{

namespace
{
    constexpr float minimumAttackMs = 0.1f;
    constexpr float minimumReleaseMs = 20.0f;
}

GainSmoother::GainSmoother() noexcept
{
    updateAttackCoefficients();
}

void GainSmoother::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    gain = 1.0f;
    updateAttackCoefficients();
}

void GainSmoother::reset() noexcept
{
    gain = 1.0f;
}

void GainSmoother::setTimes (float newAttackMs, float newReleaseMs) noexcept
{
    attackMs = newAttackMs > minimumAttackMs ? newAttackMs : minimumAttackMs;
    releaseMs = newReleaseMs > minimumReleaseMs ? newReleaseMs : minimumReleaseMs;
    updateAttackCoefficients();
}

void GainSmoother::updateAttackCoefficients() noexcept
{
    fastAttackCoef = onePoleCoefficient (std::max (0.35f * attackMs, 0.08f), sampleRate);
    slowAttackCoef = onePoleCoefficient (std::max (attackMs, 0.1f), sampleRate);
}

float GainSmoother::targetGain (float detectorDb, float thresholdDb, bool deepClose, GateState state) const noexcept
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

float GainSmoother::closingCurve (float detectorDb, float thresholdDb, float floorGain) noexcept
{
    const auto v = std::clamp ((detectorDb - (thresholdDb - 3.0f)) / 6.0f, 0.0f, 1.0f);
    return (3.0f - 2.0f * v) * v * v * (1.0f - floorGain) + floorGain;
}

float GainSmoother::process (float targetGain, float floorGain) noexcept
{
    return targetGain > gain ? processAttack (targetGain) : processRelease (targetGain, floorGain);
}

float GainSmoother::processAttack (float targetGain) noexcept
{
    const auto fast = onePoleStep (gain, targetGain, fastAttackCoef);
    gain = onePoleStep (fast, targetGain, slowAttackCoef);
    return gain;
}

float GainSmoother::processRelease (float targetGain, float floorGain) noexcept
{
    const auto p = std::clamp ((gain - floorGain) / std::max (1.0f - floorGain, 1.0e-12f), 0.0f, 1.0f);
    const auto t = ((1.0f - p) * 0.65f + 0.35f) * releaseMs;
    gain = onePoleStep (gain, targetGain, onePoleCoefficient (t, sampleRate));
    return gain;
}

} // namespace kestrungate
