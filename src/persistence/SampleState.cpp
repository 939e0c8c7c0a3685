/*
 * Saves the sampler's part of the state and reads it back. writeSampleElement replaces the
 * element's children with one "zone" per zone and stores the slice data as attributes.
 * readSampleElement rebuilds a SampleData from that element, gives each missing attribute its
 * default, and drops anything past kMaxSliceMarkers and kMaxZones. The two functions must use the
 * same attribute names, and 64-bit frame positions must be written as decimal text on both sides.
 */
#include "SampleState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavi
{

namespace
{
// Reads the bytes as UTF-8, so paths and zone names with non-ASCII characters come back unchanged.
juce::String utf8 (const std::string& s)
{
    return juce::String (juce::CharPointer_UTF8 (s.c_str()));
}

// 64-bit positions go through text, so that frames beyond 2^31 survive.
int64_t readInt64 (const juce::XmlElement& e, const char* name, int64_t fallback)
{
    // A missing attribute gives the fallback. Text that is not a number gives 0 from atoll.
    if (! e.hasAttribute (name))
        return fallback;
    return (int64_t) std::atoll (e.getStringAttribute (name).toRawUTF8());
}

int32_t readInt (const juce::XmlElement& e, const char* name, int32_t fallback)
{
    // The fallback applies only when the attribute is absent. A present attribute is converted
    // through juce::var.
    return e.hasAttribute (name) ? (int32_t) juce::var (e.getStringAttribute (name)) : fallback;
}

float readFloat (const juce::XmlElement& e, const char* name)
{
    const auto value = e.hasAttribute (name) ? (float) juce::var (e.getStringAttribute (name)) : 0.0f;
    // NaN or infinite text becomes 0, so it cannot reach a zone's tune, gain or pan.
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

void writeSampleElement (juce::XmlElement& sample, const SampleData& data)
{
    // Removes the old zones first, so writing into the same element twice does not duplicate them.
    sample.deleteAllChildElements();
    sample.setAttribute ("sliceSourcePath", utf8 (data.sliceSourcePath));
    sample.setAttribute ("sliceBaseNote", (int) data.sliceBaseNote);
    juce::String markers;
    // Every marker is followed by a comma. For example, markers 0 and 4410 give "0,4410,".
    for (const auto m : data.sliceMarkers)
        markers << juce::String ((juce::int64) m) << ",";
    sample.setAttribute ("sliceMarkers", markers);

    for (const auto& z : data.zones)
    {
        auto* e = sample.createNewChildElement ("zone");
        e->setAttribute ("file", utf8 (z.path));
        e->setAttribute ("name", utf8 (z.name));
        e->setAttribute ("loNote", (int) z.keyLow);
        e->setAttribute ("hiNote", (int) z.keyHigh);
        e->setAttribute ("loVel", (int) z.velocityLow);
        e->setAttribute ("hiVel", (int) z.velocityHigh);
        e->setAttribute ("root", (int) z.root);
        e->setAttribute ("tune", (double) z.tune);
        e->setAttribute ("gain", (double) z.gain);
        e->setAttribute ("pan", (double) z.pan);
        e->setAttribute ("loop", (int) z.loopMode);
        e->setAttribute ("loopStart", juce::String ((juce::int64) z.loopStart));
        e->setAttribute ("loopEnd", juce::String ((juce::int64) z.loopEnd));
        e->setAttribute ("crossfade", (int) z.crossfade);
        e->setAttribute ("start", juce::String ((juce::int64) z.start));
        e->setAttribute ("end", juce::String ((juce::int64) z.end));
    }
}

SampleData readSampleElement (const juce::XmlElement* sample)
{
    SampleData data;
    if (sample == nullptr)
        return data;

    data.sliceSourcePath = sample->getStringAttribute ("sliceSourcePath").toStdString();
    data.sliceBaseNote = readInt (*sample, "sliceBaseNote", 36);
    // Walked in place up to the cap: splitting a huge list into strings is what costs.
    // Each number ends at its comma.
    const auto markers = sample->getStringAttribute ("sliceMarkers");
    for (const char* p = markers.toRawUTF8(); *p != 0 && (int) data.sliceMarkers.size() < kMaxSliceMarkers;)
    {
        // An empty field, as in ",,", is skipped rather than read as 0. For "0,4410,", the walk
        // pushes 0, then 4410, then stops at the end of the text.
        if (*p != ',')
            data.sliceMarkers.push_back ((int64_t) std::atoll (p));
        const char* comma = std::strchr (p, ',');
        if (comma == nullptr)
            break;
        p = comma + 1;
    }

    for (auto* e : sample->getChildWithTagNameIterator ("zone"))
    {
        // Zones past the cap are ignored, not an error.
        if ((int) data.zones.size() >= kMaxZones)
            break;
        SampleZone z;
        z.path = e->getStringAttribute ("file").toStdString();
        z.name = e->getStringAttribute ("name").toStdString();
        z.keyLow = readInt (*e, "loNote", 0);
        z.keyHigh = readInt (*e, "hiNote", 127);
        z.velocityLow = readInt (*e, "loVel", 0);
        z.velocityHigh = readInt (*e, "hiVel", 127);
        z.root = readInt (*e, "root", 60);
        z.tune = readFloat (*e, "tune");
        z.gain = readFloat (*e, "gain");
        z.pan = readFloat (*e, "pan");
        z.loopMode = static_cast<LoopMode> (readInt (*e, "loop", 0));
        z.loopStart = readInt64 (*e, "loopStart", 0);
        z.loopEnd = readInt64 (*e, "loopEnd", 0);
        z.crossfade = readInt (*e, "crossfade", 0);
        z.start = readInt64 (*e, "start", 0);
        // The default of -1 means play to the end of the file.
        z.end = readInt64 (*e, "end", -1);
        data.zones.push_back (std::move (z));
    }
    return data;
}

} // namespace tavi
