// gate-host: loads a Gate.vst3 bundle as a VST3 host does and shows what the host sees: the
// factory and its classes, the parameters, programs, latency and bus layouts, then runs two
// seconds of audio through it and prints the levels going in and coming out.

#include "HostedPlugin.h"
#include "Vst3Interfaces.h"
#include "Vst3Module.h"

#include <cmath>
#include <iostream>

namespace
{
    using gatehost::HostedPlugin;

    // Every activation, the test signal's timing and the 100 ms report windows are worked out from
    // this rate, so the printed times and latency only match the signal while they share it.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Returns false, after printing the error, when the bundle's module cannot be opened or its
    // factory cannot be read. It returns true only if the factory lists at least one class, so
    // main stops before loading a plug-in from an empty factory.
    bool printFactory (const juce::File& bundle)
    {
        juce::String error;
        auto module = gatehost::Vst3Module::open (bundle, error);
        // When opening fails, readFactoryInfo is never called, so the error printed below is the
        // one the open step wrote.
        auto info = module != nullptr ? module->readFactoryInfo (error) : std::nullopt;

        if (! info.has_value())
        {
            std::cerr << "gate-host: " << error << "\n";
            return false;
        }

        std::cout << "Module      " << gatehost::Vst3Module::getBinaryForBundle (bundle).getFullPathName() << "\n"
                  << "Factory     vendor " << info->vendor.quoted() << ", url " << info->url.quoted()
                  << ", e-mail " << info->email.quoted() << "\n";

        // Each class prints its index, category, vendor, version, SDK version and flags. A
        // cardinality of kManyInstances prints as "unlimited".
        for (size_t i = 0; i < info->classes.size(); ++i)
        {
            const auto& c = info->classes[i];
            std::cout << "Class " << i << "     " << c.name.quoted() << " (" << c.category << ") by " << c.vendor
                      << ", version " << c.version << ", sub-categories " << c.subCategories.quoted()
                      << ", " << c.sdkVersion << ", flags " << juce::String (c.classFlags)
                      << ", cardinality " << (c.cardinality == Steinberg::PClassInfo::kManyInstances ? juce::String ("unlimited")
                                                                                                      : juce::String (c.cardinality))
                      << "\n            id " << gatehost::Vst3Module::classIdToString (c.classId) << "\n";
        }

        // An empty class list returns false without printing a message, and main then exits with
        // 1.
        return ! info->classes.empty();
    }

    // Marks the parameter that is the instance's bypass parameter. The default is shown both as
    // the parameter's own text and as its normalised value to six decimals.
    void printParametersAndPrograms (HostedPlugin& plugin)
    {
        auto& instance = plugin.getInstance();
        std::cout << "Parameters\n";

        for (auto* p : instance.getParameters())
        {
            const auto isBypass = p == instance.getBypassParameter();
            std::cout << "  " << juce::String (p->getParameterIndex()) << "  " << p->getName (64).paddedRight (' ', 10)
                      << " VST3 id " << juce::String (HostedPlugin::getParameterId (*p)).paddedRight (' ', 11)
                      << " default " << p->getText (p->getDefaultValue(), 64).paddedRight (' ', 9)
                      << " (normalised " << juce::String (p->getDefaultValue(), 6) << ")"
                      << (isBypass ? "  the host's bypass" : "") << "\n";
        }

        for (const auto& list : plugin.getProgramLists())
            std::cout << "Programs    " << list.name.quoted() << ": " << list.programNames.joinIntoString (", ") << "\n";
    }

    // Each layout is offered as one input and one output arrangement. The printed word is whatever
    // setBusArrangements returned for that pair.
    void printBusLayouts (HostedPlugin& plugin)
    {
        using namespace Steinberg::Vst::SpeakerArr;

        struct Layout
        {
            const char* name;
            Steinberg::Vst::SpeakerArrangement input, output;
        };

        const Layout layouts[] {
            { "mono in, mono out", kMono, kMono },
            { "stereo in, stereo out", kStereo, kStereo },
            { "mono in, stereo out", kMono, kStereo },
            { "stereo in, mono out", kStereo, kMono },
            { "5.1 in, 5.1 out", k51, k51 },
        };

        std::cout << "Bus layouts\n";

        for (const auto& layout : layouts)
            std::cout << "  " << juce::String (layout.name).paddedRight (' ', 22)
                      << (plugin.setBusArrangements (layout.input, layout.output) ? "accepted" : "refused") << "\n";

        // Stereo is set again because the last attempt may have left another layout in place.
        // runAudio feeds two-channel blocks. The return value is not checked here.
        plugin.setBusArrangements (kStereo, kStereo);
    }

    /** A 440 Hz tone at -12 dBFS for 250 ms, silence until 1 s, the tone at -55 dBFS (below the
        default threshold of -40 dB) until 1.7 s, then at -12 dBFS again. */
    juce::AudioBuffer<float> makeTestSignal (int numSamples)
    {
        // Both channels receive the same samples, and anything addTone leaves unwritten stays at
        // zero.
        juce::AudioBuffer<float> signal (2, numSamples);
        signal.clear();

        const auto addTone = [&] (double startSeconds, double endSeconds, float levelDb)
        {
            // For example, -12 dB gives a gain of about 0.251.
            const auto amplitude = juce::Decibels::decibelsToGain (levelDb);

            // Seconds become sample indices by truncation, so 1.0 to 1.7 s covers samples 48000 to
            // 81599. The phase comes from the absolute index i, so the tone stays continuous where
            // the -55 and -12 dBFS segments meet at 1.7 s.
            for (auto i = static_cast<int> (startSeconds * sampleRate); i < static_cast<int> (endSeconds * sampleRate); ++i)
            {
                const auto x = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate));
                signal.setSample (0, i, x);
                signal.setSample (1, i, x);
            }
        };

        addTone (0.0, 0.25, -12.0f);
        addTone (1.0, 1.7, -55.0f);
        addTone (1.7, 2.0, -12.0f);
        return signal;
    }

    // gainToDecibels returns this floor for zero gain. levelText treats the floor as silence, and
    // the gain column is skipped there.
    constexpr float silenceDb = -140.0f;

    float rmsDb (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, start, length), silenceDb);
    }

    juce::String levelText (float db)
    {
        return db > silenceDb ? juce::String (db, 1) + " dB" : juce::String ("silence");
    }

    bool runAudio (HostedPlugin& plugin)
    {
        // The latency is read after activation because the plug-in reports it only once it knows
        // the sample rate.
        plugin.activate (sampleRate, blockSize);
        std::cout << "Latency     " << plugin.getInstance().getLatencySamples() << " samples at "
                  << static_cast<int> (sampleRate) << " Hz after activation\n";

        const auto numSamples = static_cast<int> (2.0 * sampleRate);
        const auto input = makeTestSignal (numSamples);
        juce::AudioBuffer<float> output;
        // The output starts as a copy of the input and is processed in place. The untouched input
        // stays available for the comparison table.
        output.makeCopyOf (input);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // Each block wraps output's own channel memory starting at start, so processing writes
            // straight into output. 96000 samples in blocks of 512 give 187 full blocks and a last
            // block of 256.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (blockSize, numSamples - start));
            plugin.process (block);
        }

        plugin.deactivate();

        std::cout << "Audio       2 s of stereo at 48 kHz in blocks of " << blockSize << ", default settings:\n"
                  << "            a 440 Hz tone at -12 dBFS, silence, the tone at -55 dBFS, the tone at -12 dBFS\n"
                  << "  time         input RMS    output RMS   gain\n";

        // The window is 4800 samples, which divides 96000 exactly into 20 rows, so no window reads
        // past the end.
        const auto window = static_cast<int> (0.1 * sampleRate);

        for (int start = 0; start < numSamples; start += window)
        {
            const auto in = rmsDb (input, start, window);
            const auto out = rmsDb (output, start, window);
            std::cout << "  " << juce::String (start / sampleRate, 1).paddedLeft (' ', 3) << " s  "
                      << levelText (in).paddedLeft (' ', 12) << "  " << levelText (out).paddedLeft (' ', 12)
                      << (in > silenceDb && out > silenceDb ? "  " + juce::String (out - in, 1).paddedLeft (' ', 6) + " dB" : juce::String())
                      << "\n";
        }

        // One NaN or infinity anywhere makes runAudio return false, which becomes exit code 1.
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (output.getSample (ch, i)))
                {
                    std::cerr << "gate-host: the plug-in produced a non-finite sample\n";
                    return false;
                }

        return true;
    }
}

// Exits with 2 on wrong usage, with 1 when the factory, the load or the audio check fails, and
// with 0 otherwise.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: gate-host <path to Gate.vst3>\n";
        return 2;
    }

    // JUCE stays initialised for the whole of main, before any module is opened.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative argument is resolved against the current working directory.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));

    // The factory is read from a module opened only for printing, before HostedPlugin::load opens
    // the bundle itself.
    if (! printFactory (bundle))
        return 1;

    juce::String error;
    auto plugin = HostedPlugin::load (bundle, error);

    if (plugin == nullptr)
    {
        std::cerr << "gate-host: " << error << "\n";
        return 1;
    }

    printParametersAndPrograms (*plugin);
    printBusLayouts (*plugin);

    return runAudio (*plugin) ? 0 : 1;
}
