#pragma once

#include "processor/KestrunGateProcessor.h"

#include <string>

/** What the processor's tests share: setting a parameter by its plain value, and state blocks
    saved by a processor or built by hand. */
namespace kestrungate::test
{

inline void setPlain (KestrunGateProcessor& p, const char* id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline juce::MemoryBlock save (KestrunGateProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A state block built by hand: magic, length field, the raw text bytes, a zero byte. */
inline juce::MemoryBlock blockWithLength (const std::string& text, juce::uint32 lengthField, juce::uint32 magic = 0x21324356)
{
    juce::MemoryBlock block;

    for (const auto value : { magic, lengthField })
    {
        const juce::uint8 bytes[] = { (juce::uint8) value, (juce::uint8) (value >> 8),
                                      (juce::uint8) (value >> 16), (juce::uint8) (value >> 24) };
        block.append (bytes, sizeof (bytes));
    }

    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

inline juce::MemoryBlock block (const std::string& text)
{
    return blockWithLength (text, (juce::uint32) text.size());
}

/** The XML text of a block that holds exactly its text and the zero byte. */
inline juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

} // namespace kestrungate::test
