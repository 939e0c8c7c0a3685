#pragma once

// Renders a panel component the way the screen would show it, keeps the picture as a
// PNG under the build folder (so a person can look at it), and reads pixels back in
// the component's own coordinates at any scale.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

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

// What a window shows: one whole paint of the panel, then only the areas repainted since,
// as a window's peer paints them. A control that changes what it shows without asking
// for its area to be repainted leaves its old pixels here, as it would on screen.
class WindowFrame
{
public:
    // `window` hears the repaints (the editor); `panel` is what paints (its surface), at
    // the window's origin and scale.
    WindowFrame (juce::Component& windowComponent, juce::Component& panelComponent) : window (windowComponent), panel (panelComponent)
    {
        window.setVisible (true);
        window.setCachedComponentImage (new Recorder (dirty));
        image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
        dirty.clear();
    }

    ~WindowFrame() { window.setCachedComponentImage (nullptr); }

    // Paints what was marked dirty since the last call, as the next frame would.
    void update()
    {
        juce::Graphics g (image);
        for (const auto& area : dirty)
        {
            const auto r = area.getIntersection (panel.getLocalBounds());
            if (! r.isEmpty())
                g.drawImageAt (panel.createComponentSnapshot (r, true, 1.0f), r.getX(), r.getY());
        }
        dirty.clear();
    }

    // Pixels of `area` that differ from a fresh paint of the whole panel.
    int staleIn (juce::Rectangle<int> area, int tolerance = 24) const
    {
        const auto fresh = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += colourNear (image.getPixelAt (x, y), fresh.getPixelAt (x, y), tolerance) ? 0 : 1;
        return n;
    }

    juce::Image image;

private:
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (std::vector<juce::Rectangle<int>>& areas) : dirtyAreas (areas) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            dirtyAreas.push_back ({ 0, 0, 1 << 16, 1 << 16 });
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            dirtyAreas.push_back (area);
            return true;
        }
        void releaseResources() override {}
        std::vector<juce::Rectangle<int>>& dirtyAreas;
    };

    juce::Component& window;
    juce::Component& panel;
    std::vector<juce::Rectangle<int>> dirty;
};
} // namespace tavi::test
