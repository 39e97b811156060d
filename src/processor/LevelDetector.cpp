#include "processor/LevelDetector.h"

#include "processor/OnePole.h"

#include <algorithm>
#include <cmath>

namespace kestrungate
{

void LevelDetector::prepare (double newSampleRate) noexcept
{
    z = 0.0f;
    envRaw = 0.0f;
    envFiltered = 0.0f;
    sampleRate = newSampleRate;

    // tan (2 pi 60 / fs) is the bilinear prewarp of 120 Hz, not 60 Hz; the detector has always
    // been voiced with this corner, so it stays.
    const auto k = std::tan (376.99112f / static_cast<float> (sampleRate));
    attackMs = 0.5f;
    releaseMs = 30.0f;
    b0 = 1.0f / (k + 1.0f);
    b1 = -1.0f / (k + 1.0f);
    a1 = (k - 1.0f) / (k + 1.0f);
    attackCoef = onePoleCoefficient (attackMs, sampleRate);
    releaseCoef = onePoleCoefficient (releaseMs, sampleRate);
}

void LevelDetector::reset() noexcept
{
    z = 0.0f;
    envRaw = 0.0f;
    envFiltered = 0.0f;
}

float LevelDetector::highPass (float x) noexcept
{
    const auto v = x - a1 * z;
    const auto y = b1 * z + b0 * v;
    z = v;
    return y;
}

float LevelDetector::process (float x) noexcept
{
    const auto s = x * x;
    envRaw = onePoleStep (envRaw, s, s > envRaw ? attackCoef : releaseCoef);

    const auto y = highPass (x);
    const auto t = y * y;
    envFiltered = onePoleStep (envFiltered, t, t > envFiltered ? attackCoef : releaseCoef);

    const auto mix = 0.3f * envFiltered + 0.7f * envRaw;
    return 20.0f * std::log10 (std::max (std::sqrt (std::max (mix, 1.0e-12f)), 1.0e-12f));
}

} // namespace kestrungate
