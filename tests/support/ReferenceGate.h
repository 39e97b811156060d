/*
 * Holds a sample-by-sample gate and a deterministic stereo test signal. prepare fixes the
 * rate-dependent coefficients, the look-ahead delay and the delay lines; setParameters reads fs,
 * so it must follow prepare for the hold length to use the right rate. For each sample, process
 * takes the larger-magnitude channel as detector input and runs step to get a gain. It then writes
 * each channel's delayed sample times that gain, so the gain leads the audio it scales. step
 * chains the detector, deep-floor tracking, a state machine, a target gain and a smoother, keeping
 * all of their state in members between calls.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/** The gate read straight off its definition, one sample at a time, with nothing precomputed
    that the definition computes per sample. The engine must match it bit for bit; the benchmark
    measures the engine against it. Up to two channels, sanitised input, as the engine does.
    After each block its meters read as the engine's do: the block's input peak, and the detector
    level, gain and state of its last sample.
*/
class ReferenceGate
{
public:
    void prepare (double rate, int maximumBlockSize)
    {
        // The rate is floored at 1 so the divisions and ceilings below stay finite and the delay
        // is at least one sample.
        fs = rate > 1.0 ? rate : 1.0;
        const auto k = std::tan (376.99112f / (float) fs);
        // b1 equals minus b0, which puts a zero at DC: a constant input settles to zero output, so
        // envFiltered ignores any constant offset.
        b0 = 1.0f / (k + 1.0f);
        b1 = -1.0f / (k + 1.0f);
        a1 = (k - 1.0f) / (k + 1.0f);
        detAttack = coef (0.5f);
        detRelease = coef (30.0f);
        deepSamples = (std::int64_t) std::ceil (fs * 0.3);
        delay = (int) std::ceil (1.5 * 0.001 * fs);
        for (auto& line : lines)
            line.assign ((size_t) maximumBlockSize + (size_t) std::ceil (fs * 0.05), 0.0f);
        writePos = 0;
        // Read trails write by delay positions around the ring. At 44100 Hz, delay is ceil(66.15)
        // = 67, and the first 67 outputs read the zero fill.
        readPos = (int) lines[0].size() - delay;
    }

    void setParameters (float thresholdDb, float attackMs, float holdMs, float releaseMs)
    {
        thr = thresholdDb;
        // Attack is floored at 0.1 ms and release at 20 ms; a negative hold counts as zero, and 10
        // ms at 48000 Hz gives 480 hold samples.
        attack = attackMs > 0.1f ? attackMs : 0.1f;
        release = releaseMs > 20.0f ? releaseMs : 20.0f;
        holdSamples = (std::int64_t) std::ceil ((double) (holdMs > 0.0f ? holdMs : 0.0f) * 0.001 * fs);
    }

    void process (float* const* channels, int numChannels, int numSamples)
    {
        const auto n = std::min (numChannels, 2);
        auto blockPeakDb = -100.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            // Only a strictly larger magnitude replaces channel 0's sample, so ties keep channel
            // 0; the sign is kept for the high-pass path.
            auto x = clean (channels[0][i]);
            for (int c = 1; c < n; ++c)
                if (std::abs (clean (channels[c][i])) > std::abs (x))
                    x = clean (channels[c][i]);
            // The peak starts at -100 dB and only rises, so a silent block reports -100 dB.
            blockPeakDb = std::max (20.0f * std::log10 (std::max (std::abs (x), 1.0e-12f)), blockPeakDb);

            const auto g = step (x);
            for (int c = 0; c < n; ++c)
            {
                auto& line = lines[(size_t) c];
                // Each line is read before it is written, so the output is the sample from delay
                // positions back, scaled by the gain computed from the current input.
                const auto out = line[(size_t) readPos];
                line[(size_t) writePos] = clean (channels[c][i]);
                channels[c][i] = out * g;
            }
            writePos = (writePos + 1) % (int) lines[0].size();
            readPos = (readPos + 1) % (int) lines[0].size();
        }

        // An empty block leaves peakDb and gainDb as they were.
        if (numSamples > 0)
        {
            peakDb = blockPeakDb;
            gainDb = 20.0f * std::log10 (std::max (lastGain, 1.0e-12f));
        }
    }

    float peakDb = -100.0f;
    float detectorDb = -100.0f;
    float gainDb = 0.0f;
    float lastGain = 1.0f;
    // Starts in state 3, so a fresh gate targets the floor level until the detector first reaches
    // the threshold.
    int state = 3;

private:
    // Replaces NaN, infinities and magnitudes above 1e15 with 0, since any comparison with NaN is
    // false.
    static float clean (float x) { return std::abs (x) <= 1.0e15f ? x : 0.0f; }

    float coef (float ms) const
    {
        // Gives a one-pole coefficient for a time in ms: at 48000 Hz, 0.5 ms gives exp(-1/24),
        // about 0.959. A time of zero or less gives 0, which jumps straight to the input.
        return ms <= 0.0f ? 0.0f : std::exp (-1.0f / ((ms * 0.001f) * (float) fs));
    }

    float step (float x)
    {
        // Detector
        const auto s = x * x;
        // The squared input feeds two envelopes, raw and high-passed, each rising with the attack
        // coefficient and falling with the release one.
        auto c = s > envRaw ? detAttack : detRelease;
        envRaw = (1.0f - c) * s + c * envRaw;
        const auto v = x - a1 * z;
        const auto y = b1 * z + b0 * v;
        z = v;
        const auto t = y * y;
        c = t > envFiltered ? detAttack : detRelease;
        envFiltered = (1.0f - c) * t + c * envFiltered;
        const auto mix = 0.3f * envFiltered + 0.7f * envRaw;
        // The mix is floored at 1e-12 before the square root, so det never drops below -120 dB.
        const auto det = 20.0f * std::log10 (std::max (std::sqrt (std::max (mix, 1.0e-12f)), 1.0e-12f));
        detectorDb = det;

        // States
        const auto lower = thr - 4.0f;
        // With thr at -40, lower is -44: deep is set after deepSamples consecutive samples at or
        // below -62 dB and cleared above -56 dB. Between the two, deep keeps its value but the
        // count restarts.
        if (det <= lower - 18.0f)
        {
            if (++deepCounter >= deepSamples)
                deep = true;
        }
        else
        {
            deepCounter = 0;
            if (det > lower - 12.0f)
                deep = false;
        }

        // States 0 and 1 leave the target at 1. A fall below lower starts hold counting in state
        // 1, or goes straight to state 2 when there is no hold; reaching thr in state 1, 2 or 3
        // returns to 0. This chain makes at most one of these transitions per sample.
        if (state == 0 && det < lower)
        {
            state = 1;
            holdCounter = 0;
            if (holdSamples == 0)
                state = 2;
        }
        else if (state == 1)
        {
            if (det >= thr)
                state = 0;
            else if (++holdCounter >= holdSamples)
                state = 2;
        }
        else if ((state == 2 || state == 3) && det >= thr)
        {
            state = 0;
        }

        // Target and floor
        float u = 1.0f;
        if (state == 3)
            u = deep ? std::pow (10.0f, -80.0f / 20.0f) : std::pow (10.0f, -54.0f / 20.0f);
        else if (state == 2)
        {
            // In state 2 the target rises from the floor r toward 1 along a smoothstep over det
            // from thr-3 to thr+3. State 2 implies det is below thr, so w stays under 0.5; with
            // det at thr-1.5, w is 0.25 and the smoothstep factor is 0.15625.
            const auto r = deep ? std::pow (10.0f, -4.0f) : std::pow (10.0f, -1.2f);
            const auto w = std::clamp ((det - (thr - 3.0f)) / 6.0f, 0.0f, 1.0f);
            u = (3.0f - 2.0f * w) * w * w * (1.0f - r) + r;
        }
        // F is the floor used to shape the release below: -80 dB when deep, -54 dB in state 3,
        // otherwise -24 dB.
        const auto floorDb = deep ? -80.0f : state == 3 ? -54.0f : -24.0f;
        const auto F = std::pow (10.0f, floorDb / 20.0f);

        // Smoother
        if (u > gain)
        {
            // Rising gain passes through two one-pole stages, a fast one and the attack one; sF is
            // recomputed from gain each sample rather than stored.
            const auto cF = coef (std::max (0.35f * attack, 0.08f));
            const auto cS = coef (std::max (attack, 0.1f));
            const auto sF = (1.0f - cF) * u + cF * gain;
            gain = (1.0f - cS) * u + cS * sF;
        }
        else
        {
            // p places the gain between F and 1, and the release time shrinks with it, from
            // release at p = 1 to 0.35 times release at p = 0. For example, with release at 100 ms
            // and p at 0.5, the time is 67.5 ms.
            const auto p = std::clamp ((gain - F) / std::max (1.0f - F, 1.0e-12f), 0.0f, 1.0f);
            const auto cR = coef (((1.0f - p) * 0.65f + 0.35f) * release);
            gain = (1.0f - cR) * u + cR * gain;
        }

        // State 2 becomes 3 once the gain has settled within 1e-4 of its target.
        if (state == 2 && std::abs (gain - u) < 1.0e-4f)
            state = 3;

        lastGain = gain;
        return gain;
    }

    double fs = 44100.0;
    float b0 = 1, b1 = 0, a1 = 0, z = 0, envRaw = 0, envFiltered = 0, detAttack = 0, detRelease = 0;
    float thr = 0, attack = 0.1f, release = 20.0f, gain = 1.0f;
    std::int64_t holdSamples = 0, holdCounter = 0, deepSamples = 0, deepCounter = 0;
    bool deep = false;
    std::vector<float> lines[2];
    int writePos = 0, readPos = 0, delay = 0;
};

/** A mixed test signal: noise bursts, tones and near-silence in turn, stereo. */
inline std::vector<std::vector<float>> makeMixedSignal (double sampleRate, double seconds)
{
    // The seed is fixed, so every call with the same arguments yields the same samples.
    const auto n = (size_t) (sampleRate * seconds);
    std::vector<std::vector<float>> out (2, std::vector<float> (n));
    std::uint32_t seed = 12345;
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Each linear congruential step keeps the top 24 bits, and scaling them by 2^-24 gives
        // noise in [-1, 1).
        const auto noise = (float) (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
        // Quarter-second sections cycle through loud noise, a 440 Hz tone, near-silent noise and a
        // quieter tone at 1.5 times the phase. At 48000 Hz, sample 30000 falls in section 2.
        const auto section = (i / (size_t) (sampleRate * 0.25)) % 4;
        const auto phase = 2.0 * 3.141592653589793 * 440.0 * (double) i / sampleRate;
        const float l = section == 0 ? 0.4f * noise
                      : section == 1 ? 0.3f * (float) std::sin (phase)
                      : section == 2 ? 0.0005f * noise
                                     : 0.05f * (float) std::sin (phase * 1.5);
        out[0][i] = l;
        // The right channel is the left inverted and scaled by 0.8 in the tone section, and scaled
        // by 0.9 elsewhere, so the channels differ in level and, for the tone, in sign.
        out[1][i] = section == 1 ? -l * 0.8f : l * 0.9f;
    }
    return out;
}
