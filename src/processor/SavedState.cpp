#include "processor/KestrunGateProcessor.h"
#include "processor/XmlStateBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrungate
{

namespace
{
    /** Whether two properties of one node would come back as one: two attributes of the same name, or
        a name and its "base64:" form, become two properties of one name, and saving writes each
        property by its name (binary ones with the prefix) so that the last one written replaces the
        others. The next restore would then read a different value, or a different "id", than the
        parameters took from this one. */
    bool hasCollidingProperties (const juce::ValueTree& root)
    {
        auto hasDuplicate = [] (std::vector<juce::String>& names)
        {
            std::sort (names.begin(), names.end());
            return std::adjacent_find (names.begin(), names.end()) != names.end();
        };

        std::vector<juce::ValueTree> pending { root };
        std::vector<juce::String> names, writtenNames;

        while (! pending.empty())
        {
            const auto node = pending.back();
            pending.pop_back();
            names.clear();
            writtenNames.clear();

            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i).toString();
                names.push_back (name);
                writtenNames.push_back (node[name].isBinaryData() ? "base64:" + name : name);
            }

            if (hasDuplicate (names) || hasDuplicate (writtenNames))
                return true;

            for (const auto& child : node)
                pending.push_back (child);
        }

        return false;
    }

    /** Whether the framework can turn this text into a number without overflowing. Its reader
        accumulates an exponent's digits in an int, so more than nine of them after the leading
        zeros overflow it (such a number is zero or infinite anyway); every digit of a mantissa
        beyond its precision adds one to that exponent, so an absurdly long mantissa does too. */
    bool isSafeNumberText (const juce::String& text)
    {
        constexpr int maxLength = 4096;

        if (text.length() > maxLength)
            return false;

        auto p = text.getCharPointer().findEndOfWhitespace();

        if (*p == '+' || *p == '-')
            ++p;

        for (bool dotFound = false; p.isDigit() || (*p == '.' && ! dotFound); ++p)
            dotFound = dotFound || *p == '.';

        if (*p != 'e' && *p != 'E')
            return true;

        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        while (*p == '0')
            ++p;

        int significantDigits = 0;

        for (; p.isDigit(); ++p)
            ++significantDigits;

        return significantDigits <= 9;
    }

    /** A "value" that reads as NaN has no place in any range (clamping passes it through), and one
        the framework cannot read safely has no number at all; such a parameter falls back to its
        default, as it does when its value is missing. */
    void dropValuesThatAreNotNumbers (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
    {
        static const juce::Identifier idProperty ("id"), valueProperty ("value");

        for (auto child : state)
            if (parameters.getParameter (child.getProperty (idProperty).toString()) != nullptr)
                if (auto* value = child.getPropertyPointer (valueProperty))
                    if ((value->isString() && ! isSafeNumberText (value->toString()))
                        || std::isnan (static_cast<float> (*value)))
                        child.removeProperty (valueProperty, nullptr);
    }
}

void KestrunGateProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();

    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void KestrunGateProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = readXmlStateBlock (data, sizeInBytes);

    // The root tag is compared ignoring case (the same test as hasTagName, without its debug
    // assertion, since a tag in other letter case is accepted on purpose).
    if (! state.isValid() || ! state.getType().toString().equalsIgnoreCase (apvts.state.getType().toString())
        || hasCollidingProperties (state))
        return;

    dropValuesThatAreNotNumbers (state, apvts);
    apvts.replaceState (state);
}

} // namespace kestrungate
