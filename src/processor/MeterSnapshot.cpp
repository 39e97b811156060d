/*
 * Folds each block's engine meters into the published snapshot. The state is copied as it is,
 * while the level and the gain reduction jump up at once and fall by at most fallPerBlockDb per
 * block.
 */
#include "processor/MeterSnapshot.h"

#include <algorithm>

namespace kestrungate
{

namespace
{
    /** Rises at once, falls by at most one step. */
    float riseOrFall (float current, float target) noexcept
    {
        // Falling from 0 dB to -10 dB reads -0.5, -1.0 and so on, taking 20 blocks; a rise shows
        // at once.
        return target > current ? target : MeterSnapshot::moveTowards (current, target, MeterSnapshot::fallPerBlockDb);
    }
}

float MeterSnapshot::moveTowards (float current, float target, float maxStep) noexcept
{
    if (current > target)
        return std::max (target, current - maxStep);
    if (target > current)
        return std::min (target, current + maxStep);
    return current;
}

void MeterSnapshot::update (const GateMeters& meters) noexcept
{
    state.store (static_cast<std::int32_t> (meters.state), std::memory_order_relaxed);

    levelDb.store (riseOrFall (levelDb.load (std::memory_order_relaxed), meters.inputPeakDb),
                   std::memory_order_relaxed);

    // Attenuation is negative gain, so negating it gives the reduction: -30 dB of gain reads as 30
    // dB, clamped to between 0 and 80 dB.
    const auto reduction = -meters.gainDb;
    const auto target = reduction > maximumGainReductionDb ? maximumGainReductionDb
                      : reduction < 0.0f                   ? 0.0f
                                                           : reduction;
    gainReductionDb.store (riseOrFall (gainReductionDb.load (std::memory_order_relaxed), target),
                           std::memory_order_relaxed);
}

} // namespace kestrungate
