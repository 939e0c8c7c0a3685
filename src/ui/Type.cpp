/*
 * Resolves the sans and mono families once and builds every panel font from them. The first call
 * to families() scans the installed typeface names, takes each preferred family or the system
 * default through chooseFamily, and records whether both preferred families are present. makeFont
 * and textWidth choose between the FontOptions/GlyphArrangement calls and the older Font calls at
 * compile time.
 */
#include "ui/Type.h"

namespace tavi::type
{
namespace
{
struct Families
{
    juce::String sans, mono;
    bool plex = false;
};

// The font list is scanned once; the panel asks for fonts at every paint.
const Families& families()
{
    // A function-local static is initialised once, on the first call, even if two threads arrive
    // together.
    static const Families f = [] {
        const auto installed = juce::Font::findAllTypefaceNames();
        Families r;
        r.sans = chooseFamily (installed, "IBM Plex Sans", juce::Font::getDefaultSansSerifFontName());
        r.mono = chooseFamily (installed, "IBM Plex Mono", juce::Font::getDefaultMonospacedFontName());
        // The flag needs both families. With only one present, sans() uses the two-style mapping
        // below even for that family.
        r.plex = installed.contains ("IBM Plex Sans") && installed.contains ("IBM Plex Mono");
        return r;
    }();
    return f;
}

juce::Font makeFont (const juce::String& family, const juce::String& style, float size)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (family, style, size));
#else
    return juce::Font (family, style, size);
#endif
}
} // namespace

juce::String chooseFamily (const juce::StringArray& installed, const juce::String& preferred, const juce::String& fallback)
{
    return installed.contains (preferred) ? preferred : fallback;
}

bool plexInstalled()
{
    return families().plex;
}

juce::Font sans (float size, int weight)
{
    const auto& f = families();
    // Without both families only Bold (weight 600 and up) or Regular is asked for, so weight 300
    // gives Regular.
    if (! f.plex)
        return makeFont (f.sans, weight >= 600 ? "Bold" : "Regular", size);
    // For example, 300 gives Light, 400 gives Regular and 600 gives SemiBold.
    const char* style = weight < 301 ? "Light" : (weight < 600 ? "Regular" : "SemiBold");
    return makeFont (f.sans, style, size);
}

juce::Font mono (float size, float kerning)
{
    return makeFont (families().mono, "Regular", size).withExtraKerningFactor (kerning);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}
} // namespace tavi::type
