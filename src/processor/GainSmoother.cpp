/*
 * Clamps the attack and release times and refreshes the cached attack coefficients whenever the
 * times or the sample rate change; prepare also restores unity gain.
 */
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
    // NaN makes the next release step recompute its coefficient at the new rate.
    lastReleaseTime = std::numeric_limits<float>::quiet_NaN();
}

void GainSmoother::reset() noexcept
{
    gain = 1.0f;
}

void GainSmoother::setTimes (float newAttackMs, float newReleaseMs) noexcept
{
    // Times below the minimum, and NaN (which fails the comparison), become the minimum: an attack
    // of 0.05 ms runs as 0.1 ms.
    attackMs = newAttackMs > minimumAttackMs ? newAttackMs : minimumAttackMs;
    releaseMs = newReleaseMs > minimumReleaseMs ? newReleaseMs : minimumReleaseMs;
    updateAttackCoefficients();
}

void GainSmoother::updateAttackCoefficients() noexcept
{
    // The fast stage takes 0.35 x attack, floored at 0.08 ms: a 0.1 ms attack gives 0.035 ms,
    // which is raised to 0.08 ms.
    fastAttackCoef = onePoleCoefficient (std::max (0.35f * attackMs, 0.08f), sampleRate);
    slowAttackCoef = onePoleCoefficient (std::max (attackMs, 0.1f), sampleRate);
}






} // namespace kestrungate
