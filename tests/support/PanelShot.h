#pragma once

// Renders a panel component the way the screen would show it, keeps the picture as a
// PNG under the build folder (so a person can look at it), and reads pixels back in
// the component's own coordinates at any scale.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace tavi::test
{
struct PanelShot
{
    juce::Image image;
    float scale = 1.0f;

    // The pixel under the panel point (x, y), whatever the scale.
    juce::Colour at (float x, float y) const
    {
        return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
    }
};

inline juce::File panelShotFolder()
{
    return juce::File (KOLT_PANEL_SHOT_DIR);
}

// Paints the component (and its children) into an image; with a name, saves it as
// <name>.png in the shot folder.
inline PanelShot shoot (juce::Component& c, float scale = 1.0f, const juce::String& name = {})
{
    PanelShot s;
    s.scale = scale;
    s.image = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    if (name.isNotEmpty())
    {
        auto folder = panelShotFolder();
        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.openedOk())
            png.writeImageToStream (s.image, out);
    }
    return s;
}

// Colours compared channel by channel within a tolerance (anti-aliasing, gradients).
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (d (actual.getRed(), expected.getRed()) <= tolerance && d (actual.getGreen(), expected.getGreen()) <= tolerance
        && d (actual.getBlue(), expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (false) << " is not near "
                                         << expected.toDisplayString (false);
}

// How many pixels of a panel rectangle lie near a colour: text and strokes never reach
// their exact colour everywhere, so tests count rather than pick one pixel.
inline int countNear (const PanelShot& shot, juce::Rectangle<int> r, juce::Colour c, int tolerance = 28)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += colourNear (shot.at ((float) x, (float) y), c, tolerance) ? 1 : 0;
    return n;
}
} // namespace tavi::test
