/*
 * Checks readXmlStateBlock by reading each block two ways and comparing the resulting trees. One
 * way is readXmlStateBlock itself; the other is the framework's own path, juce::parseXML followed
 * by ValueTree::fromXml. The trees are compared through describe, a text dump that shows each
 * property's kind as well as its value. Blocks come from framework writers (copyXmlToBinary over
 * value trees, and the processor's saved state) and from hand-written XML in forms the framework's
 * reader accepts. The later tests pin down where the two readers differ: non-ASCII names,
 * characters XML forbids, and the limits on nesting depth and attributes per element.
 */
#include "ProcessorTestSupport.h"
#include "processor/XmlStateBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kestrungate;
using namespace kestrungate::test;

namespace
{
    // Produces a block in the framework's binary XML layout, using the writer that
    // juce::AudioProcessor offers for state saving.
    juce::MemoryBlock written (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // Passes the block's pointer and size the way setStateInformation receives them; an invalid
    // tree is how these tests recognise a refused block.
    juce::ValueTree read (const juce::MemoryBlock& block)
    {
        return readXmlStateBlock (block.getData(), (int) block.getSize());
    }

    /** Type, properties in order with the kind of each value, and children, one line per node.
        (ValueTree::isEquivalentTo would compare empty binary values through a null pointer.) */
    std::string describe (const juce::ValueTree& tree)
    {
        std::string text;
        // Walks the tree depth first, in document order, with an explicit stack of node and depth
        // pairs instead of recursion; each line is indented two spaces per level.
        std::vector<std::pair<juce::ValueTree, int>> pending { { tree, 0 } };

        while (! pending.empty())
        {
            const auto [node, depth] = pending.back();
            pending.pop_back();
            text += std::string ((size_t) depth * 2, ' ') + node.getType().toString().toStdString();

            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i);
                const auto& value = node[name];
                // Each value is tagged bin, quoted string or other, so a number and a string of
                // the same digits describe differently and a type change shows up as a mismatch.
                text += " " + name.toString().toStdString()
                        + (value.isBinaryData() ? "=bin:" + value.getBinaryData()->toBase64Encoding().toStdString()
                           : value.isString()   ? "=\"" + value.toString().toStdString() + "\""
                                                : "=other:" + value.toString().toStdString());
            }

            text += "\n";

            // Children are pushed last first so the first child is popped next: for a root with
            // children A and B, B is pushed, then A, and A's line follows the root's.
            for (int i = node.getNumChildren(); --i >= 0;)
                pending.push_back ({ node.getChild (i), depth + 1 });
        }

        return text;
    }

    // Builds an element with its attributes set in the order given; it is used where the XML needs
    // text nodes among the children, which the tree-based cases do not write.
    std::unique_ptr<juce::XmlElement> element (const char* tag, std::initializer_list<std::pair<const char*, juce::String>> attributes)
    {
        auto xml = std::make_unique<juce::XmlElement> (tag);

        for (const auto& [name, value] : attributes)
            xml->setAttribute (name, value);

        return xml;
    }

    // Saves a fresh processor after edit has run on it, giving the bytes the plug-in writes for
    // that state.
    juce::MemoryBlock savedState (const std::function<void (KestrunGateProcessor&)>& edit)
    {
        KestrunGateProcessor p;
        edit (p);
        return save (p);
    }

}

// Everything the framework writes for a value tree, and the forms its reader also takes, reads back
// as the tree that parsing with the framework and ValueTree::fromXml would give.
TEST (XmlStateBlock, ReadsWhatTheFrameworkWritesAsItsOwnReadingWould)
{
    // Builds 256 bytes, one from each loop pass, shared by the blob property and the binary
    // prefixes below.
    juce::MemoryBlock allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append (&i, 1);

    // Mixes children other than PARAM, and properties of several kinds, between two PARAMs, so the
    // reader must keep unknown nodes and their order to match.
    juce::ValueTree carried ("Parameters");
    carried.appendChild (juce::ValueTree ("PARAM", { { "id", "threshold" }, { "value", -12.5 } }), nullptr);
    juce::ValueTree extra ("Extra", { { "a", 1 }, { "b", "x & y" }, { "blob", juce::var (allBytes) } });
    extra.appendChild (juce::ValueTree ("Nested", { { "deeper", "yes" } }), nullptr);
    extra.getChild (0).appendChild (juce::ValueTree ("Leaf"), nullptr);
    carried.appendChild (extra, nullptr);
    carried.appendChild (juce::ValueTree ("PARAM", { { "id", "hold" }, { "value", 5 } }), nullptr);

    juce::ValueTree binary ("Parameters");
    // One binary property per size, from empty up to 100 bytes, each a prefix of allBytes.
    for (int size : { 0, 1, 2, 3, 4, 100 })
        binary.setProperty ("b" + juce::String (size), juce::var (juce::MemoryBlock (allBytes.getData(), (size_t) size)), nullptr);

    // Written as numeric references: everything outside letters, digits and a few signs.
    juce::ValueTree escaped ("Parameters", { { "text", juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5") },
                                             { "signs", "<tag attr=\"v\" other='w'> & more" },
                                             { "whitespace", "tab\tnew line\ncarriage return\r end" },
                                             { "empty", "" } });

    // Places text nodes before and after a child element; the comparison requires the reader to
    // treat them exactly as fromXml does.
    auto withText = element ("Parameters", {});
    withText->addTextElement ("text before & after");
    withText->addChildElement (element ("PARAM", { { "id", "attack" }, { "value", "3.0" } }).release());
    withText->addTextElement ("more text");

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    // Each case pairs a label, shown through SCOPED_TRACE when a check fails, with the bytes to
    // read; framework-written blocks come first, then hand-written text in the forms the labels
    // name.
    const Case cases[] = {
        { "the plug-in's fresh state", savedState ([] (auto&) {}) },
        { "the plug-in's edited state",
          savedState ([] (auto& p) { setPlain (p, "threshold", -23.4f); setPlain (p, "attack", 0.37f); setPlain (p, "release", 333.0f); }) },
        { "unknown children carried along", written (*carried.createXml()) },
        { "binary properties", written (*binary.createXml()) },
        { "non-ASCII text, signs and whitespace as references", written (*escaped.createXml()) },
        { "text among the children", written (*withText) },
        { "pretty-printed", block (carried.toXmlString().toStdString()) },
        { "no declaration", block (carried.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString()) },
        { "single-quoted attributes, spaces around '=' and in the end tag",
          block ("<Parameters><PARAM id = 'threshold' value='-25.5' q='\"'/></Parameters >") },
        { "a declaration naming another encoding",
          block ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Parameters><PARAM id=\"threshold\" value=\"-20\"/></Parameters>") },
        { "comments, processing instructions and line ends of all kinds",
          block (declaration + "\r\n<!-- saved by hand -->\n<?app setting?>\r<Parameters>\r\n  <!-- the threshold -->\n"
                   "  <PARAM id=\"threshold\" value=\"-20\"/>\n</Parameters>\n<!-- end -->\n") },
        { "CDATA and references in text", block ("<Parameters><Note>a &amp; b<![CDATA[<not><markup>]]>&#233;</Note></Parameters>") },
        { "a base64 attribute that is not the framework's base64 stays text",
          block ("<Parameters><PARAM id=\"threshold\" base64:note=\"no dot here\"/></Parameters>") },
        { "a base64 attribute with fewer bytes than its characters carry",
          block ("<Parameters><PARAM id=\"threshold\" base64:note=\"1.abcdefgh\"/></Parameters>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The expected tree comes from the block's text through the framework's parser. ASSERT_NE
        // returns from the whole test body, so a case the framework cannot parse ends the test and
        // skips the remaining cases.
        const auto text = textOf (c.block);
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << text;
        const auto expected = juce::ValueTree::fromXml (*xml);

        const auto actual = read (c.block);
        // A refusal of any of these accepted forms fails here, and ASSERT ends the test before
        // describe is called on an invalid tree.
        ASSERT_TRUE (actual.isValid()) << text;
        EXPECT_EQ (describe (actual), describe (expected)) << text;
    }
}

// The framework writes names as they are; its reader tells where a name ends by the C library's idea
// of a letter, which depends on the host's locale (in the "C" locale it refuses its own output here).
// Expat follows XML's name characters, so the tree comes back as it was written.
TEST (XmlStateBlock, NamesOutsideAsciiReadBackAsWritten)
{
    // The element type and both property names carry non-ASCII letters; the PARAM beside them
    // checks that the rest of the tree comes back too.
    juce::ValueTree tree ("Parameters");
    tree.appendChild (juce::ValueTree (juce::String::fromUTF8 ("R\xc3\xa9glage"),
                                       { { juce::String::fromUTF8 ("d\xc3\xa9j\xc3\xa0"), "1" },
                                         { juce::String::fromUTF8 ("\xce\xb1\xce\xb2"), "2" } }),
                      nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "threshold" }, { "value", "-20" } }), nullptr);

    // The expected text comes from the tree as built, not from a framework parse, so the result
    // does not depend on the host's locale.
    const auto actual = read (written (*tree.createXml()));
    EXPECT_EQ (describe (actual), describe (tree));
}

// The framework writes control characters as references that XML 1.0 forbids (and a few code points
// it excludes); its own reader takes them, expat refuses the document. This plug-in writes ids and
// numbers only, so such a block can only come from somewhere else: it is refused whole, as damaged.
TEST (XmlStateBlock, CharactersThatXmlForbidsRefuseTheBlock)
{
    struct Case
    {
        const char* what;
        juce::String value;
        bool accepted;
    };

    // Each value is written by the framework as one property; accepted says whether the block as a
    // whole must read back, and delete and the last code point are the controls that must still
    // pass.
    const Case cases[] = {
        { "bell", "ring\a", false },
        { "escape", "\x1b[0m", false },
        { "unit separator", "a\x1f" "b", false },
        { "a non-character", juce::String::charToString (0xfffe), false },
        { "delete, which XML allows", "a\x7f" "b", true },
        { "the last code point", juce::String::charToString (0x10ffff), true },
    };

    for (const auto& c : cases)
    {
        // A tree with one property leaves the forbidden character as the only thing that differs
        // between cases.
        const auto block = written (*juce::ValueTree ("Parameters", { { "note", c.value } }).createXml());
        const auto tree = read (block);
        EXPECT_EQ (tree.isValid(), c.accepted) << c.what << ": " << textOf (block);

        // Only an accepted block has a property to compare; the check also shows that the written
        // references decode back to the same character.
        if (c.accepted)
        {
            EXPECT_EQ (tree["note"].toString(), c.value) << c.what;
        }
    }
}

// Nesting and attributes per element up to their limits, and one beyond.
TEST (XmlStateBlock, LimitsOfNestingAndAttributes)
{
    // nested(2) yields <n0><n1></n1></n0>: depth opening tags with distinct names, closed in
    // reverse order.
    auto nested = [] (int depth)
    {
        juce::String text;
        for (int i = 0; i < depth; ++i)
            text << "<n" << i << ">";
        for (int i = depth; --i >= 0;)
            text << "</n" << i << ">";
        return text;
    };

    // withAttributes(2) yields <Parameters a0="0" a1="1"/>; the names are distinct, so no case is
    // refused for a duplicate.
    auto withAttributes = [] (int count)
    {
        juce::String text ("<Parameters");
        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"" << i << "\"";
        return text + "/>";
    };

    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
    };

    // Each limit is probed from both sides, and depth also with the innermost element
    // self-closing: nested(63) has 63 levels, and <e/> inside n62 makes the 64th.
    const Case cases[] = {
        { "64 levels", nested (64), true },
        { "65 levels", nested (65), false },
        { "64 levels, the last empty", nested (63).replace ("</n62>", "<e/></n62>"), true },
        { "65 levels, the last empty", nested (64).replace ("</n63>", "<e/></n63>"), false },
        { "256 attributes", withAttributes (256), true },
        { "257 attributes", withAttributes (257), false },
    };

    for (const auto& c : cases)
    {
        const auto tree = read (block (c.text.toStdString()));
        EXPECT_EQ (tree.isValid(), c.accepted) << c.what;

        if (c.accepted)
        {
            // Accepted cases must also match the framework's reading, so a tree at a limit comes
            // back whole.
            EXPECT_EQ (describe (tree), describe (juce::ValueTree::fromXml (*juce::parseXML (c.text)))) << c.what;
        }
    }
}
