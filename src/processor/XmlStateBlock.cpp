#include "processor/XmlStateBlock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kestrungate
{

namespace
{
    // The framework's XML state block: magic, the text's length in bytes, the text, a zero byte.
    constexpr juce::uint32 xmlBlockMagic = 0x21324356;
    constexpr int xmlBlockHeaderSize = 8;

    // This plug-in writes two levels (the root and its PARAM children); content carried along from
    // elsewhere may nest a little deeper. The framework's XML reader, the value tree and the XML
    // writer all recurse once per level, so absurd nesting must never reach them: it would overflow
    // the stack of whatever thread the host restores on.
    constexpr int maxElementDepth = 64;

    // Saving writes each attribute through a search of those already written, so the time grows with
    // the square of the attributes on one element; this plug-in writes two per element.
    constexpr int maxAttributesPerElement = 256;

    /** Strict UTF-8: no stray continuation bytes, no truncated or overlong sequences, no surrogates,
        nothing above U+10FFFF. The framework's string class steps over a lead byte's continuation
        bytes without looking at them, so a malformed sequence at the end would walk it past the end
        of the text. */
    bool isValidUtf8 (const juce::uint8* text, size_t size) noexcept
    {
        size_t i = 0;

        while (i < size)
        {
            const auto lead = text[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t length = 0;
            juce::uint32 minimum = 0, codePoint = 0;

            if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; minimum = 0x80;    codePoint = lead & 0x1fu; }
            else if (lead >= 0xe0 && lead <= 0xef) { length = 3; minimum = 0x800;   codePoint = lead & 0x0fu; }
            else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; minimum = 0x10000; codePoint = lead & 0x07u; }
            else return false;

            if (size - i < length)
                return false;

            for (size_t k = 1; k < length; ++k)
            {
                const auto next = text[i + k];

                if ((next & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += length;
        }

        return true;
    }

    /** Walks a document the way the framework's XML reader will, without recursion, and accepts it
        only if the reader can take it safely: nesting within maxElementDepth, at most
        maxAttributesPerElement attributes on an element, no document type declaration (its entities
        expand without limit, and recursively), no processing instruction inside an element, only the
        predefined and numeric character references, and names in plain ASCII so that where a name
        ends never depends on the host's locale. Everything outside that subset is refused rather
        than guessed at; no state this plug-in writes comes near it. */
    class DocumentCheck
    {
    public:
        DocumentCheck (const char* textToCheck, size_t numBytes) noexcept
            : text (textToCheck), size (numBytes)
        {
        }

        bool isSafeToParse() noexcept
        {
            if (! skipMarkupOutsideElements() || ! at ('<'))
                return false;

            for (int depth = 0;;)
            {
                bool hasContent = false;

                if (! skipStartTag (hasContent))
                    return false;

                if (hasContent && ++depth > maxElementDepth)
                    return false;

                // Content up to the next child's start tag, or the end of the root element.
                for (;;)
                {
                    if (depth == 0)
                        return true;

                    if (pos >= size)
                        return false;

                    if (startsWith ("</"))
                    {
                        // The reader ends an element at the next '>' whatever the name says.
                        if (! skipPast (">", 2))
                            return false;

                        --depth;
                    }
                    else if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->", 4))
                            return false;
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        if (! skipPast ("]]>", 9))
                            return false;
                    }
                    else if (startsWith ("<!") || startsWith ("<?"))
                    {
                        // Inside an element the reader loops for ever on a processing instruction
                        // that text follows: it skips it, finds text, steps back before it, and again.
                        return false;
                    }
                    else if (at ('<'))
                    {
                        break;
                    }
                    else if (at ('&'))
                    {
                        if (! skipReference())
                            return false;
                    }
                    else
                    {
                        ++pos;
                    }
                }
            }
        }

    private:
        bool at (char c) const noexcept
        {
            return pos < size && text[pos] == c;
        }

        bool startsWith (const char* token) const noexcept
        {
            const auto length = std::strlen (token);
            return size - pos >= length && std::memcmp (text + pos, token, length) == 0;
        }

        bool startsWithIgnoringCase (const char* token) const noexcept
        {
            const auto length = std::strlen (token);

            if (size - pos < length)
                return false;

            for (size_t i = 0; i < length; ++i)
            {
                const auto c = text[pos + i];

                if ((c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c) != token[i])
                    return false;
            }

            return true;
        }

        /** Moves past the first occurrence of token that starts at least `from` bytes ahead. */
        bool skipPast (const char* token, size_t from) noexcept
        {
            const auto length = std::strlen (token);

            for (auto i = pos + from; i + length <= size; ++i)
            {
                if (std::memcmp (text + i, token, length) == 0)
                {
                    pos = i + length;
                    return true;
                }
            }

            return false;
        }

        void skipWhitespace() noexcept
        {
            // The reader's whitespace is the ASCII set only.
            while (pos < size && (text[pos] == ' ' || (text[pos] >= 9 && text[pos] <= 13)))
                ++pos;
        }

        /** Whitespace, comments and processing instructions (the XML declaration among them) before the
            root element. A document type declaration is refused. */
        bool skipMarkupOutsideElements() noexcept
        {
            for (;;)
            {
                skipWhitespace();

                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->", 4))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    if (! skipPast ("?>", 2))
                        return false;
                }
                else
                {
                    return ! startsWith ("<!");
                }
            }
        }

        static bool isNameCharacter (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || c == '_' || c == '-' || c == ':' || c == '.';
        }

        bool skipName() noexcept
        {
            const auto start = pos;

            while (pos < size && isNameCharacter (text[pos]))
                ++pos;

            // A non-ASCII letter right after would extend the name in some locales and not in others.
            return pos > start && (pos == size || (juce::uint8) text[pos] < 0x80);
        }

        /** From an element's '<' to the end of its start tag; hasContent tells "<a>" from "<a/>". */
        bool skipStartTag (bool& hasContent) noexcept
        {
            ++pos;

            if (! skipName())
                return false;

            for (int attributes = 0;; ++attributes)
            {
                skipWhitespace();

                if (startsWith ("/>"))
                {
                    pos += 2;
                    hasContent = false;
                    return true;
                }

                if (at ('>'))
                {
                    ++pos;
                    hasContent = true;
                    return true;
                }

                if (attributes == maxAttributesPerElement || ! skipName())
                    return false;

                skipWhitespace();

                if (! at ('='))
                    return false;

                ++pos;
                skipWhitespace();

                if (! skipQuotedValue())
                    return false;
            }
        }

        bool skipQuotedValue() noexcept
        {
            if (! at ('"') && ! at ('\''))
                return false;

            const auto quote = text[pos++];

            while (pos < size)
            {
                if (text[pos] == quote)
                {
                    ++pos;
                    return true;
                }

                if (text[pos] == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }

            return false;
        }

        /** The five predefined entities (the reader ignores their case) and decimal or hexadecimal
            character references within the reader's digit limits, naming a character that a string can
            hold. The reader would look anything else up in a document type declaration. */
        bool skipReference() noexcept
        {
            ++pos;

            for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoringCase (name))
                {
                    pos += std::strlen (name);
                    return true;
                }
            }

            if (! at ('#'))
                return false;

            ++pos;
            const bool hex = at ('x') || at ('X');

            if (hex)
                ++pos;

            const int maxDigits = hex ? 8 : 12;
            juce::int64 codePoint = 0;
            int digits = 0;

            for (; pos < size && text[pos] != ';'; ++pos)
            {
                const auto c = text[pos];
                const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) c)
                                      : (c >= '0' && c <= '9' ? c - '0' : -1);

                if (digit < 0 || ++digits > maxDigits)
                    return false;

                codePoint = codePoint * (hex ? 16 : 10) + digit;
            }

            if (digits == 0 || ! at (';'))
                return false;

            ++pos;
            return codePoint > 0 && codePoint <= 0x10ffff && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);
        }

        const char* text;
        size_t size;
        size_t pos = 0;
    };
}

std::unique_ptr<juce::XmlElement> readXmlStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= xmlBlockHeaderSize
        || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto claimedLength = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (claimedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + xmlBlockHeaderSize;
    const auto available = std::min ((size_t) claimedLength, (size_t) (sizeInBytes - xmlBlockHeaderSize));

    // The reader stops at a zero byte, so nothing after one is part of the document.
    const auto* end = static_cast<const char*> (std::memchr (text, 0, available));
    const auto length = end != nullptr ? (size_t) (end - text) : available;

    if (! isValidUtf8 (reinterpret_cast<const juce::uint8*> (text), length)
        || ! DocumentCheck (text, length).isSafeToParse())
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
}

} // namespace kestrungate
