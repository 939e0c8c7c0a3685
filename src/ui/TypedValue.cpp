/*
 * Turns typed text into a normalised value by trying choice names, then switch words, then the
 * parameter's own text parser, and builds the hint shown when text is refused.
 */
#include "ui/TypedValue.h"

namespace tavi
{
std::optional<float> typedValue (const juce::RangedAudioParameter& param, const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return std::nullopt;

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&param))
    {
        // true makes the match ignore case, so "saw" finds "Saw". Its index is then converted to
        // the choice's 0..1 position.
        const int i = choice->choices.indexOf (t, true);
        if (i < 0)
            return std::nullopt;
        return param.convertTo0to1 ((float) i);
    }
    if (dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr)
    {
        const auto lower = t.toLowerCase();
        if (lower == "on" || lower == "1" || lower == "yes")
            return 1.0f;
        if (lower == "off" || lower == "0" || lower == "no")
            return 0.0f;
        return std::nullopt;
    }

    // The parser's result is clamped, so out-of-range numbers land on the nearest end.
    const float v = juce::jlimit (0.0f, 1.0f, param.getValueForText (t));
    // Text containing any digit is accepted as the parser read it.
    if (t.containsAnyOf ("0123456789"))
        return v;
    // A word ("off", "C", "A") counts when it is what the parameter shows for that value.
    if (param.getText (v, 64).trim().equalsIgnoreCase (t))
        return v;
    return std::nullopt;
}

juce::String acceptedValues (const juce::RangedAudioParameter& param, const juce::String& label)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&param))
        return label + " takes " + choice->choices.joinIntoString (", ");
    if (dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr)
        return label + " takes on or off";
    // Other parameters name the texts at the two ends of their range.
    return label + " takes " + param.getText (0.0f, 64) + " to " + param.getText (1.0f, 64);
}
} // namespace tavi
