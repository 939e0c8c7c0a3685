#pragma once

// Where everything sits on the 1440 x 806 panel, in panel coordinates. The editor lays
// its children out from these, and the pixel tests read the same numbers.

#include <array>

#include <juce_graphics/juce_graphics.h>

namespace tavi::panel::layout
{
inline const juce::Rectangle<int> logoKolt { 22, 18, 34, 30 };
inline const juce::Rectangle<int> logoVessa { 56, 18, 76, 30 };
// Clicks on the logo words: five quick ones switch the picture, a right click opens the zoom.
inline const juce::Rectangle<int> logoArea { 22, 18, 110, 30 };

inline constexpr int pageKeysX = 152, pageKeysY = 18, pageKeysH = 30, pageKeysGap = 6;
inline constexpr int chipsX = 22, chipsY = 60, chipsH = 24, chipsGap = 5;
inline const juce::Rectangle<int> meter { 1440 - 140, 18, 118, 30 };
inline const juce::Rectangle<int> hintLine { 22, 78, 1396, 14 };
inline const juce::Rectangle<int> screen { 22, 94, 1396, 180 };
inline const juce::Rectangle<int> pads { 36, 514, 1368, 162 };
inline const juce::Rectangle<int> trigRow { 36, 690, 1368, 93 };
inline const juce::Rectangle<int> transport { 454, 480, 110, 26 };
inline constexpr int bandY = 480, bandH = 26;

inline constexpr std::array<int, 4> knobX { 36, 378, 720, 1062 };
inline constexpr std::array<int, 4> cellKeyX { 155, 497, 839, 1181 };

// Cells A..D above, E..H below.
inline juce::Rectangle<int> knobRect (int cell)
{
    return { knobX[(size_t) (cell % 4)], cell < 4 ? 284 : 372, 342, 84 };
}

inline juce::Rectangle<int> cellKeyRect (int cell)
{
    return { cellKeyX[(size_t) (cell % 4)], cell < 4 ? 302 : 390, 104, 28 };
}

// The page dots end at the well's right; four spare pixels keep the last ring whole.
inline juce::Rectangle<int> pageDots (int pages)
{
    return { 1440 - 22 * pages - 73, bandY, 22 * pages + 37 + 4, bandH };
}

inline juce::Rectangle<int> browser() { return { (1440 - 1000) / 2, (806 - 560) / 2, 1000, 560 }; }
inline juce::Rectangle<int> manual() { return { (1440 - 1000) / 2, (806 - 600) / 2, 1000, 600 }; }
} // namespace tavi::panel::layout
