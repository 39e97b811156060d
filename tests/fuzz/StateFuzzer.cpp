#include "processor/KestrunGateProcessor.h"
#include "processor/XmlStateBlock.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace
{
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<kestrungate::KestrunGateProcessor> processor;

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    /** Values match exactly, or as numbers within what one more conversion to normalised and back
        may change in a parameter's value. */
    bool sameValue (const juce::var& a, const juce::var& b)
    {
        // Compared as text: MemoryBlock's own comparison passes empty blocks' null data to memcmp.
        if (a.isBinaryData() || b.isBinaryData())
            return a.isBinaryData() && b.isBinaryData()
                   && a.getBinaryData()->toBase64Encoding() == b.getBinaryData()->toBase64Encoding();

        const auto s = a.toString(), t = b.toString();

        if (s == t)
            return true;

        const auto x = s.getDoubleValue(), y = t.getDoubleValue();
        return std::isfinite (x) && std::isfinite (y) && std::abs (x - y) <= 1.0e-5 * std::max (1.0, std::abs (x));
    }

    bool sameTree (const juce::ValueTree& first, const juce::ValueTree& second)
    {
        std::vector<std::pair<juce::ValueTree, juce::ValueTree>> pending { { first, second } };

        while (! pending.empty())
        {
            const auto [a, b] = pending.back();
            pending.pop_back();

            if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties()
                || a.getNumChildren() != b.getNumChildren())
                return false;

            for (int i = 0; i < a.getNumProperties(); ++i)
            {
                const auto name = a.getPropertyName (i);

                if (name != b.getPropertyName (i) || ! sameValue (a[name], b[name]))
                    return false;
            }

            for (int i = 0; i < a.getNumChildren(); ++i)
                pending.push_back ({ a.getChild (i), b.getChild (i) });
        }

        return true;
    }

    juce::ValueTree read (const juce::MemoryBlock& block)
    {
        return kestrungate::readXmlStateBlock (block.getData(), (int) block.getSize());
    }
}

// One live processor takes every input, as an instance in a host takes one state after another.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<kestrungate::KestrunGateProcessor>();

    // Tear down before JUCE's own statics, which the processor's construction brought to life.
    std::atexit ([]
    {
        processor.reset();
        juceInitialiser.reset();
    });

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    processor->setStateInformation (data, (int) size);

    // Whatever was accepted saves, and the saved block restores to the same state.
    const auto saved = save();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto again = save();

    const auto first = read (saved);
    const auto second = read (again);

    if (! first.isValid() || ! second.isValid() || ! sameTree (first, second))
    {
        std::fprintf (stderr, "saved:   %s\nresaved: %s\n", textOf (saved).toRawUTF8(), textOf (again).toRawUTF8());
        std::abort();
    }

    return 0;
}
