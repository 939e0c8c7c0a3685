#pragma once

// The small piano keyboard across the top of the zone and key-map drawings: white keys
// of equal width, black keys set 0.7 of a white key into the white key below them, and
// each C named. It is laid out once per area and answers where a note lies and which
// note lies under a point, so the drawing and the gestures on it agree to the pixel.
// Message thread only.

#include <array>

#include <juce_graphics/juce_graphics.h>

namespace tavi::panel
{
class KeyStrip
{
public:
    static constexpr bool isBlack (int note) noexcept
    {
        const int c = ((note % 12) + 12) % 12;
        return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
    }

    // Number of white keys among notes lowNote..highNote.
    static int whiteKeysIn (int lowNote, int highNote) noexcept;

    // Lays the keys of lowNote..highNote (both white) out in the strip.
    void layout (juce::Rectangle<float> strip, int lowNote, int highNote);

    juce::Rectangle<float> bounds() const noexcept { return area; }
    float whiteWidth() const noexcept { return k; }
    // Left and right edge of a key; notes outside the range are placed as the nearest end.
    float keyLeft (int note) const noexcept;
    float keyRight (int note) const noexcept;
    // The highest note whose left edge lies at or left of x (the lowest when none does).
    int noteAt (float x) const noexcept;

    // litNote: the key drawn lit (a white one in litWhite, a black one in litBlack), or -1.
    void paint (juce::Graphics&, int litNote, juce::Colour litWhite, juce::Colour litBlack) const;

    static const juce::Colour whiteColour, blackColour, labelColour;

private:
    static constexpr int kMaxKeys = 128;

    juce::Rectangle<float> area;
    int low = 0, high = 0;
    float k = 0.0f;
    std::array<float, kMaxKeys> lefts {};
    juce::RectangleList<float> whites, blacks;
    juce::GlyphArrangement labels;
};
} // namespace tavi::panel
