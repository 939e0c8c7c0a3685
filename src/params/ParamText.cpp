/*
 * Converts parameter values to display text and back, choosing the format by TextForm. formatValue
 * builds each form's text from the rounding helpers below; parseValue reverses it by taking the
 * first number in the text and then applying the form's prefixes or units. The word "off" parses
 * to the caller's offValue for every form. Note names use sharps, with note 60 as "C3" in both
 * directions.
 */
#include "ParamText.h"
#include "ParamTable.h"

#include <cmath>

namespace tavi
{

namespace
{

juce::String whole (double value)
{
    return juce::String (static_cast<int> (std::lround (value)));
}

// Rounds before formatting so that a tiny negative never prints as "-0.0".
double roundTo (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    const double r = std::round (value * scale) / scale;
    // Example: roundTo (-0.004, 1) rounds to -0.0, which compares equal to 0.0 and is returned as
    // +0.0.
    return r == 0.0 ? 0.0 : r;
}

juce::String fixed (double value, int decimals)
{
    return juce::String (roundTo (value, decimals), decimals);
}

juce::String signedFixed (double value, int decimals)
{
    const double r = roundTo (value, decimals);
    // Zero counts as non-negative, so it prints as "+0.0".
    return (r >= 0.0 ? "+" : "") + juce::String (r, decimals);
}

juce::String signedWhole (double value)
{
    const auto r = std::lround (value);
    return (r >= 0 ? "+" : "") + juce::String (static_cast<int> (r));
}

juce::String msOrSeconds (float seconds)
{
    // Example: 0.25 gives "250 ms" and 1.5 gives "1.50 s".
    if (seconds < 1.0f)
        return whole (seconds * 1000.0) + " ms";

    return fixed (seconds, 2) + " s";
}

// The first number in the text, so that units and prefixes ("Q 1.20", "L 30") don't matter.
double leadingNumber (const juce::String& text)
{
    // Text with no digit, sign or point yields 0; a lone sign or point also parses as 0.
    const int start = text.indexOfAnyOf ("0123456789+-.");
    return start < 0 ? 0.0 : text.substring (start).getDoubleValue();
}

double parseNote (const juce::String& lower)
{
    // Semitone above C for each letter, indexed by letter minus 'a', so 'a' is 9 and 'c' is 0.
    static constexpr int letterSemitone[] = { 9, 11, 0, 2, 4, 5, 7 }; // a .. g

    const auto first = lower[0];

    // Text that does not start with a note letter is read as a plain note number, so "60" gives
    // 60.
    if (first < 'a' || first > 'g')
        return leadingNumber (lower);

    int note = letterSemitone[first - 'a'];
    auto rest = lower.substring (1);

    if (rest.startsWithChar ('#'))
    {
        ++note;
        rest = rest.substring (1);
    }
    else if (rest.startsWithChar ('b'))
    {
        // A flat can go below C: "cb3" gives -1 + 5 * 12 = 59, the B below C3.
        --note;
        rest = rest.substring (1);
    }

    rest = rest.trim();
    // With no octave digit, octave 3 is assumed, so "c" gives 60; "c-2" reads -2 and gives 0.
    const int octave = rest.containsAnyOf ("0123456789") ? rest.getIntValue() : 3;
    return note + (octave + 2) * 12;
}

} // namespace

juce::String noteName (int note)
{
    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Floor division for negatives: note -1 gives octave -1 and name index 11, so "B-3".
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12);
    return juce::String (names[note - octave * 12]) + juce::String (octave - 2);
}

juce::String formatValue (TextForm form, float value)
{
    // Thresholds compare in float, the parameter's own precision: the morph time's
    // first step, 0.01f, lies just below the double 0.01 and must not read "off".
    const double v = value;

    // clang-format off
    switch (form)
    {
        case TextForm::decibels:      return fixed (v, 1) + " dB";
        case TextForm::percent:       return whole (v) + " %";
        case TextForm::signedPercent: return signedWhole (v) + " %";
        // Example: 1500 gives "1.50 kHz" and 440 gives "440 Hz".
        case TextForm::frequency:     return value >= 1000.0f ? fixed (v / 1000.0, 2) + " kHz" : whole (v) + " Hz";
        case TextForm::time:          return msOrSeconds (value);
        // Values within ±0.5 read "C"; -30 gives "L 30".
        case TextForm::pan:           return value < -0.5f ? "L " + whole (-v) : (value > 0.5f ? "R " + whole (v) : juce::String ("C"));
        case TextForm::cents:         return signedFixed (v, 1) + " ct";
        // Example: 40 gives "40 % B"; below 1 reads "A" and above 99 reads "B".
        case TextForm::blend:         return value < 1.0f ? juce::String ("A") : (value > 99.0f ? juce::String ("B") : whole (v) + " % B");
        case TextForm::hertz:         return fixed (v, 2) + " Hz";
        case TextForm::milliseconds:  return whole (v) + " ms";
        case TextForm::multiplier:    return fixed (v, 2) + " x";
        case TextForm::rumble:        return value < 20.0f ? juce::String ("off") : whole (v) + " Hz";
        case TextForm::q:             return "Q " + fixed (v, 2);
        case TextForm::morphTime:     return value < 0.01f ? juce::String ("off") : msOrSeconds (value);
        case TextForm::kilohertz:     return fixed (v, 1) + " kHz";
        case TextForm::note:          return noteName (static_cast<int> (std::lround (v)));
        // Any value that rounds to 0 reads "off", matching the "off" accepted by parseValue.
        case TextForm::semitones:     return std::lround (v) == 0 ? juce::String ("off") : whole (v) + " st";
        case TextForm::none:          break;
    }
    // clang-format on

    return juce::String (v);
}

float parseValue (TextForm form, const juce::String& text, float offValue)
{
    const auto lower = text.trim().toLowerCase();

    if (lower == "off")
        return offValue;

    double v = leadingNumber (lower);

    switch (form)
    {
        case TextForm::pan:
            // The prefix sets the sign, so "l 30" gives -30. Without a prefix the number keeps its
            // own sign, and "c" gives 0.
            if (lower.startsWithChar ('l'))
                v = -std::abs (v);
            else if (lower.startsWithChar ('r'))
                v = std::abs (v);
            break;

        case TextForm::blend:
            // Only the bare letters match; "40 % b" is taken by its leading number, 40.
            if (lower == "a")
                v = 0.0;
            else if (lower == "b")
                v = 100.0;
            break;

        case TextForm::frequency:
            // A 'k' anywhere scales to hertz: "1.5 khz" gives 1500.
            if (lower.containsChar ('k'))
                v *= 1000.0;
            break;

        case TextForm::kilohertz:
            // A bare number is already in kilohertz; only "hz" without 'k' scales down, so "500
            // hz" gives 0.5.
            if (! lower.containsChar ('k') && lower.contains ("hz"))
                v /= 1000.0;
            break;

        case TextForm::time:
        case TextForm::morphTime:
            // "250 ms" gives 0.25; a bare number or "s" is taken as seconds.
            if (lower.contains ("ms"))
                v /= 1000.0;
            break;

        case TextForm::note:
            v = parseNote (lower);
            break;

        case TextForm::none:
        case TextForm::decibels:
        case TextForm::percent:
        case TextForm::signedPercent:
        case TextForm::cents:
        case TextForm::hertz:
        case TextForm::milliseconds:
        case TextForm::multiplier:
        case TextForm::rumble:
        case TextForm::q:
        case TextForm::semitones:
            // These forms take the leading number as it stands and ignore any unit text.
            break;
    }

    return static_cast<float> (v);
}

} // namespace tavi
