#pragma once

// Every font on the panel comes from these two functions: IBM Plex Sans for words,
// IBM Plex Mono for values and labels. The instrument carries no font files; when the
// system lacks Plex, its own sans and mono stand in. Message thread only.

#include <juce_graphics/juce_graphics.h>

namespace tavi::type
{
// "Light" below 301, "Regular" to 599, "SemiBold" from 600.
juce::Font sans (float size, int weight);
juce::Font mono (float size, float kerning);

// Width of a line of text in a font, in pixels, as the panel lays it out.
float textWidth (const juce::Font& font, const juce::String& text);

// Picks the family to use from the installed ones: the preferred one when present,
// else the fallback. Exposed so the fallback can be checked without removing fonts.
juce::String chooseFamily (const juce::StringArray& installed, const juce::String& preferred, const juce::String& fallback);

// True when both Plex families were found on this system.
bool plexInstalled();
} // namespace tavi::type
