/*
 * Writes every parameter's current value in its own units to XML, and reads such XML back into the
 * parameter tree.
 */
#include "persistence/ParamState.h"

#include <cmath>

#include "params/ParamTable.h"

namespace tavi
{

std::unique_ptr<juce::XmlElement> createStateXml (juce::AudioProcessorValueTreeState& parameters)
{
    auto root = std::make_unique<juce::XmlElement> ("TAVI4000");
    for (int i = 0; i < kNumParams; ++i)
    {
        auto* e = root->createNewChildElement ("PARAM");
        e->setAttribute ("id", paramId (i));
        // getRawParameterValue holds the value in the parameter's own units, not normalised.
        e->setAttribute ("value", (double) parameters.getRawParameterValue (paramId (i))->load());
    }
    return root;
}

bool applyStateXml (const juce::XmlElement& root, juce::AudioProcessorValueTreeState& parameters)
{
    if (! root.hasTagName ("TAVI4000"))
        return false;

    for (auto* e : root.getChildWithTagNameIterator ("PARAM"))
    {
        const int index = paramIndex (e->getStringAttribute ("id"));
        if (index < 0 || ! e->hasAttribute ("value"))
            continue;

        const auto text = e->getStringAttribute ("value").trim();
        // The character filter refuses text such as "nan" or "inf", and the finite test below
        // catches a number that overflows, such as "1e999".
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            continue;

        const double value = text.getDoubleValue();
        if (! std::isfinite (value))
            continue;

        // convertTo0to1 is on RangedAudioParameter, hence the cast. It maps the stored units onto
        // the normalised value that setValueNotifyingHost expects.
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (paramId (index))))
            p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
    }
    return true;
}

} // namespace tavi
