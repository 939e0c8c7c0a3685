#pragma once

// Every XML document from outside (the host's state block, preset and sound files,
// the MIDI map) reaches the framework's parser only through here. That parser
// reads whatever file a document type names (a device that never ends, say) and
// recurses once per level of nesting, so one hostile file could hang the
// instrument, fill its memory or overflow its stack, and it loops for ever on a
// processing instruction inside an element. Our own documents have no document
// type, no instruction but the XML declaration and nest three levels deep;
// anything else is refused unread.

#include <memory>

#include <juce_core/juce_core.h>

namespace tavi
{

constexpr int kMaxXmlDepth = 64;

// False for a document type, a processing instruction inside an element, a '<'
// inside a tag or attribute value (our writers escape it), or nesting deeper than
// kMaxXmlDepth. The text is read character by character as the parser reads it.
bool isPlainXml (const juce::String& text);

// The file's document, or nothing when it cannot be read or is not plain. Only a
// regular file of at most maxBytes is read: a FIFO or a device named in its place
// could block the read or never end.
std::unique_ptr<juce::XmlElement> parsePlainXml (const juce::File& file, juce::int64 maxBytes);

// AudioProcessor::getXmlFromBinary for plain documents in valid UTF-8 only.
std::unique_ptr<juce::XmlElement> xmlFromPlainBinary (const void* data, int sizeInBytes);

} // namespace tavi
