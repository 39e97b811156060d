#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kestrungate
{

/** The XML of the framework's state block (magic, length, UTF-8 text, a zero byte), or nothing if
    the block is not one that the framework's XML reader, value tree and writer can take safely.

    Refused before they see it: invalid UTF-8, absurd nesting, entity expansion, and the malformed
    forms the reader tolerates in ways that lose or corrupt content. A length field that claims more
    than the block holds is read as far as the block goes.
*/
std::unique_ptr<juce::XmlElement> readXmlStateBlock (const void* data, int sizeInBytes);

} // namespace kestrungate
