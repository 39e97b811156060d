// Renders fixed material through the gate engine and writes the output as raw 32-bit floats.
// Built natively and for Windows, its two outputs must be byte for byte the same: that ties the
// Windows module (which the Windows test host compares with the engine built by the same
// compiler) to the engine's output on Linux.
//
// The input is made with additions and multiplications only, so it is the same on every
// platform; whatever differs comes from the engine as the compiler and C library build it.

#include "processor/GateEngine.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
    struct Segment
    {
        int lengthMs;
        float amplitude;      // 0: silence
        double cyclesPerSample; // 0: noise
        float fadePerSample;  // amplitude factor per sample
    };

    // Tones and noise at levels on both sides of every threshold below, a slow fade, silences
    // long enough to close the gate fully, and short bursts.
    const Segment segments[] {
        { 40, 0.0f, 0.0, 1.0f },
        { 200, 0.1f, 440.0 / 48000.0, 1.0f },
        { 60, 0.005f, 440.0 / 48000.0, 1.0f },
        { 400, 0.0f, 0.0, 1.0f },
        { 200, 0.03f, 0.0, 1.0f },
        { 100, 0.001f, 0.0, 1.0f },
        { 150, 0.3f, 1000.0 / 48000.0, 0.99995f },
        { 5, 0.2f, 0.0, 1.0f },
        { 45, 0.0f, 0.0, 1.0f },
        { 5, 0.2f, 0.0, 1.0f },
        { 300, 0.0f, 0.0, 1.0f },
    };

    std::vector<float> makeSignal (double sampleRate, int channel)
    {
        std::vector<float> signal;
        std::uint32_t noise = 0x4b737467u + static_cast<std::uint32_t> (channel);

        for (const auto& s : segments)
        {
            const auto length = static_cast<int> (s.lengthMs * sampleRate / 1000.0);
            // A rotating phasor: only additions and multiplications, unlike std::sin.
            const auto step = 6.283185307179586 * s.cyclesPerSample * 48000.0 / sampleRate;
            const auto c = 1.0 - step * step / 2.0, d = step - step * step * step / 6.0;
            double re = 1.0, im = 0.0;
            auto amplitude = s.amplitude * (channel == 0 ? 1.0f : 0.5f);

            for (int i = 0; i < length; ++i)
            {
                float x;

                if (s.cyclesPerSample > 0.0)
                {
                    const auto nextRe = re * c - im * d;
                    im = re * d + im * c;
                    re = nextRe;
                    x = static_cast<float> (re);
                }
                else
                {
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    x = static_cast<float> (noise) / 2147483648.0f - 1.0f;
                }

                signal.push_back (amplitude * x);
                amplitude *= s.fadePerSample;
            }
        }

        return signal;
    }

    struct Case
    {
        double sampleRate;
        int numChannels;
        int maximumBlockSize;
        std::vector<int> blockPattern;
        kestrungate::GateParameters parameters;
    };
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: engine-render OUTPUT_FILE\n");
        return 2;
    }

    // The plug-in processes with denormals flushed to zero; so does this.
    _mm_setcsr (_mm_getcsr() | 0x8040);

    const Case cases[] {
        { 48000.0, 2, 512, { 512 }, { -40.0f, 1.0f, 10.0f, 120.0f } },
        { 44100.0, 2, 512, { 1, 7, 64, 511, 512, 333 }, { -18.0f, 0.1f, 10.0f, 10.0f } },
        { 96000.0, 1, 1024, { 1024, 97 }, { -54.0f, 20.0f, 10.0f, 500.0f } },
        { 192000.0, 2, 64, { 64 }, { -66.0f, 5.0f, 10.0f, 35.0f } },
    };

    std::FILE* out = std::fopen (argv[1], "wb");

    if (out == nullptr)
    {
        std::fprintf (stderr, "engine-render: cannot write %s\n", argv[1]);
        return 1;
    }

    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> audio;

        for (int ch = 0; ch < c.numChannels; ++ch)
            audio.push_back (makeSignal (c.sampleRate, ch));

        kestrungate::GateEngine engine;
        engine.prepare (c.sampleRate, c.maximumBlockSize);
        const auto numSamples = static_cast<int> (audio[0].size());
        size_t next = 0;

        for (int start = 0; start < numSamples;)
        {
            const auto length = std::min (c.blockPattern[next], numSamples - start);
            float* channels[2] {};

            for (int ch = 0; ch < c.numChannels; ++ch)
                channels[ch] = audio[static_cast<size_t> (ch)].data() + start;

            engine.setParameters (c.parameters);
            engine.process (channels, c.numChannels, length);
            start += length;
            next = (next + 1) % c.blockPattern.size();
        }

        for (const auto& channel : audio)
            std::fwrite (channel.data(), sizeof (float), channel.size(), out);
    }

    return std::fclose (out) == 0 ? 0 : 1;
}
