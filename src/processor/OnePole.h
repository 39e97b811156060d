#pragma once

#include <cmath>

namespace kestrungate
{

/** Coefficient of a one-pole smoother with the given time constant in milliseconds.

    Every step is single precision and in this order, so that one rate and one time always give
    bit-identical coefficients, whether they are computed per sample or cached. A time or rate of
    zero or less gives 0: that smoother jumps straight to its target.
*/
inline float onePoleCoefficient (float timeMs, double sampleRate) noexcept
{
    if (timeMs <= 0.0f || sampleRate <= 0.0)
        return 0.0f;

    const auto fs = static_cast<float> (sampleRate);
    return std::exp (-1.0f / ((timeMs * 0.001f) * fs));
}

/** One step of a one-pole smoother from y toward target. */
inline float onePoleStep (float y, float target, float coefficient) noexcept
{
    return (1.0f - coefficient) * target + coefficient * y;
}

} // namespace kestrungate
