/*
 * Computes and draws a small keyboard. layout() fixes every key's left edge in lefts and builds
 * the white and black rectangles and the C labels once. keyLeft, keyRight, noteAt and paint then
 * read only those cached values, and a later layout() replaces them for a new area or range.
 */
#include "editor/panel/KeyStrip.h"

#include "ui/Type.h"

namespace tavi::panel
{
const juce::Colour KeyStrip::whiteColour { 0xffd8dade };
const juce::Colour KeyStrip::blackColour { 0xff141416 };
const juce::Colour KeyStrip::labelColour { 0xff4a4a4c };

int KeyStrip::whiteKeysIn (int lowNote, int highNote) noexcept
{
    // Example: notes 21..108 hold 52 white keys.
    int n = 0;
    for (int note = lowNote; note <= highNote; ++note)
        n += isBlack (note) ? 0 : 1;
    return n;
}

void KeyStrip::layout (juce::Rectangle<float> strip, int lowNote, int highNote)
{
    area = strip;
    // Both ends are clamped into 0..127, with high never below low, so lefts is only indexed
    // inside the array; the white count is at least 1, which keeps k finite.
    low = juce::jlimit (0, kMaxKeys - 1, lowNote);
    high = juce::jlimit (low, kMaxKeys - 1, highNote);
    k = strip.getWidth() / (float) juce::jmax (1, whiteKeysIn (low, high));

    whites.clear();
    blacks.clear();
    labels.clear();

    const auto font = type::mono (7.0f, 0.04f);
    const float blackH = 0.62f * strip.getHeight();
    const float labelH = juce::jmin (10.0f, strip.getHeight());
    int whiteIndex = 0;
    float whiteBelow = strip.getX();
    for (int note = low; note <= high; ++note)
    {
        if (isBlack (note))
        {
            // A black key starts 0.7 k into the last white key laid out (the strip's left edge
            // when the range starts on a black note) and is 0.6 k wide. Example: width 520 over
            // 21..108 gives k 10, so note 21 sits at x, 22 at x + 7 and 23 at x + 10.
            lefts[(size_t) note] = whiteBelow + 0.7f * k;
            blacks.addWithoutMerging ({ lefts[(size_t) note], strip.getY(), 0.6f * k, blackH });
            continue;
        }
        whiteBelow = strip.getX() + k * (float) whiteIndex++;
        lefts[(size_t) note] = whiteBelow;
        // A pixel of screen between white keys keeps them apart.
        whites.addWithoutMerging ({ whiteBelow, strip.getY(), juce::jmax (k - 1.0f, 0.5f), strip.getHeight() });
        // Octaves are numbered as everywhere else on the panel: note 60 is C3.
        if (note % 12 == 0)
            labels.addFittedText (font, "C" + juce::String (note / 12 - 2), whiteBelow, strip.getBottom() - labelH - 1.0f, k, labelH, juce::Justification::centredBottom, 1, 1.0f);
    }
}

float KeyStrip::keyLeft (int note) const noexcept
{
    // Entries of lefts outside low..high are never read, because the note is clamped first.
    return lefts[(size_t) juce::jlimit (low, high, note)];
}

float KeyStrip::keyRight (int note) const noexcept
{
    const int n = juce::jlimit (low, high, note);
    // A white key's right edge is a full k, which includes the one-pixel gap drawn between white
    // keys.
    return lefts[(size_t) n] + (isBlack (n) ? 0.6f * k : k);
}

int KeyStrip::noteAt (float x) const noexcept
{
    // Left edges rise with the note, so the scan ends on the highest match. y plays no part, so a
    // point in a white key's last 0.3 k returns the black key above it when there is one; a point
    // right of the strip returns high, and one left of it returns low.
    int found = low;
    for (int note = low; note <= high; ++note)
        if (lefts[(size_t) note] <= x)
            found = note;
    return found;
}

void KeyStrip::paint (juce::Graphics& g, int litNote, juce::Colour litWhite, juce::Colour litBlack) const
{
    g.setColour (whiteColour);
    g.fillRectList (whites);
    // A litNote of -1, or any note outside the laid-out range, lights nothing.
    const bool lit = litNote >= low && litNote <= high;
    if (lit && ! isBlack (litNote))
    {
        g.setColour (litWhite);
        g.fillRect (juce::Rectangle<float> (lefts[(size_t) litNote], area.getY(), juce::jmax (k - 1.0f, 0.5f), area.getHeight()));
    }
    // Order matters: the labels go over the white keys, lit or not, and the black keys go over
    // both.
    g.setColour (labelColour);
    labels.draw (g);
    g.setColour (blackColour);
    g.fillRectList (blacks);
    if (lit && isBlack (litNote))
    {
        g.setColour (litBlack);
        g.fillRect (juce::Rectangle<float> (lefts[(size_t) litNote], area.getY(), 0.6f * k, 0.62f * area.getHeight()));
    }
}
} // namespace tavi::panel
