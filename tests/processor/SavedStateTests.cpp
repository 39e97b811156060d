/*
 * Tests how the processor saves and restores its parameters as a block made of four magic bytes, a
 * little-endian length, the XML text and a zero byte. The tests cover the text a fresh instance
 * writes, round trips, the XML variations accepted on restore, and how the length field is read.
 * They also check that unknown content is carried along unchanged and that a long list of bad
 * blocks is refused without altering anything. Helpers set and read parameters by plain value and
 * build blocks by hand.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kestrungate;
using namespace kestrungate::test;

namespace
{
    // The saved text starts with this declaration, followed by one space before the root element.
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    struct Values
    {
        float threshold, attack, release;
    };

    // These are the parameters' own defaults; restoring a state that lacks a parameter must bring
    // it back to these.
    constexpr Values defaults { -40.0f, 1.0f, 120.0f };

    // Not the defaults, so that a parameter falling back to its default shows.
    constexpr Values custom { -10.0f, 7.0f, 250.0f };

    // Reads the plain value the processor holds, not its normalised form.
    float plain (KestrunGateProcessor& p, const char* id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    // Each value passes through its normalised form and back, so what is read later may differ by
    // rounding; that is why the checks use tolerances.
    void setValues (KestrunGateProcessor& p, Values v)
    {
        setPlain (p, "threshold", v.threshold);
        setPlain (p, "attack", v.attack);
        setPlain (p, "release", v.release);
    }

    // The tolerance is wider for release, whose values run to hundreds of milliseconds.
    void expectValues (KestrunGateProcessor& p, Values v, const juce::String& what)
    {
        SCOPED_TRACE (what.toStdString());
        EXPECT_NEAR (plain (p, "threshold"), v.threshold, 1.0e-4f);
        EXPECT_NEAR (plain (p, "attack"), v.attack, 1.0e-4f);
        EXPECT_NEAR (plain (p, "release"), v.release, 1.0e-3f);
    }

    void restore (KestrunGateProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    std::string params (const std::string& body)
    {
        return std::string ("<Parameters>") + body + "</Parameters>";
    }

    std::string repeated (const char* piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    }

    // Builds depth opening tags followed by as many closing tags, so the nesting is well formed;
    // for example, depth 2 gives <n><n></n></n>.
    std::string nested (int depth)
    {
        return repeated ("<n>", depth) + repeated ("</n>", depth);
    }
}

// A fresh block is eight header bytes, the text and a zero byte. The children appear in the order
// attack, release, threshold, each value with one decimal.
TEST (SavedState, FreshInstanceWritesTheXmlBlock)
{
    KestrunGateProcessor p;
    const auto b = save (p);
    const auto* bytes = static_cast<const juce::uint8*> (b.getData());

    ASSERT_GT (b.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length counts only the text, not the header or the zero byte: size minus 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) b.getSize() - 9);
    EXPECT_EQ (bytes[b.getSize() - 1], 0);
    EXPECT_EQ (textOf (b), declaration
                               + "<Parameters><PARAM id=\"attack\" value=\"1.0\"/>"
                                 "<PARAM id=\"release\" value=\"120.0\"/>"
                                 "<PARAM id=\"threshold\" value=\"-40.0\"/></Parameters>");

    // Saving again replaces what the block held rather than appending to it.
    juce::MemoryBlock reused (1000, true);
    // The target block starts as 1000 zero bytes; an equal result means its old size and content
    // were discarded.
    p.getStateInformation (reused);
    EXPECT_EQ (reused, b);
}

TEST (SavedState, RoundTripsIntoAFreshInstance)
{
    KestrunGateProcessor source;
    setValues (source, { -23.4f, 0.37f, 333.0f });

    KestrunGateProcessor target;
    restore (target, save (source));

    // Within one conversion to normalised and back.
    EXPECT_NEAR (plain (target, "threshold"), -23.4f, 1.0e-4f);
    EXPECT_NEAR (plain (target, "attack"), 0.37f, 1.0e-5f);
    EXPECT_NEAR (plain (target, "release"), 333.0f, 1.0e-3f);
    // Saved again, the target must give the same bytes as the source.
    EXPECT_EQ (save (target), save (source));
}

TEST (SavedState, AcceptedStatesSetEachParameterFromItsChild)
{
    struct Case
    {
        const char* what;
        std::string text;
        Values expected;
    };

    // In these cases, a parameter that is absent, has no value, or has a NaN or over-long exponent
    // ends at its default. A value outside its range is clamped, and the threshold is also stepped
    // to 0.1 dB. The root tag is accepted in capitals or lower case but not misspelt or
    // lengthened. Other elements, and anything after the root, are skipped.
    const Case cases[] = {
        { "complete state", params (R"(<PARAM id="threshold" value="-20"/><PARAM id="attack" value="2"/><PARAM id="release" value="80"/>)"), { -20.0f, 2.0f, 80.0f } },
        { "only threshold: the others back to their defaults", params (R"(<PARAM id="threshold" value="-20"/>)"), { -20.0f, 1.0f, 120.0f } },
        { "no children at all", "<Parameters/>", defaults },
        { "a child without value falls back to the default", params (R"(<PARAM id="threshold"/>)"), defaults },
        { "threshold above the range", params (R"(<PARAM id="threshold" value="10"/>)"), { 0.0f, 1.0f, 120.0f } },
        { "threshold stepped to 0.1 dB", params (R"(<PARAM id="threshold" value="-40.04"/>)"), { -40.0f, 1.0f, 120.0f } },
        { "release above the range", params (R"(<PARAM id="release" value="600"/>)"), { -40.0f, 1.0f, 500.0f } },
        { "attack below the range", params (R"(<PARAM id="attack" value="-5"/>)"), { -40.0f, 0.1f, 120.0f } },
        { "infinities clamp", params (R"(<PARAM id="threshold" value="-inf"/><PARAM id="attack" value="inf"/>)"), { -72.0f, 20.0f, 120.0f } },
        { "NaN falls back to the default", params (R"(<PARAM id="threshold" value="nan"/><PARAM id="attack" value="NaN"/>)"), defaults },
        { "an exponent too long for the framework's reader falls back to the default",
          params (R"(<PARAM id="attack" value="2.e22222222222222"/><PARAM id="release" value="1e-00000000000000000001234567890"/>)"), defaults },
        { "leading zeros of an exponent do not count", params (R"(<PARAM id="threshold" value="-2e00000000000001"/>)"), { -20.0f, 1.0f, 120.0f } },
        { "root tag in capitals", R"(<PARAMETERS><PARAM id="threshold" value="-30"/></PARAMETERS>)", { -30.0f, 1.0f, 120.0f } },
        { "root tag in lower case", R"(<parameters><PARAM id="threshold" value="-30"/></parameters>)", { -30.0f, 1.0f, 120.0f } },
        { "the last of two children with one id wins", params (R"(<PARAM id="threshold" value="-30"/><PARAM id="threshold" value="-31"/>)"), { -31.0f, 1.0f, 120.0f } },
        { "pretty-printed with declaration, comment and single quotes",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- saved by hand -->\n<Parameters>\n"
          "  <PARAM id='threshold' value = '-25.5'/>\n</Parameters >\n",
          { -25.5f, 1.0f, 120.0f } },
        { "references, text and CDATA in content carried along",
          params (R"(<Note by="&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;">text &amp; more<![CDATA[<not><markup>]]></Note>)"
                  R"(<PARAM id="threshold" value="-33"/>)"),
          { -33.0f, 1.0f, 120.0f } },
        { "escaped tags inside an attribute value are not nesting",
          params ("<Note v=\"" + repeated ("&lt;n&gt;", 200) + repeated ("&lt;/n&gt;", 200) + "\"/><PARAM id=\"release\" value=\"99\"/>"),
          { -40.0f, 1.0f, 99.0f } },
        { "nesting a few levels deep", params (nested (30) + R"(<PARAM id="attack" value="3"/>)"), { -40.0f, 3.0f, 120.0f } },
        { "anything after the root element is not read", params (R"(<PARAM id="threshold" value="-12"/>)") + "<Parameters><oops", { -12.0f, 1.0f, 120.0f } },
        { "multi-byte UTF-8 in a value", params ("<Note v=\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\"/><PARAM id=\"threshold\" value=\"-41\"/>"), { -41.0f, 1.0f, 120.0f } },
        { "non-ASCII letter in a tag name", params ("<PARAM\xc3\xa9 id=\"threshold\" value=\"-20\"/>"), { -20.0f, 1.0f, 120.0f } },
        { "processing instruction inside an element", params (R"(<PARAM id="threshold" value="-20"/><?note?>x)"), { -20.0f, 1.0f, 120.0f } },
        { "leading zeros in a character reference", params (R"(<PARAM id="threshold" value="-2&#x0000000030;"/>)"), { -20.0f, 1.0f, 120.0f } },
        { "byte order mark", "\xef\xbb\xbf" + declaration.toStdString() + params (R"(<PARAM id="threshold" value="-20"/>)"), { -20.0f, 1.0f, 120.0f } },
    };

    // Each case starts from the custom values, so a parameter that wrongly keeps its custom value
    // shows up in the check.
    for (const auto& c : cases)
    {
        KestrunGateProcessor p;
        setValues (p, custom);
        restore (p, block (c.text));
        expectValues (p, c.expected, c.what);
    }
}

TEST (SavedState, LengthFieldIsReadAsFarAsTheBlockGoes)
{
    // Every block below carries this same text; only the length field or the zero byte differs,
    // and each must still restore -20 dB.
    const auto text = params (R"(<PARAM id="threshold" value="-20"/>)");

    struct Case
    {
        const char* what;
        juce::MemoryBlock b;
    };

    // Dropping the last byte removes the zero byte, while the length field still counts exactly
    // the text.
    auto withoutZero = block (text);
    withoutZero.setSize (withoutZero.getSize() - 1);

    // A length beyond the block, even the largest positive one, is read only up to the block's
    // end. A length that includes the zero byte gives the same text.
    const Case cases[] = {
        { "length larger than the data", blockWithLength (text, 100000) },
        { "largest length", blockWithLength (text, 0x7fffffff) },
        { "length counting the zero byte", blockWithLength (text, (juce::uint32) text.size() + 1) },
        { "no zero byte and a length that says so", withoutZero },
    };

    for (const auto& c : cases)
    {
        KestrunGateProcessor p;
        restore (p, c.b);
        expectValues (p, { -20.0f, 1.0f, 120.0f }, c.what);
    }
}

TEST (SavedState, PartialStateKeepsItsOrderAndAppendsTheMissingParameters)
{
    KestrunGateProcessor p;
    setValues (p, custom);
    // Restored children are kept as they came, including the unknown hold and the threshold's text
    // "-20" as written. The missing attack and release are appended after them at their defaults,
    // with one decimal.
    restore (p, block (params (R"(<PARAM id="threshold" value="-20"/><PARAM id="hold" value="5"/>)")));

    EXPECT_EQ (textOf (save (p)), declaration
                                      + "<Parameters><PARAM id=\"threshold\" value=\"-20\"/>"
                                        "<PARAM id=\"hold\" value=\"5\"/>"
                                        "<PARAM id=\"attack\" value=\"1.0\"/>"
                                        "<PARAM id=\"release\" value=\"120.0\"/></Parameters>");
}

TEST (SavedState, UnknownContentIsCarriedAlongAndChangesNothing)
{
    // This content includes things the processor does not read: an extra attribute, an unknown id,
    // a child without an id, a nested element with an entity, and a release outside the range.
    const auto text = params (R"(<PARAM id="attack" value="2.0" note="fast"/>)"
                              R"(<PARAM id="hold" value="5.0"/>)"
                              R"(<PARAM value="3.0"/>)"
                              R"(<Extra a="1"><Nested b="x &amp; y"/></Extra>)"
                              R"(<PARAM id="release" value="600"/>)"
                              R"(<PARAM id="threshold" value="-20.0"/>)");
    KestrunGateProcessor p;
    restore (p, block (text));

    expectValues (p, { -20.0f, 2.0f, 500.0f }, "restored");

    // Saved again as it came, apart from the clamped release.
    const auto expected = juce::String (declaration + text).replace ("value=\"600\"", "value=\"500.0\"");
    EXPECT_EQ (textOf (save (p)), expected);

    // A second restore and save must reproduce the bytes exactly, so the carried content survives
    // more than one pass.
    KestrunGateProcessor again;
    restore (again, save (p));
    EXPECT_EQ (save (again), save (p));
}

TEST (SavedState, RejectedBlocksChangeNothing)
{
    const auto good = params (R"(<PARAM id="threshold" value="-20"/>)");
    // A base64 attribute value, used below to clash with the plain attribute of the same name.
    const auto base64 = juce::MemoryBlock ("abc", 3).toBase64Encoding().toStdString();
    std::string manyAttributes;
    for (int i = 0; i < 300; ++i)
        manyAttributes += "a" + std::to_string (i) + "=\"\" ";
    // Ends on the lead byte of a four-byte sequence. A case below cuts the block right after that
    // byte, with a length field far beyond the block.
    const std::string cutValue = "<Parameters><PARAM id=\"threshold\" value=\"-20\xf0";
    auto withBytes = [] (std::initializer_list<juce::uint8> bytes)
    {
        return juce::MemoryBlock (bytes.begin(), bytes.size());
    };
    auto truncated = [] (juce::MemoryBlock b, size_t size)
    {
        b.setSize (size);
        return b;
    };

    struct Case
    {
        std::string what;
        juce::MemoryBlock b;
    };

    // Refused blocks include: blocks too short for the header; a wrong magic, or the magic with
    // its bytes reversed; a length of zero or with its top bit set; and text that is not one
    // well-formed root named Parameters. They also include bad references or UTF-8, document
    // types, repeated attributes, bad binary attributes, too many attributes and nesting too deep.
    std::vector<Case> cases = {
        { "empty", {} },
        { "eight bytes", truncated (block (good), 8) },
        { "four bytes of magic", withBytes ({ 0x56, 0x43, 0x32, 0x21 }) },
        { "wrong magic", blockWithLength (good, (juce::uint32) good.size(), 0x21324357) },
        { "magic in big-endian order", blockWithLength (good, (juce::uint32) good.size(), 0x56433221) },
        { "length 0", blockWithLength (good, 0) },
        { "length -1", blockWithLength (good, 0xffffffff) },
        { "most negative length", blockWithLength (good, 0x80000000) },
        { "not XML", block ("threshold = -20") },
        { "only whitespace", block ("  \n ") },
        { "text before the root", block ("x" + good) },
        { "root tag misspelt", block (R"(<Parametres><PARAM id="threshold" value="-20"/></Parametres>)") },
        { "root tag singular in capitals", block (R"(<PARAMETER><PARAM id="threshold" value="-20"/></PARAMETER>)") },
        { "root tag of another tree", block (R"(<JUCEPrivateData Bypass="1"/>)") },
        { "root tag longer", block (R"(<ParametersX><PARAM id="threshold" value="-20"/></ParametersX>)") },
        { "root element never closed", block (R"(<Parameters><PARAM id="threshold" value="-20"/>)") },
        { "close tag cut short", block (R"(<Parameters><PARAM id="threshold" value="-20"/></Param)") },
        { "unterminated attribute value", block (R"(<Parameters><PARAM id="threshold" value="-20/></Parameters>)") },
        { "attribute without quotes", block (R"(<Parameters><PARAM id=threshold value=-20/></Parameters>)") },
        { "space before the tag name", block (R"(< Parameters><PARAM id="threshold" value="-20"/></Parameters>)") },
        { "unterminated comment", block ("<!--" + good) },
        { "unknown entity", block (params (R"(<PARAM id="threshold" value="-20" x="&bogus;"/>)")) },
        { "bare ampersand", block (params (R"(<PARAM id="threshold" value="-20"/>fish & chips)")) },
        { "character reference to zero", block (params (R"(<PARAM id="threshold" value="-20&#0;"/>)")) },
        { "character reference to a surrogate", block (params (R"(<PARAM id="threshold" value="-20&#xD800;"/>)")) },
        { "character reference beyond Unicode", block (params (R"(<PARAM id="threshold" value="-20&#x110000;"/>)")) },
        { "character reference to a control character", block (params (R"(<PARAM id="threshold" value="-20&#1;"/>)")) },
        { "control character in the text", block (params ("<PARAM id=\"threshold\" value=\"-20\"/>\x01")) },
        { "entity name in capitals", block (params (R"(<PARAM id="threshold" value="-20" x="&GT;"/>)")) },
        { "'<' inside an attribute value", block (params (R"(<PARAM id="threshold" value="-20" x="<n>"/>)")) },
        { "close tag of another element", block (params (R"(<PARAM id="threshold" value="-20"></Extra>)")) },
        { "declaration after whitespace", block ("\n" + declaration.toStdString() + good) },
        { "the same attribute twice", block (params (R"(<PARAM id="release" value="120" value="-40"/>)")) },
        { "an attribute and its base64 form", block (params (R"(<PARAM id="release" value="120" base64:value=")" + base64 + "\"/>")) },
        { "the same attribute twice in carried content", block (params (R"(<PARAM id="threshold" value="-20"/><Extra a="1" a="2"/>)")) },
        { "document type", block ("<!DOCTYPE Parameters>" + good) },
        { "document type with entities",
          block (R"(<!DOCTYPE Parameters [<!ENTITY t "-20">]>)" + params (R"(<PARAM id="threshold" value="&t;"/>)")) },
        { "lone continuation byte", block (params ("<PARAM id=\"threshold\" value=\"-20\" x=\"\x80\"/>")) },
        { "overlong encoding", block (params ("<PARAM id=\"threshold\" value=\"-20\" x=\"\xc0\xaf\"/>")) },
        { "encoded surrogate", block (params ("<PARAM id=\"threshold\" value=\"-20\" x=\"\xed\xa0\x80\"/>")) },
        { "code point beyond Unicode", block (params ("<PARAM id=\"threshold\" value=\"-20\" x=\"\xf4\x90\x80\x80\"/>")) },
        { "sequence cut by the end of the text", block (good.substr (0, good.size() - 1) + "\xf0\x9f") },
        { "lead byte as the block's last byte, inside a value",
          truncated (blockWithLength (cutValue, 0x7fffffff), 8 + cutValue.size()) },
        { "binary attribute of negative size", block (params (R"(<PARAM id="threshold" value="-20"/><Extra base64:b="-1.AAAA"/>)")) },
        { "binary attribute claiming gigabytes", block (params (R"(<PARAM id="threshold" value="-20"/><Extra base64:b="2000000000.AAAA"/>)")) },
        { "binary attribute claiming one byte more than it carries", block (params (R"(<PARAM id="threshold" value="-20"/><Extra base64:b="4.AAAAA"/>)")) },
        { "binary attribute without a name", block (params (R"(<PARAM id="threshold" value="-20"/><Extra base64:="1.AA"/>)")) },
        { "hundreds of attributes on one element", block (params (R"(<PARAM id="threshold" value="-20"/><Extra )" + manyAttributes + "/>")) },
        { "absurdly deep nesting", block (params (nested (200000) + R"(<PARAM id="threshold" value="-20"/>)")) },
        { "absurdly deep and never closed", block ("<Parameters>" + repeated ("<n>", 200000)) },
    };

    // Cut anywhere inside the text, the document is incomplete.
    const auto whole = block (good);
    // Sizes run from 9, which leaves one text byte, up to the whole text less its last character;
    // the length field still claims the full text in each.
    for (size_t size = 9; size < whole.getSize() - 1; ++size)
        cases.push_back ({ "cut to " + std::to_string (size) + " bytes", truncated (whole, size) });

    // The reference state carries an unknown child through a restore. That restore also resets the
    // missing parameters to their defaults, so the custom values are set again afterwards.
    KestrunGateProcessor reference;
    setValues (reference, custom);
    restore (reference, block (params (R"(<PARAM id="hold" value="5"/>)")));
    setValues (reference, custom);
    const auto before = save (reference);

    // Each processor first takes the reference state, so an equal save afterwards shows that the
    // refused block changed neither the values nor the carried child.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KestrunGateProcessor p;
        restore (p, before);
        restore (p, c.b);
        EXPECT_EQ (save (p), before);
        expectValues (p, custom, c.what);
    }

    // A null pointer with a size is refused rather than read.
    KestrunGateProcessor p;
    restore (p, before);
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (save (p), before);
}
