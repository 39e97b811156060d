#pragma once

#include "processor/OnePole.h"

#include <algorithm>
#include <cmath>

namespace kestrungate
{

/** Measures the level of the detected sample in dB.

    Two mean-square envelopes with fixed 0.5 ms attack and 30 ms release, one of the raw sample and
    one of the sample through a first-order high-pass, so that low rumble counts for less. The
    level is that of 0.7 x raw + 0.3 x high-passed, never below -120 dB.
*/
class LevelDetector
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Feeds one sample; returns the level in dB. */
    float process (float x) noexcept;

    /** The two halves of process: the envelopes' step, returning the mixed mean square, and the
        stateless conversion of a mean square to dB, so that a block can run them as two passes. */
    float envelope (float x) noexcept;
    static float levelOf (float meanSquare) noexcept;

    /** The high-pass alone, advancing its state. */
    float highPass (float x) noexcept;

    float getAttackCoefficient() const noexcept { return attackCoef; }
    float getReleaseCoefficient() const noexcept { return releaseCoef; }

private:
    double sampleRate = 44100.0;
    float attackMs = 0.5f;
    float releaseMs = 30.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float z = 0.0f;
    float b0 = 1.0f;
    float b1 = 0.0f;
    float a1 = 0.0f;
    float envRaw = 0.0f;
    float envFiltered = 0.0f;
};

//==============================================================================
// Per-sample work stays in the header so the engine's loop can inline it.

inline float LevelDetector::highPass (float x) noexcept
{
    const auto v = x - a1 * z;
    const auto y = b1 * z + b0 * v;
    z = v;
    return y;
}

inline float LevelDetector::process (float x) noexcept
{
    return levelOf (envelope (x));
}

inline float LevelDetector::envelope (float x) noexcept
{
    const auto s = x * x;
    envRaw = onePoleStep (envRaw, s, s > envRaw ? attackCoef : releaseCoef);

    const auto y = highPass (x);
    const auto t = y * y;
    envFiltered = onePoleStep (envFiltered, t, t > envFiltered ? attackCoef : releaseCoef);

    return 0.3f * envFiltered + 0.7f * envRaw;
}

inline float LevelDetector::levelOf (float meanSquare) noexcept
{
    return 20.0f * std::log10 (std::max (std::sqrt (std::max (meanSquare, 1.0e-12f)), 1.0e-12f));
}

} // namespace kestrungate
