// The sampler's element of a state block on its own, read as the restore reads it:
// the slice and zone lists stay within their caps, and writing what was read and
// reading it again gives the same lists.

#include "FuzzSupport.h"

#include "persistence/PlainXml.h"
#include "persistence/SampleState.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    tavi::fuzz::startJuce();
    const auto text = juce::String::createStringFromData (data, (int) size);
    if (! tavi::isPlainXml (text))
        return 0;
    const auto xml = juce::parseXML (text);
    const auto read = tavi::readSampleElement (xml.get());
    if (read.sliceMarkers.size() > (size_t) tavi::kMaxSliceMarkers || read.zones.size() > (size_t) tavi::kMaxZones)
        __builtin_trap();

    juce::XmlElement written ("sample");
    tavi::writeSampleElement (written, read);
    const auto again = tavi::readSampleElement (&written);
    if (again.sliceMarkers != read.sliceMarkers || again.zones.size() != read.zones.size()
        || again.sliceSourcePath != read.sliceSourcePath || again.sliceBaseNote != read.sliceBaseNote)
        __builtin_trap();
    for (size_t i = 0; i < read.zones.size(); ++i)
        if (again.zones[i].path != read.zones[i].path || again.zones[i].end != read.zones[i].end
            || again.zones[i].loopMode != read.zones[i].loopMode || again.zones[i].keyHigh != read.zones[i].keyHigh)
            __builtin_trap();
    return 0;
}
