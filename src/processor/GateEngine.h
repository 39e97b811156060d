#pragma once

#include "processor/GainSmoother.h"
#include "processor/GateGains.h"
#include "processor/GateStateMachine.h"
#include "processor/GateTypes.h"
#include "processor/LevelDetector.h"
#include "processor/LookaheadDelay.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestrungate
{

/** The gate's whole signal path, for up to two linked channels processed in place.

    Detection follows the loudest channel of each sample; the one resulting gain multiplies every
    channel after its own 1.5 ms lookahead delay, so the gain moves just before the sound does.
*/
class GateEngine
{
public:
    GateEngine() = default;

    /** Computes coefficients and counts, sizes the delay lines and resets. Allocates. */
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void setParameters (const GateParameters& newParams) noexcept;

    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Passes every processed channel through its lookahead line at unity gain, so a bypassed
        gate keeps the latency it reports and resumes without replaying stale audio. The detector,
        the state machine, the smoother and the meters are left exactly as they were. */
    void processBypassed (float* const* channels, int numChannels, int numSamples) noexcept;

    void processSample (float x, float& gain, float& detectorDb) noexcept;

    /** Everything after the detector for one sample: state, target and smoothed gain. */
    float gainForLevel (float detectorDb) noexcept;

    int getLatencySamples() const noexcept;
    GateMeters getMeters() const noexcept;
    void setMeters (float inputPeakDb, float detectorDb, float gainDb, GateState state) noexcept;

    /** Input that is not finite, or so large that its square would overflow, is no audio:
        the engine takes it as silence so that it cannot poison the detector's state. */
    static float sanitise (float x) noexcept { return std::abs (x) <= largestUsableSample ? x : 0.0f; }
    static constexpr float largestUsableSample = 1.0e15f;

    static constexpr double lookaheadMs = 1.5;
    static constexpr double highestSampleRate = 10.0e6;

private:
    int numProcessedChannels (int numChannels) const noexcept;

    LevelDetector detector;
    GateStateMachine stateMachine;
    GainSmoother smoother;
    std::vector<LookaheadDelay> delays;
    GateParameters params;

    struct Meters
    {
        std::atomic<float> inputPeakDb { -100.0f };
        std::atomic<float> detectorDb { -100.0f };
        std::atomic<float> gainDb { 0.0f };
        std::atomic<std::int32_t> state { static_cast<std::int32_t> (GateState::Closed) };
    };
    Meters meters;
};

//==============================================================================
// The per-sample core stays in the header so the block loop can inline it.

inline void GateEngine::processSample (float x, float& gain, float& detectorDb) noexcept
{
    detectorDb = detector.process (x);
    gain = gainForLevel (detectorDb);
}

inline float GateEngine::gainForLevel (float det) noexcept
{
    const auto state = stateMachine.update (det, params.thresholdDb);
    const auto deepClose = stateMachine.isDeepClosed();
    const auto target = smoother.targetGain (det, params.thresholdDb, deepClose, state);

    const auto floorGain = deepClose ? gateGains.deepClosed
                         : state == GateState::Closed ? gateGains.closed
                                                      : gateGains.closingFloor;

    const auto g = smoother.process (target, floorGain);

    if (state == GateState::Closing && std::abs (g - target) < 1.0e-4f)
        stateMachine.finishClosing();

    return g;
}

} // namespace kestrungate
