#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kestrungate
{

/** The value tree held by the framework's XML state block (magic, length, UTF-8 text, a zero byte),
    built as ValueTree::fromXml builds it from the framework's parse of the same text; an invalid tree
    if the block holds no well-formed document or one this plug-in does not take.

    The text is read by expat, which was made for untrusted input; the framework's XML reader never
    sees it. Refused as a whole: anything that is not well-formed XML 1.0 in UTF-8, a document type
    declaration, nesting or attribute counts beyond what a saved state could need, and binary
    ("base64:") attributes that claim more bytes than they carry. A length field that claims more
    than the block holds is read as far as the block goes, and nothing after the root element is
    read.
*/
juce::ValueTree readXmlStateBlock (const void* data, int sizeInBytes);

} // namespace kestrungate
