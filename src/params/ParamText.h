#pragma once

// How float parameters print their value, and how typed text is read back.
// Both run on whichever thread asks the parameter (host or editor); they
// allocate only the returned string.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tavi
{

enum class TextForm : uint8_t
{
    none,          // choice and bool parameters: the framework's own text
    decibels,      // -6.0 dB
    percent,       // 50 %
    signedPercent, // +40 %, -20 %
    frequency,     // 640 Hz, 1.80 kHz
    time,          // 12 ms, 2.50 s
    pan,           // L 30, C, R 100
    cents,         // +3.0 ct
    blend,         // A, 40 % B, B
    hertz,         // 2.40 Hz
    milliseconds,  // 375 ms
    multiplier,    // 1.15 x
    rumble,        // off, 80 Hz
    q,             // Q 1.20
    morphTime,     // off, 250 ms, 3.00 s
    kilohertz,     // 19.2 kHz
    note,          // C#3
    semitones      // off, 12 st
};

juce::String formatValue (TextForm form, float value);

// Reads what formatValue writes, plus bare numbers in the parameter's own unit
// and a few natural variants ("1.8k", "500ms", "db3"). "off" reads as offValue.
// Text that means nothing reads as 0; the parameter clamps it to its range.
float parseValue (TextForm form, const juce::String& text, float offValue);

} // namespace tavi
