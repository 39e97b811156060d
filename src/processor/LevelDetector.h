#pragma once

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

} // namespace kestrungate
