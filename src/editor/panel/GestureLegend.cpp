/*
 * Draws a fixed strip of nine pairs, each a key word and what it does, from one static table. The
 * constructor measures each pair once with the legend's font and lays the boxes end to end from x
 * = 0. Paint reuses those boxes. The same table is joined into the line a screen reader hears.
 */
#include "editor/panel/GestureLegend.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
const std::array<GestureLegend::Pair, 9>& GestureLegend::pairs()
{
    static const std::array<Pair, 9> list { {
        { "DRAG", "VALUE" },
        { "SHIFT", "FINE" },
        { "WHEEL", "STEP" },
        { "DBL", "DEFAULT" },
        { "RIGHT", "MENU" },
        { "P", "LOCK" },
        { "F", "FUNC" },
        { "N", "NOTE" },
        { "V", "VEL" },
    } };
    return list;
}

GestureLegend::GestureLegend() : font (type::mono (8.5f, 0.1f))
{
    setTitle ("Gestures");
    setDescription (spokenText());
    setSize (kWidth, kHeight);
    setInterceptsMouseClicks (false, false);

    int x = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        // Widths are rounded up from the measured text. Key boxes get 5 pixels of slack and
        // meaning boxes 14, so the gap before the next pair sits after each meaning.
        const int keyW = (int) std::ceil (type::textWidth (font, pairs()[i].key)) + 5;
        const int meaningW = (int) std::ceil (type::textWidth (font, pairs()[i].meaning)) + 14;
        boxes[i] = { { x, 0, keyW, kHeight }, { x + keyW, 0, meaningW, kHeight } };
        x += keyW + meaningW;
    }
}

juce::String GestureLegend::spokenText()
{
    juce::StringArray parts;
    for (const auto& p : pairs())
        parts.add (juce::String (p.key) + " " + p.meaning);
    return parts.joinIntoString (", ");
}

void GestureLegend::paint (juce::Graphics& g)
{
    g.setFont (font);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        g.setColour (pc::faint);
        g.drawText (pairs()[i].key, boxes[i].first, juce::Justification::centredLeft, false);
        g.setColour (pc::dim);
        g.drawText (pairs()[i].meaning, boxes[i].second, juce::Justification::centredLeft, false);
    }
}

std::unique_ptr<juce::AccessibilityHandler> GestureLegend::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}
} // namespace tavi::panel
