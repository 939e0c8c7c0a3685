/*
 * Turns the four oscillators' on switches and key zones into a snapshot, and draws it as a
 * keyboard with one lane per oscillator beneath it. setSnapshot stores a changed snapshot and
 * marks the layout dirty. paint lays out again only when the snapshot is dirty or the area differs
 * from the last one. The keyboard, guide lines, trapezoid outlines and labels are worked out once
 * in layout, so a paint that changes nothing only fills and strokes stored shapes.
 */
#include "editor/panel/ZonePainter.h"

#include "params/ParamTable.h"
#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
ZonePainter::Snapshot ZonePainter::makeSnapshot (const std::function<float (int paramIndex)>& rawValue, int pair)
{
    Snapshot s;
    // Any pair other than 1 counts as 0, so current() always matches exactly two lanes.
    s.pair = pair == 1 ? 1 : 0;
    for (int i = 0; i < 4; ++i)
    {
        auto& o = s.osc[(size_t) i];
        // The switch is a raw float, so any value above one half counts as on.
        o.on = rawValue (oscParam (i, oscField::on)) > 0.5f;
        o.keyLow = juce::roundToInt (rawValue (oscZoneParam (i, zoneField::keyLo)));
        o.keyHigh = juce::roundToInt (rawValue (oscZoneParam (i, zoneField::keyHi)));
        o.fadeIn = juce::roundToInt (rawValue (oscZoneParam (i, zoneField::fadeIn)));
        o.fadeOut = juce::roundToInt (rawValue (oscZoneParam (i, zoneField::fadeOut)));
    }
    return s;
}

bool ZonePainter::setSnapshot (const Snapshot& s)
{
    if (s == snap)
        return false;
    snap = s;
    dirty = true;
    return true;
}

void ZonePainter::layout (juce::Rectangle<int> area)
{
    laidOut = area;
    dirty = false;
    const auto a = area.toFloat();
    // The keyboard takes the top of the area, up to 30 pixels, and everything left below it is for
    // the lanes.
    const float kh = juce::jmin (a.getHeight(), 30.0f);
    strip.layout (a.withHeight (kh), kLowNote, kHighNote);

    const float gap = juce::jmin (a.getHeight() - kh, 6.0f);
    // The height left after the keyboard and gap is split into four equal slices. For a 130-pixel
    // area that is kh 30, gap 6 and q (130 - 30 - 6) / 4 = 23.5, giving lanes 19.5 high.
    const float q = (a.getHeight() - kh - gap) / 4.0f;
    const float laneH = juce::jmax (q - 4.0f, 0.0f);
    const auto font = type::mono (9.0f, 0.08f);
    guides.clear();
    for (int i = 0; i < 4; ++i)
    {
        auto& lane = lanes[(size_t) i];
        lane.shape.clear();
        lane.label.clear();
        // Each lane keeps two pixels clear above and below it.
        lane.band = { a.getX(), a.getY() + kh + gap + 2.0f + (float) i * q, a.getWidth(), laneH };
        // A lane with no height gets an empty band, which paint skips, and no guide or label.
        if (laneH <= 0.0f)
        {
            lane.band = {};
            continue;
        }
        // The guide is one whole pixel at the lane's bottom, so it stays sharp at fractional lane
        // heights.
        guides.addWithoutMerging ({ a.getX(), std::floor (lane.band.getBottom()), a.getWidth(), 1.0f });

        const auto& o = snap.osc[(size_t) i];
        const float top = lane.band.getY() + 3.0f, bottom = lane.band.getBottom() - 3.0f;
        // A zone whose low key is above its high key, or a lane too thin for the 3-pixel margins,
        // keeps an empty shape and shows only its label.
        if (o.keyLow <= o.keyHigh && bottom > top)
        {
            const float x0 = strip.keyLeft (o.keyLow);
            const float x3 = strip.keyRight (o.keyHigh);
            // A fade longer than the zone ends at the zone's far edge.
            const float x1 = juce::jmin (strip.keyLeft (o.keyLow + juce::jmax (o.fadeIn, 0)), x3);
            // The fade-out slope may not start before the fade-in ends. For keys 60 to 64 with
            // both fades 3, x1 is the left edge of key 63 and the right edge of key 61 is pulled
            // up to it, so the top of the trapezoid shrinks to a point.
            const float x2 = juce::jlimit (x1, x3, strip.keyRight (o.keyHigh - juce::jmax (o.fadeOut, 0)));
            lane.shape.startNewSubPath (x0, bottom);
            lane.shape.lineTo (x1, top);
            lane.shape.lineTo (x2, top);
            lane.shape.lineTo (x3, bottom);
            lane.shape.closeSubPath();
        }

        const auto text = "OSC " + juce::String (i + 1) + (o.on ? "" : "  off");
        lane.label.addFittedText (font, text, a.getX() + 6.0f, lane.band.getCentreY() - 7.0f, a.getWidth() - 12.0f, 14.0f, juce::Justification::centredLeft, 1, 1.0f);
    }
}

void ZonePainter::paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    // A new area, such as after a resize, also needs a layout, even when the snapshot is
    // unchanged.
    if (dirty || area != laidOut)
        layout (area);

    strip.paint (g, -1, KeyStrip::whiteColour, KeyStrip::blackColour);
    g.setColour (pc::lineSoft);
    g.fillRectList (guides);
    for (int i = 0; i < 4; ++i)
    {
        const auto& lane = lanes[(size_t) i];
        if (lane.band.isEmpty())
            continue;
        // Lanes 0 and 1 are strong for pair 0, and lanes 2 and 3 for pair 1.
        const bool strong = current (i);
        const auto colour = snap.osc[(size_t) i].on ? pc::accent : pc::dim;
        if (! lane.shape.isEmpty())
        {
            g.setColour (colour.withAlpha ((juce::uint8) (strong ? 0x38 : 0x14)));
            g.fillPath (lane.shape);
            g.setColour (colour.withAlpha ((juce::uint8) (strong ? 0xf2 : 0x59)));
            g.strokePath (lane.shape, juce::PathStrokeType (strong ? 1.3f : 1.0f));
        }
        g.setColour (strong ? pc::screenFg : pc::screenDim);
        lane.label.draw (g);
    }
}
} // namespace tavi::panel
