#include "PlainXml.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

#include "files/SafeFiles.h"

namespace tavi
{

bool isPlainXml (const juce::String& text)
{
    using Ascii = juce::CharPointer_ASCII;
    auto p = text.getCharPointer();
    const auto at = [&p] (const char* word) {
        return juce::CharacterFunctions::compareUpTo (p, Ascii (word), (int) std::strlen (word)) == 0;
    };
    // Leaves p on the last character of `end`; false when the text stops first.
    const auto skipPast = [&p] (const char* end) {
        const int found = p.indexOf (Ascii (end));
        if (found < 0)
            return false;
        p += found + (int) std::strlen (end) - 1;
        return true;
    };

    enum class In
    {
        content,
        tag,
        value
    } where = In::content;
    juce::juce_wchar quote = 0;
    int depth = 0;
    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (where == In::value)
        {
            if (c == '<')
                return false;
            if (c == quote)
                where = In::tag;
        }
        else if (where == In::tag)
        {
            if (c == '<')
                return false;
            if (c == '"' || c == '\'')
            {
                quote = c;
                where = In::value;
            }
            else if (c == '>')
            {
                where = In::content;
            }
            else if (at ("/>"))
            {
                depth = std::max (0, depth - 1);
                where = In::content;
                ++p;
            }
        }
        else if (c == '<')
        {
            // What the parser skips is skipped here too; everything else that opens
            // with '<' counts as an element, which can only overcount.
            if (at ("<!DOCTYPE"))
                return false;
            if (at ("<!--"))
            {
                if (! skipPast ("-->"))
                    return true;
            }
            else if (at ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return true;
            }
            else if (at ("<?"))
            {
                // Inside an element the parser skips it, rolls back over it as text
                // and skips it again, for ever.
                if (depth > 0)
                    return false;
                if (! skipPast ("?>"))
                    return true;
            }
            else if (at ("</"))
            {
                depth = std::max (0, depth - 1);
                where = In::tag;
                ++p;
            }
            else
            {
                if (++depth > kMaxXmlDepth)
                    return false;
                where = In::tag;
            }
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parsePlainXml (const juce::File& file, juce::int64 maxBytes)
{
    const auto bytes = readRegularFile (file, maxBytes);
    if (! bytes.has_value())
        return {};
    // A byte-order mark decides UTF-16 or UTF-8; text that is not valid UTF-8 is
    // taken as Windows-1252, so the parser never meets a broken sequence.
    const auto text = juce::String::createStringFromData (bytes->getData(), (int) bytes->getSize());
    return isPlainXml (text) ? juce::parseXML (text) : nullptr;
}

std::unique_ptr<juce::XmlElement> xmlFromPlainBinary (const void* data, int sizeInBytes)
{
    // The framework's envelope: magic number, length of the text, the text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    // The parser steps over broken UTF-8 sequences as if they were whole and can
    // run off the end of the text.
    const auto* utf8 = static_cast<const char*> (data) + 8;
    const int numBytes = std::min (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (utf8, numBytes))
        return {};
    const auto text = juce::String::fromUTF8 (utf8, numBytes);
    return isPlainXml (text) ? juce::parseXML (text) : nullptr;
}

} // namespace tavi
