#pragma once

#include "processor/GateTypes.h"

#include <atomic>
#include <cstdint>

namespace kestrungate
{

/** What the processor publishes after every block for the editor.

    One writer (the audio thread) and one reader (the editor's timer); each field is its own relaxed
    atomic, so a reader may see fields of different blocks, which a meter display tolerates.
    Levels rise at once and fall by at most 0.5 dB per block, so short peaks stay visible.
*/
class MeterSnapshot
{
public:
    void update (const GateMeters& meters) noexcept;

    float getLevelDb() const noexcept { return levelDb.load (std::memory_order_relaxed); }
    float getGainReductionDb() const noexcept { return gainReductionDb.load (std::memory_order_relaxed); }
    GateState getState() const noexcept { return static_cast<GateState> (state.load (std::memory_order_relaxed)); }

    /** Steps current toward target by at most maxStep; a NaN on either side leaves current. */
    static float moveTowards (float current, float target, float maxStep) noexcept;

    static constexpr float fallPerBlockDb = 0.5f;
    static constexpr float maximumGainReductionDb = 80.0f;

private:
    std::atomic<float> levelDb { -100.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<std::int32_t> state { static_cast<std::int32_t> (GateState::Closed) };
};

} // namespace kestrungate
