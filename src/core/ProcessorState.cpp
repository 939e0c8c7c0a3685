// The host state block: every parameter, the sampler's key map and slices, and all
// stored patterns with their kits, in the framework's binary XML envelope. Both
// directions run on the message thread; the audio thread keeps playing and never
// waits longer than one slot copy (a save takes the locks record by record).

#include "core/PluginProcessor.h"

#include <cmath>

#include "persistence/LegacyState.h"
#include "persistence/ParamState.h"
#include "persistence/PatternBlob.h"
#include "persistence/PlainXml.h"
#include "persistence/SampleState.h"

using namespace tavi;

namespace
{
juce::MemoryBlock binaryAttribute (const juce::XmlElement& e, const char* name)
{
    juce::MemoryBlock block;
    const auto key = juce::String ("base64:") + name;
    if (e.hasAttribute (key))
        block.fromBase64Encoding (e.getStringAttribute (key));
    return block;
}

int intParam (const juce::XmlElement& root, const char* id, int fallback)
{
    for (auto* e : root.getChildWithTagNameIterator ("PARAM"))
        if (e->getStringAttribute ("id") == id)
            return e->getStringAttribute ("value").getIntValue();
    return fallback;
}
} // namespace

void TaviProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto root = createStateXml (parameters);

    writeSampleElement (*root->createNewChildElement ("sample"), sampleData);

    stashLivePattern();
    // The audio thread's pattern swaps change slot contents: each record is copied
    // under both locks, one record at a time.
    const auto blob = encodePatternBlob (patternSlots, &seqLock, &kitLock);

    auto* patterns = root->createNewChildElement ("patterns");
    patterns->setAttribute ("current", currentPattern.load());
    patterns->setAttribute ("raw", (int) blob.getSize());
    patterns->setAttribute ("base64:data", compressPatternBlob (blob).toBase64Encoding());

    copyXmlToBinary (*root, destData);
}

// Stored values that are not numbers, or lie far outside their parameter's range,
// are brought back, so that no file can push a voice into nonsense. Values within
// the range (and the zeros of an empty kit) are kept to the bit.
float TaviProcessor::sanitisedValue (int index, float value) const
{
    if (! std::isfinite (value))
        return paramDefault (index);
    const auto range = parameters.getParameterRange (paramId (index));
    return juce::jlimit (std::min (range.start, 0.0f), std::max (range.end, 0.0f), value);
}

void TaviProcessor::sanitiseRestoredValues (SeqData& seq) const
{
    for (auto& track : seq.tracks)
        for (auto& step : track.steps)
            for (int l = 0; l < juce::jlimit (0, kMaxLocks, (int) step.lockCount); ++l)
                if (step.lockParam[l] >= 0 && step.lockParam[l] < kNumParams)
                    step.lockValue[l] = sanitisedValue (step.lockParam[l], step.lockValue[l]);
}

void TaviProcessor::sanitiseRestoredValues (PatternSlot& slot) const
{
    for (auto& row : slot.kit)
        for (int i = 0; i < kNumParams; ++i)
            row[i] = sanitisedValue (i, row[i]);
    sanitiseRestoredValues (slot.seq);
}

void TaviProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto root = xmlFromPlainBinary (data, sizeInBytes);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("TAVI4000"))
        return;

    // An old single sequence becomes the live one.
    if (auto* seq = root->getChildByName ("seq"))
    {
        SeqData converted;
        if (convertLegacySequence (binaryAttribute (*seq, "data"), intParam (*root, "seqLength", 0), intParam (*root, "seqScale", 1), converted))
        {
            sanitiseRestoredValues (converted);
            const juce::SpinLock::ScopedLockType lock (seqLock);
            liveSeq = converted;
        }
        root->removeChildElement (seq, true);
    }

    sampleData = readSampleElement (root->getChildByName ("sample"));
    if (auto* sample = root->getChildByName ("sample"))
        root->removeChildElement (sample, true);
    refreshSampleZones();

    KitImage legacyKit {};
    bool legacyKitValid = false;
    if (auto* kitElement = root->getChildByName ("kit"))
    {
        legacyKitValid = readLegacyKit (binaryAttribute (*kitElement, "data"), legacyKit);
        root->removeChildElement (kitElement, true);
    }

    std::unique_ptr<juce::XmlElement> patterns;
    if (auto* p = root->getChildByName ("patterns"))
    {
        patterns = std::make_unique<juce::XmlElement> (*p);
        root->removeChildElement (p, true);
    }

    // The parameters, with the tag as we write it (a differently cased one is ours too).
    root->setTagName ("TAVI4000");
    applyStateXml (*root, parameters);

    const int armed = juce::jlimit (0, kNumTracks - 1, (int) parameters.getRawParameterValue (paramId (pid::seqTrack))->load());
    armedTrack.store (armed);

    {
        float current[kNumParams];
        for (int i = 0; i < kNumParams; ++i)
            current[i] = paramValuePtrs[(size_t) i]->load();

        const juce::SpinLock::ScopedLockType lock (kitLock);
        if (legacyKitValid)
        {
            std::copy (&legacyKit[0][0], &legacyKit[0][0] + kNumTracks * kNumParams, &kit[0][0]);
            for (int i = 0; i < kNumParams; ++i)
                if (isTrackParam (i))
                    kit[armed][i] = current[i];
        }
        else
        {
            for (auto& row : kit)
                std::copy (std::begin (current), std::end (current), std::begin (row));
        }
    }

    PatternSlots restored;
    int current = 0;
    if (patterns != nullptr)
    {
        current = juce::jlimit (0, kNumPatterns - 1, patterns->getIntAttribute ("current", 0));
        juce::MemoryBlock blob;
        const auto compressed = binaryAttribute (*patterns, "data");
        if (compressed.getSize() > 0 && inflatePatternBlob (compressed, patterns->getStringAttribute ("raw", "0").getLargeIntValue(), blob)
            && decodePatternBlob (blob, restored))
        {
            for (auto& slot : restored)
                if (slot != nullptr)
                    sanitiseRestoredValues (*slot);
        }
    }

    replacePatternSlots (restored, current);
}
