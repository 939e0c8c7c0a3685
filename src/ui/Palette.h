#pragma once

// The panel's whole colour vocabulary. Two palettes: `col` for the instrument's chrome
// (knobs, browser, manual, stock controls) and `panel::pc` for the hardware-style panel.
// Pixel tests read these same constants, so a colour lives here and nowhere else.

#include <juce_graphics/juce_graphics.h>

namespace tavi::col
{
inline const juce::Colour koltGreen { 0xFF20EA73 };
inline const juce::Colour textGrey { 0xFF606060 };
inline const juce::Colour detailGrey { 0xFF8E8E8E };
inline const juce::Colour backdrop { 0xFF111111 };
inline const juce::Colour faceplate { 0xFF191B1D };
inline const juce::Colour well { 0xFF111111 };
inline const juce::Colour knobFace { 0xFF0C0E0E };
inline const juce::Colour ruleDark { 0xFF2B2E30 };
inline const juce::Colour textOnVoid { 0xFFF2F2F3 };
inline const juce::Colour surfaceHi { 0xFF111111 };

namespace accent
{
// The keyboard-focus ring and the typing field's outline: the green, quieter, so a
// focused knob reads as focused without looking like a lit value.
inline const juce::Colour sub { 0xFF17A555 };
} // namespace accent
} // namespace tavi::col

namespace tavi::panel::pc
{
inline const juce::Colour chassis { 0xFF141414 };
inline const juce::Colour raised { 0xFF1E1E1E };
inline const juce::Colour well { 0xFF0A0A0A };
inline const juce::Colour lineSoft { 0xFF222224 };
inline const juce::Colour accent { 0xFFE2402F };
inline const juce::Colour accentDim { 0xFF7A251C };
inline const juce::Colour accentSoft { 0xFFC73826 };
inline const juce::Colour ink { 0xFFECECED };
inline const juce::Colour dim { 0xFF8D8D90 };
inline const juce::Colour faint { 0xFF525254 };
inline const juce::Colour screenBg { 0xFF08090A };
inline const juce::Colour screenFg { 0xFFEEF2F5 };
inline const juce::Colour screenDim { 0xFF7D8890 };
inline const juce::Colour cellLit { 0xFF131417 };
inline const juce::Colour purple { 0xFFB98CE8 };
inline const juce::Colour green { 0xFF8FCB8A };
inline const juce::Colour padTop { 0xFFE8EAEC };
inline const juce::Colour padBot { 0xFFC6CACE };
inline const juce::Colour padInk { 0xFF17181A };
inline const juce::Colour padArmTop { 0xFFEF4A37 };
inline const juce::Colour padArmBot { 0xFFC22E1F };
inline const juce::Colour keyBg { 0xFF101011 };
inline const juce::Colour keyLine { 0xFF2B2B2D };
inline const juce::Colour keyOnBg { 0xFF17181A };
inline const juce::Colour trigBg { 0xFF141416 };
inline const juce::Colour trigLine { 0xFF26262A };
inline const juce::Colour amberKey { 0xFFD9A441 };
} // namespace tavi::panel::pc
