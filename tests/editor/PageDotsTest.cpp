// The page dots: shown and playing pages as drawn, where a click picks a page, and what
// a screen reader hears.

#include <gtest/gtest.h>

#include "PanelDrive.h"
#include "PanelShot.h"
#include "editor/panel/PageDots.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::test;
using panel::PageDots;
namespace pc = tavi::panel::pc;

namespace
{
std::unique_ptr<PageDots> dots (int pages, int shown, int playing)
{
    auto d = std::make_unique<PageDots>();
    // The width grows by 22 px a page, the spacing between dots.
    d->setSize (22 * pages + 37, 26);
    d->setSnapshot ({ pages, shown, playing });
    return d;
}
} // namespace

TEST (PageDotsPaint, ShownPageIsInkWithARingPlayingPageIsGreen)
{
    auto d = dots (4, 1, 3);
    Backdrop back (*d);
    const auto shot = shoot (back, 2.0f, "pagedots");

    // Dot i is the 13-pixel square at x 46 + 22 i, y 6.
    EXPECT_TRUE (colourNear (shot.at (46 + 22 + 6.5f, 12.5f), pc::ink));
    EXPECT_TRUE (colourNear (shot.at (46 + 22 + 6.5f, 3.0f), pc::accent)); // the ring, 3 out
    EXPECT_TRUE (colourNear (shot.at (46 + 66 + 6.5f, 12.5f), pc::green));
    EXPECT_TRUE (colourNear (shot.at (46 + 66 + 6.5f, 3.0f), pc::chassis)); // no ring on it
    EXPECT_TRUE (colourNear (shot.at (46 + 6.5f, 12.5f), pc::chassis));     // idle dots are hollow
    // The left edge of an idle dot is its outline colour.
    EXPECT_TRUE (colourNear (shot.at (46.0f, 12.5f), juce::Colour (0xff3a3a3c)));
    // The "PAGE" label left of the dots is drawn in faint.
    EXPECT_GT (inkPixels (shot, { 0, 6, 42, 14 }, pc::faint, pc::chassis), 10); // "PAGE"
}

TEST (PageDotsGestures, APressInADotsHitAreaPicksItsPage)
{
    auto d = dots (4, 0, -1);
    struct Case
    {
        float x, y;
        int page;
    };
    // Dot 0 is drawn from x 46 to 59 and answers from 41 to 63, and from y 1 to 23. From just past
    // 63 the press belongs to dot 1. The last dot answers up to x 129 and nothing beyond.
    const Case cases[] = {
        { 41.0f, 12.0f, 0 }, { 40.9f, 12.0f, -1 }, { 63.0f, 12.0f, 0 }, { 63.1f, 12.0f, 1 }, { 52.0f, 1.0f, 0 }, { 52.0f, 0.9f, -1 }, { 52.0f, 23.0f, 0 }, { 52.0f, 23.1f, -1 }, { 129.0f, 12.0f, 3 }, { 129.1f, 12.0f, -1 }, // nothing right of the last page
    };
    for (const auto& c : cases)
        EXPECT_EQ (d->dotAt ({ c.x, c.y }), c.page) << "at " << c.x << ", " << c.y;

    std::vector<int> picked;
    d->onPick = [&] (int p) { picked.push_back (p); };
    // Only the first press picks a page: x 96 lies in dot 2, x 20 lies on the label, and a
    // right-button press is ignored.
    d->mouseDown (mouseAt (*d, 46 + 44 + 6, 12));
    d->mouseDown (mouseAt (*d, 20, 12));
    d->mouseDown (mouseAt (*d, 46 + 6, 12, rightButton));
    EXPECT_EQ (picked, (std::vector<int> { 2 }));
}

TEST (PageDotsSnapshot, ClampsTheShownPageReadsItAloudAndRepaintsOnlyOnChange)
{
    auto d = dots (2, 0, -1);
    int repaints = 0;
    countRepaints (*d, repaints);
    // Handing in the same snapshot again causes no repaint.
    d->setSnapshot ({ 2, 0, -1 });
    EXPECT_EQ (repaints, 0);
    // A shown page of 5 with two pages is clamped to 1, the last one, and repaints once.
    d->setSnapshot ({ 2, 5, 1 });
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (d->snapshot().shown, 1);
    d->setSnapshot ({ 2, 5, 1 });
    EXPECT_EQ (repaints, 1);

    auto handler = d->createAccessibilityHandler();
    ASSERT_NE (handler->getValueInterface(), nullptr);
    // The spoken value counts from one: shown index 1 reads "Page 2 of 2".
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Page 2 of 2");
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
}
