/*
 * Draws the stock sliders, toggles, labels and menus in the panel's colours and fonts, using a few
 * local geometry helpers. The constructor sets the shared colours. Sliders read a "bipolar"
 * component property, which moves where their fill starts. Rotary sliders are drawn in one of two
 * styles, chosen by radius.
 */
#include "ui/TaviLookAndFeel.h"

#include "ui/Palette.h"
#include "ui/Type.h"

using namespace tavi;

namespace
{
// A missing "bipolar" property counts as false.
bool isBipolar (const juce::Component& c)
{
    return (bool) c.getProperties().getWithDefault ("bipolar", false);
}

// Angle 0 points straight up and grows clockwise, since y grows downward. For example, angle 0
// with k 10 gives (c.x, c.y - 10).
juce::Point<float> onDial (juce::Point<float> c, float k, float angle)
{
    return { c.x + k * std::sin (angle), c.y - k * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> c, float radius, float from, float to, float thickness)
{
    // Near-zero spans are skipped, such as a unipolar knob at its minimum where theta equals a0.
    if (std::abs (to - from) < 1.0e-4f)
        return;
    juce::Path p;
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A slider that is enabled itself but sits inside a disabled parent still counts as disabled here.
bool enabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}
} // namespace

TaviLookAndFeel::TaviLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, col::backdrop);
    setColour (juce::Label::textColourId, col::textOnVoid);
    setColour (juce::Slider::textBoxTextColourId, col::textOnVoid);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TooltipWindow::backgroundColourId, col::surfaceHi);
    setColour (juce::TooltipWindow::textColourId, col::textOnVoid);
    setColour (juce::ScrollBar::thumbColourId, col::detailGrey);
    setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
}

void TaviLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool)
{
    const int w = b.getWidth(), h = b.getHeight();
    // The box is centred within the first s pixels. For example, w 100 and h 20 give s 13, a box
    // at (0.5, 4) and text starting at x 20.
    const float s = (float) juce::jmin (w, 13);
    const juce::Rectangle<float> box ((s - 12.0f) * 0.5f, (float) (h - 12) * 0.5f, 12.0f, 12.0f);
    const bool on = b.getToggleState();
    if (on)
    {
        g.setColour (col::koltGreen);
        g.fillRoundedRectangle (box, 2.0f);
    }
    else
    {
        g.setColour (col::surfaceHi);
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (col::ruleDark);
        g.drawRoundedRectangle (box, 2.0f, 1.0f);
    }
    g.setFont (type::mono (9.5f, 0.2f));
    g.setColour (on ? col::textOnVoid : col::detailGrey);
    const int textX = (int) s + 7;
    g.drawText (b.getButtonText().toUpperCase(), textX, 0, juce::jmax (0, w - textX), h,
                juce::Justification::centredLeft, false);
}

juce::Font TaviLookAndFeel::getPopupMenuFont()
{
    return type::sans (12.0f, 400);
}

juce::Font TaviLookAndFeel::getLabelFont (juce::Label&)
{
    return type::mono (9.5f, 0.2f);
}

void TaviLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float s, float, float,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool vertical = style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical;
    const bool bipolar = ! vertical && isBipolar (slider);
    // The track is a 7 px strip centred across the slider's short side.
    const auto track = vertical ? juce::Rectangle<float> ((float) x + ((float) width - 7.0f) * 0.5f, (float) y, 7.0f, (float) height)
                                : juce::Rectangle<float> ((float) x, (float) y + ((float) height - 7.0f) * 0.5f, (float) width, 7.0f);
    g.setColour (col::well);
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (col::ruleDark);
    g.drawRoundedRectangle (track, 2.0f, 1.0f);

    juce::Rectangle<float> fill;
    // Vertical fill runs from s down to the bottom and horizontal fill from the left up to s.
    // Bipolar fill spans from the centre to s, so a track 0..100 with s 30 fills 30..50.
    if (vertical)
        fill = track.withTop (juce::jlimit (track.getY(), track.getBottom(), s));
    else if (! bipolar)
        fill = track.withRight (juce::jlimit (track.getX(), track.getRight(), s));
    else
    {
        const float mid = track.getCentreX(), at = juce::jlimit (track.getX(), track.getRight(), s);
        fill = track.withLeft (juce::jmin (mid, at)).withRight (juce::jmax (mid, at));
    }
    g.setColour (col::koltGreen.withAlpha ((juce::uint8) 0xD9));
    g.fillRoundedRectangle (fill, 2.0f);

    // The moving edge: each channel 62.5 % of the way to white.
    auto lift = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) (0.625f * (float) (255 - c))); };
    const auto edge = juce::Colour (lift (col::koltGreen.getRed()), lift (col::koltGreen.getGreen()),
                                    lift (col::koltGreen.getBlue()), col::koltGreen.getAlpha());
    g.setColour (edge);
    if (vertical)
        g.fillRect (fill.withHeight (juce::jmin (1.5f, fill.getHeight())));
    else
    {
        const float w = juce::jmin (fill.getWidth(), 1.5f);
        // The edge marks the moving end, which is the fill's left side when a bipolar value lies
        // left of centre.
        const float right = bipolar && s < track.getCentreX() ? fill.getX() + w : fill.getRight();
        g.fillRect (fill.withLeft (right - w).withWidth (w));
    }

    if (bipolar)
    {
        g.setColour (col::textOnVoid);
        // The bipolar thumb is a 2 px bar centred on s that reaches 2 px past the track on each
        // side.
        g.fillRoundedRectangle (s - 1.0f, track.getY() - 2.0f, 2.0f, track.getHeight() + 4.0f, 1.0f);
    }
}

void TaviLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p, float a0,
                                        float a1, juce::Slider& slider)
{
    // The bounds are inset by up to 2 px, but never by more than half their size. r is half the
    // shorter side, so a 30 px square gives r 13 and the small style.
    const auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height)
                          .reduced (juce::jmin (2.0f, (float) width * 0.5f), juce::jmin (2.0f, (float) height * 0.5f));
    const auto c = area.getCentre();
    const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const bool active = (slider.isMouseOverOrDragging()) && slider.isEnabled();
    // The accent goes grey when the slider or any parent is disabled. Its alpha is forced to 1
    // here and set again at each use.
    const auto accent = (enabledWithParents (slider) ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                                                     : col::detailGrey)
                            .withAlpha (1.0f);
    const float theta = a0 + p * (a1 - a0);

    if (r < kLargeKnobRadius)
    {
        // Small style: a gradient face, a dark outline and a pointer from 0.32 r to 0.78 r, with
        // nothing drawn after it.
        juce::ColourGradient grad (juce::Colour (0xFF1E2122), c.x - 0.4f * r, c.y - 0.5f * r, col::knobFace, c.x,
                                   c.y + r, true);
        g.setGradientFill (grad);
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.0f);
        g.setColour (accent.withAlpha (active ? 1.0f : 0.9f));
        g.drawLine (juce::Line<float> (onDial (c, 0.32f * r, theta), onDial (c, 0.78f * r, theta)), 2.5f);
        return;
    }

    const float arcR = r - 1.5f;
    // The faint full-range track comes first. The value arc starts at the range's middle for
    // bipolar knobs and is stroked twice, first 7 px translucent as a glow and then 3 px.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
    strokeArc (g, c, arcR, a0, a1, 3.0f);
    const float origin = isBipolar (slider) ? (a0 + a1) * 0.5f : a0;
    g.setColour (accent.withAlpha ((juce::uint8) 0x59));
    strokeArc (g, c, arcR, origin, theta, 7.0f);
    g.setColour (accent.withAlpha (active ? 1.0f : 0.95f));
    strokeArc (g, c, arcR, origin, theta, 3.0f);

    const float body = 0.82f * r;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4C));
    // The shadow disc is 3 px wider than the body all round and sits 2 px lower.
    g.fillEllipse (c.x - body - 3.0f, c.y + 2.0f - body - 3.0f, 2.0f * (body + 3.0f), 2.0f * (body + 3.0f));
    g.setColour (col::knobFace);
    g.fillEllipse (c.x - body, c.y - body, 2.0f * body, 2.0f * body);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
    {
        juce::Path rim;
        // The highlight is a short arc centred on the top of the knob, just inside the body's
        // edge.
        rim.addCentredArc (c.x, c.y, body - 0.5f, body - 0.5f, 0.0f, -1.3089969f, 1.3089969f, true);
        g.strokePath (rim, juce::PathStrokeType (1.0f));
    }
    g.setColour (col::textOnVoid);
    // The pointer runs from 0.43 to 0.83 of the body radius and is at least 2 px thick.
    g.drawLine (juce::Line<float> (onDial (c, 0.43f * body, theta), onDial (c, 0.83f * body, theta)),
                juce::jmax (0.06f * body, 2.0f));

    // false limits this to focus on the slider itself, not on a child. The dashed ring then traces
    // the outer radius r.
    if (slider.hasKeyboardFocus (false))
    {
        juce::Path ring, dashed;
        ring.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        const float dashes[] = { 2.5f, 2.5f };
        juce::PathStrokeType (1.3f).createDashedStroke (dashed, ring, dashes, 2);
        g.setColour (col::accent::sub);
        g.fillPath (dashed);
    }
}
