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



} // namespace kestrungate
