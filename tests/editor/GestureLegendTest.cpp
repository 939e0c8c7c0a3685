/*
 * Paints a GestureLegend on the chassis colour at twice scale and checks its nine key and meaning
 * pairs. The pairs are laid out left to right with no gaps, key words are drawn in faint and
 * meanings in dim, and the strip beyond the last pair stays bare. The legend reads to a screen
 * reader as static text.
 */
#include "editor/panel/GestureLegend.h"

#include "PanelShot.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using tavi::panel::GestureLegend;
using tavi::test::colourNear;
using tavi::test::countNear;
using tavi::test::shoot;
namespace pc = tavi::panel::pc;

namespace
{
// The host fills with the chassis colour, so any pixel the legend leaves unpainted reads as
// chassis in the shot.
struct OnBand : juce::Component
{
    GestureLegend legend;
    OnBand()
    {
        setSize (GestureLegend::kWidth, GestureLegend::kHeight);
        addAndMakeVisible (legend);
    }
    void paint (juce::Graphics& g) override { g.fillAll (pc::chassis); }
};
} // namespace

TEST (LegendPaint, NinePairsOfFaintKeyWordAndDimMeaning)
{
    OnBand band;
    EXPECT_EQ (band.legend.getWidth(), 520);
    EXPECT_EQ (band.legend.getHeight(), 24);
    const auto shot = shoot (band, 2.0f, "legend");

    // x follows the right edge of the previous pair, so each key box must start exactly where the
    // last meaning box ended.
    int x = 0;
    for (int i = 0; i < 9; ++i)
    {
        const auto k = band.legend.keyBox (i), m = band.legend.meaningBox (i);
        EXPECT_EQ (k.getX(), x);
        EXPECT_EQ (m.getX(), k.getRight());
        x = m.getRight();
        // Key words in faint, never in the meanings' dim, and the other way round.
        EXPECT_GT (countNear (shot, k, pc::faint, 16), 0) << GestureLegend::pairs()[(size_t) i].key;
        EXPECT_EQ (countNear (shot, k, pc::dim, 16), 0);
        EXPECT_GT (countNear (shot, m, pc::dim, 16), 0) << GestureLegend::pairs()[(size_t) i].meaning;
    }
    EXPECT_LE (x, 520); // the last pair fits in the strip
    // Every pixel right of the last pair must be chassis within a tolerance of 2, so the count
    // must equal the whole leftover area, (520 − x) × 24.
    EXPECT_EQ (countNear (shot, { x, 0, 520 - x, 24 }, pc::chassis, 2), (520 - x) * 24);

    auto h = band.legend.createAccessibilityHandler();
    EXPECT_EQ (h->getRole(), juce::AccessibilityRole::staticText);
    EXPECT_TRUE (h->getDescription().startsWith ("DRAG VALUE, SHIFT FINE, WHEEL STEP"));
    EXPECT_TRUE (h->getDescription().endsWith ("N NOTE, V VEL"));
}
