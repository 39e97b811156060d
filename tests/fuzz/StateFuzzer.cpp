#include "processor/KestrunGateProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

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

    /** Attribute values match exactly, or as numbers within what one more conversion to normalised and
        back may change in a parameter's value. */
    bool sameValue (const juce::String& a, const juce::String& b)
    {
        if (a == b)
            return true;

        const auto x = a.getDoubleValue(), y = b.getDoubleValue();
        return std::isfinite (x) && std::isfinite (y) && std::abs (x - y) <= 1.0e-5 * std::max (1.0, std::abs (x));
    }

    bool sameElement (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes()
            || a.getNumChildElements() != b.getNumChildElements())
            return false;

        for (int i = 0; i < a.getNumAttributes(); ++i)
            if (a.getAttributeName (i) != b.getAttributeName (i) || ! sameValue (a.getAttributeValue (i), b.getAttributeValue (i)))
                return false;

        for (int i = 0; i < a.getNumChildElements(); ++i)
            if (! sameElement (*a.getChildElement (i), *b.getChildElement (i)))
                return false;

        return true;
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

    const auto first = juce::parseXML (textOf (saved));
    const auto second = juce::parseXML (textOf (again));

    if (first == nullptr || second == nullptr || ! sameElement (*first, *second))
    {
        std::fprintf (stderr, "saved:   %s\nresaved: %s\n", textOf (saved).toRawUTF8(), textOf (again).toRawUTF8());
        std::abort();
    }

    return 0;
}
