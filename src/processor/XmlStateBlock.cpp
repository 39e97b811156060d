#include "processor/XmlStateBlock.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrungate
{

namespace
{
    // The framework's XML state block: magic, the text's length in bytes, the text, a zero byte.
    constexpr juce::uint32 xmlBlockMagic = 0x21324356;
    constexpr int xmlBlockHeaderSize = 8;

    // This plug-in writes two levels (the root and its PARAM children); content carried along from
    // elsewhere may nest a little deeper. The value tree and the XML writer recurse once per level,
    // so absurd nesting must never reach them: saving would overflow the stack.
    constexpr size_t maxElementDepth = 64;

    // Saving writes each attribute through a search of those already written, so the time grows with
    // the square of the attributes on one element; this plug-in writes two per element.
    constexpr int maxAttributesPerElement = 256;

    constexpr auto base64Prefix = "base64:";

    /** Whether the framework can turn a "base64:" attribute into a binary property safely. It sizes
        the property from the number before the dot without looking at what follows, so a negative
        number throws from inside the restore and a large one takes gigabytes for a few bytes of
        text; the block it writes never claims more bytes than its characters carry. An attribute
        named just "base64:" would make a property without a name. */
    bool isSafeBinaryAttribute (const juce::String& name, const juce::String& value)
    {
        if (! name.startsWith (base64Prefix))
            return true;

        if (name == base64Prefix)
            return false;

        const auto dot = value.indexOfChar ('.');

        if (dot < 0)
            return true; // not read as binary: the attribute stays a text property

        const auto claimedBytes = (juce::int64) value.substring (0, dot).getIntValue();
        const auto characters = (juce::int64) value.substring (dot + 1).length();
        return claimedBytes >= 0 && claimedBytes * 8 <= characters * 6;
    }

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };

    /** Builds the value tree from expat's events with a stack of open elements, so no depth of
        nesting in the text reaches the call stack. Each element becomes a node through
        ValueTree::fromXml of an element holding only its tag and attributes, which gives the
        framework's own property types and order ("base64:" attributes as binary data, two
        attributes naming one property kept as two). Text, CDATA, comments and processing
        instructions are checked by expat and otherwise ignored, as fromXml ignores text. */
    class TreeBuilder
    {
    public:
        TreeBuilder() = default;

        juce::ValueTree read (const char* text, size_t length)
        {
            // The encoding given here wins over whatever the document declares: the block's text is
            // UTF-8, as the framework writes and reads it.
            std::unique_ptr<XML_ParserStruct, ParserDeleter> owner (XML_ParserCreate ("UTF-8"));

            if (owner == nullptr)
                return {};

            parser = owner.get();
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetStartDoctypeDeclHandler (parser, startDoctype);
            XML_SetEntityDeclHandler (parser, entityDeclaration);

            XML_Parse (parser, text, (int) length, XML_TRUE);

            // Only a root element read to its end is a result; expat stops at the first error, and
            // the builder stops it on anything it refuses, leaving a partial tree that is dropped.
            return complete ? root : juce::ValueTree();
        }

    private:
        void stop (bool isComplete) noexcept
        {
            if (stopped)
                return;

            stopped = true;
            complete = isComplete;
            XML_StopParser (parser, XML_FALSE);
        }

        void openElement (const XML_Char* name, const XML_Char** attributes)
        {
            if (openElements.size() == maxElementDepth)
                return stop (false);

            juce::XmlElement element (juce::String::fromUTF8 (name));

            for (int i = 0; attributes[i] != nullptr; i += 2)
            {
                if (i / 2 == maxAttributesPerElement)
                    return stop (false);

                const auto attributeName = juce::String::fromUTF8 (attributes[i]);
                const auto value = juce::String::fromUTF8 (attributes[i + 1]);

                if (! isSafeBinaryAttribute (attributeName, value))
                    return stop (false);

                // Expat refuses an attribute given twice, so each one is added at the end.
                element.setAttribute (attributeName, value);
            }

            auto node = juce::ValueTree::fromXml (element);

            if (openElements.empty())
                root = node;
            else
                openElements.back().appendChild (node, nullptr);

            openElements.push_back (node);
        }

        void closeElement() noexcept
        {
            openElements.pop_back();

            // Whatever follows the root element is not part of the state.
            if (openElements.empty())
                stop (true);
        }

        // Expat is C: nothing may unwind through it, so a failure in a handler (an allocation the
        // size of the text) refuses the block instead. Once stopped, the handlers ignore what expat
        // may still report (the end of an empty element it was told to stop at the start of).
        static void XMLCALL startElement (void* builder, const XML_Char* name, const XML_Char** attributes)
        {
            auto& self = *static_cast<TreeBuilder*> (builder);

            if (self.stopped)
                return;

            try
            {
                self.openElement (name, attributes);
            }
            catch (...)
            {
                self.stop (false);
            }
        }

        static void XMLCALL endElement (void* builder, const XML_Char*) noexcept
        {
            auto& self = *static_cast<TreeBuilder*> (builder);

            if (! self.stopped)
                self.closeElement();
        }

        // A document type declaration is where entities are declared; no state needs one.
        static void XMLCALL startDoctype (void* builder, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<TreeBuilder*> (builder)->stop (false);
        }

        static void XMLCALL entityDeclaration (void* builder, const XML_Char*, int, const XML_Char*, int,
                                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            static_cast<TreeBuilder*> (builder)->stop (false);
        }

        XML_Parser parser = nullptr;
        std::vector<juce::ValueTree> openElements;
        juce::ValueTree root;
        bool stopped = false, complete = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeBuilder)
    };
}

juce::ValueTree readXmlStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= xmlBlockHeaderSize
        || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto claimedLength = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (claimedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + xmlBlockHeaderSize;
    const auto available = std::min ((size_t) claimedLength, (size_t) (sizeInBytes - xmlBlockHeaderSize));

    // The framework ends the text with a zero byte, so nothing after one is part of the document.
    const auto* end = static_cast<const char*> (std::memchr (text, 0, available));
    const auto length = end != nullptr ? (size_t) (end - text) : available;

    return TreeBuilder().read (text, length);
}

} // namespace kestrungate
