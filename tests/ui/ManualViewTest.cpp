// The built-in manual: the shipped document, the typesetting of a section (titles,
// labels, headings, paragraphs and definition lists), re-wrapping, turning to another
// section, closing, and the painted frame, title, rule and section rows.

#include <set>

#include <gtest/gtest.h>

#include "KoltResources.h"
#include "PanelDrive.h"
#include "PanelMouse.h"
#include "PanelShot.h"
#include "ui/ManualView.h"
#include "ui/Palette.h"
#include "ui/TaviLookAndFeel.h"

using namespace tavi;
using tavi::test::colourNear;
using Line = ManualView::Line;

namespace
{
juce::String shippedManual()
{
    int size = 0;
    const char* data = KoltResources::getNamedResource ("manual_json", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

juce::String para (int words)
{
    juce::StringArray w;
    for (int i = 0; i < words; ++i)
        w.add ("word" + juce::String (i % 10));
    return w.joinIntoString (" ");
}

// A document of sections whose blocks are given as JSON text.
juce::String document (const juce::StringArray& sectionBlocks)
{
    juce::StringArray sections;
    for (int i = 0; i < sectionBlocks.size(); ++i)
        sections.add ("{\"eyebrow\":\"part " + juce::String (i) + "\",\"title\":\"Section " + juce::String (i)
                      + "\",\"blocks\":[" + sectionBlocks[i] + "]}");
    return "{\"sections\":[" + sections.joinIntoString (",") + "]}";
}

// The view's body as it reads over the panel: the backdrop at alpha 0xF7 on the chassis.
juce::Colour overPanel()
{
    return panel::pc::chassis.interpolatedWith (col::backdrop, 0xF7 / 255.0f);
}

// Pixels of a region whose hue is the manual's green: text in grey or white never counts,
// however its antialiasing falls.
int greenPixels (const tavi::test::PanelShot& shot, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = shot.at ((float) x, (float) y);
            if ((int) c.getGreen() - (int) c.getRed() > 60 && (int) c.getGreen() - (int) c.getBlue() > 40)
                ++n;
        }
    return n;
}

// The component the list shows for a row, where a click on that row lands.
juce::Component* rowAt (ManualView& view, int row)
{
    auto& list = view.getSectionList();
    auto* c = list.getComponentAt (list.getRowPosition (row, true).getCentre());
    return c != &list ? c : nullptr;
}

std::vector<int> kindsOf (const std::vector<Line>& lines)
{
    std::vector<int> k;
    for (const auto& l : lines)
        k.push_back (l.kind);
    return k;
}
} // namespace

TEST (ManualViewDocument, ShippedManualHasThirtyTwoSectionsUnderFiveEyebrowsAndNoEmptyText)
{
    ManualView view (shippedManual());
    view.setSize (1000, 600);

    ASSERT_EQ (view.getNumRows(), 32);
    std::set<juce::String> eyebrows;
    for (int i = 0; i < view.getNumRows(); ++i)
    {
        const auto& s = view.getSections().getReference (i);
        eyebrows.insert (s["eyebrow"].toString());
        EXPECT_TRUE (s["title"].toString().isNotEmpty()) << i;
        EXPECT_EQ (view.getNameForRow (i), s["title"].toString()) << "a screen reader names the row by its title";
        ASSERT_NE (s["blocks"].getArray(), nullptr) << i;
        EXPECT_FALSE (s["blocks"].getArray()->isEmpty()) << i;

        // Every block typesets into real text: no empty paragraph, no half-filled row.
        for (const auto& b : *s["blocks"].getArray())
        {
            if (b["t"].toString() == "dl")
                for (const auto& row : *b["rows"].getArray())
                    EXPECT_TRUE (row.size() == 2 && row[0].toString().isNotEmpty() && row[1].toString().isNotEmpty())
                        << s["title"].toString();
            else
                EXPECT_TRUE (b["text"].toString().trim().isNotEmpty()) << s["title"].toString();
        }

        view.showSection (i);
        const auto& lines = view.getPage().getLines();
        ASSERT_GT (lines.size(), 1u);
        for (const auto& l : lines)
            EXPECT_GT (l.h, 0) << s["title"].toString() << ": " << l.text;
    }
    EXPECT_EQ (eyebrows.size(), 5u);
}

TEST (ManualViewLayout, BlocksStackWithTheirGapsAndUnknownKindsAreParagraphs)
{
    ManualView view (document ({ "{\"t\":\"label\",\"text\":\"Label\"},{\"t\":\"h\",\"text\":\"Heading\"},"
                                 "{\"t\":\"p\",\"text\":\"Para\"},{\"t\":\"quote\",\"text\":\"Other\"}" }));
    view.setSize (1000, 600);

    const auto& lines = view.getPage().getLines();
    ASSERT_EQ (kindsOf (lines), (std::vector<int> { Line::title, Line::label, Line::heading, Line::paragraph, Line::paragraph }));
    EXPECT_EQ (lines[4].text, "Other");
    // Text width: the viewport (1000 - 32 - 190 - 17 = 761) less 20.
    for (const auto& l : lines)
        EXPECT_EQ (l.w, 741);
    const int gaps[] = { 16, 8, 6, 12 };
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ (lines[i].y, lines[i - 1].y + lines[i - 1].h + gaps[i - 1]) << i;
    EXPECT_EQ (view.getPage().getHeight(), lines.back().y + lines.back().h + 12 + 12);
    EXPECT_EQ (view.getPage().getWidth(), 761 - 12);
    EXPECT_EQ (lines[0].h, ManualView::heightOf ("Section 0", view.getPage().fontFor (Line::title), 741));
}

TEST (ManualViewLayout, DefinitionRowsNeedTwoEntriesAndUseTheFirstTwo)
{
    ManualView view (document ({ "{\"t\":\"dl\",\"rows\":[[\"lonely\"],\"not a row\",[\"TERM\",\"Its meaning\",\"spare\"]]},"
                                 "{\"t\":\"p\",\"text\":\"After\"}" }));
    view.setSize (1000, 600);

    const auto& lines = view.getPage().getLines();
    ASSERT_EQ (kindsOf (lines), (std::vector<int> { Line::title, Line::rule, Line::term, Line::definition, Line::paragraph }));
    const auto &rule = lines[1], &term = lines[2], &def = lines[3];
    EXPECT_EQ (rule.y, lines[0].h + 16);
    EXPECT_EQ (rule.h, 1);
    EXPECT_EQ (rule.w, 741);
    EXPECT_EQ (term.text, "TERM");
    EXPECT_EQ (def.text, "Its meaning");
    // Term column min(741 / 3, 150); the definition 14 to its right, both as tall as the taller.
    EXPECT_EQ (term.x, 0);
    EXPECT_EQ (term.w, 150);
    EXPECT_EQ (term.y, rule.y + 7 + 1);
    EXPECT_EQ (def.x, 164);
    EXPECT_EQ (def.w, 741 - 164);
    EXPECT_EQ (def.y, rule.y + 7);
    EXPECT_EQ (term.h, def.h);
    EXPECT_EQ (lines[4].y, def.y + def.h + 7 + 6);
}

TEST (ManualViewLayout, NoSectionsGiveAnEmptyListAndPage)
{
    ManualView view ("{\"sections\":[]}");
    view.setSize (1000, 600);
    EXPECT_EQ (view.getNumRows(), 0);
    EXPECT_TRUE (view.getPage().getLines().empty());
    EXPECT_TRUE (view.getPage().getText().isEmpty());
}

TEST (ManualViewLayout, AnUnreadableManualShowsOneSectionSayingSo)
{
    for (const juce::String doc : { "{}", "not json at all", "", "{\"sections\": [ {\"title\": " })
    {
        ManualView view (doc);
        view.setSize (1000, 600);
        ASSERT_EQ (view.getNumRows(), 1) << doc;
        EXPECT_EQ (view.getNameForRow (0), "The manual could not be read") << doc;
        EXPECT_TRUE (view.getPage().getText().contains ("could not be read")) << doc;
    }
}

TEST (ManualViewLayout, NarrowingReWrapsButKeepsAtLeast120PixelsOfText)
{
    ManualView view (document ({ "{\"t\":\"p\",\"text\":\"" + para (120) + "\"}" }));
    view.setSize (1000, 600);
    const auto wide = view.getPage().getLines()[1];

    view.setSize (520, 600); // viewport 520 - 32 - 190 - 17 = 281 wide
    const auto narrow = view.getPage().getLines()[1];
    EXPECT_EQ (narrow.w, 261);
    EXPECT_GT (narrow.h, wide.h * 2);
    EXPECT_EQ (view.getPage().getWidth(), 281 - 12);

    view.setSize (100, 600); // no room for a viewport at all
    EXPECT_EQ (view.getViewport().getWidth(), 0);
    EXPECT_EQ (view.getPage().getLines()[1].w, 120);
    EXPECT_EQ (view.getPage().getWidth(), 0);
}

TEST (ManualViewNavigation, ClickingAnotherSectionShowsItFromTheTop)
{
    const auto longText = "{\"t\":\"p\",\"text\":\"" + para (1500) + "\"},{\"t\":\"p\",\"text\":\"" + para (1500) + "\"}";
    ManualView view (document ({ longText, longText, "{\"t\":\"p\",\"text\":\"The third\"}" }));
    view.setSize (1000, 600);
    ASSERT_GT (view.getPage().getHeight(), view.getViewport().getHeight());

    view.getViewport().setViewPosition (0, 300);
    ASSERT_EQ (view.getViewport().getViewPositionY(), 300);

    auto* row = rowAt (view, 2);
    ASSERT_NE (row, nullptr);
    tavi::test::click (*row);

    EXPECT_EQ (view.getSelectedSection(), 2);
    EXPECT_EQ (view.getSectionList().getSelectedRow(), 2);
    EXPECT_EQ (view.getViewport().getViewPositionY(), 0);
    EXPECT_EQ (view.getPage().getLines()[0].text, "Section 2");
    // The page reads as one text to a screen reader: its title and its words.
    EXPECT_EQ (view.getPage().getTitle(), "Section 2");
    EXPECT_EQ (view.getPage().getText(), "The third");
    EXPECT_EQ (view.getPage().getDescription(), "The third");

    // Back to a long section, scrolled down, then the same section again: top once more.
    tavi::test::click (*rowAt (view, 0));
    view.getViewport().setViewPosition (0, 200);
    tavi::test::click (*rowAt (view, 0));
    EXPECT_EQ (view.getSelectedSection(), 0);
    EXPECT_EQ (view.getViewport().getViewPositionY(), 0);

    // The arrow keys in the list turn the pages too.
    view.getSectionList().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (view.getSelectedSection(), 1);
}

TEST (ManualViewNavigation, EscapeAndCloseRunTheCloseCallback)
{
    ManualView view (document ({ "{\"t\":\"p\",\"text\":\"x\"}" }));
    view.setSize (1000, 600);
    int closed = 0;
    view.onClose = [&] { ++closed; };

    // Escape from the section list reaches the view.
    EXPECT_FALSE (view.getSectionList().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('a')));

    auto& close = view.getCloseButton();
    EXPECT_EQ (close.getButtonText(), "CLOSE");
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (1000 - 16 - 88, 600 - 16 - 30, 88, 30));
    tavi::test::click (close);
    EXPECT_EQ (closed, 2);
}

TEST (ManualViewPicture, FrameTitleRuleAndSelectedRow)
{
    TaviLookAndFeel lf;
    ManualView view (shippedManual());
    view.setSize (1000, 600);
    tavi::test::Backdrop panel (view);
    panel.setLookAndFeel (&lf);

    const auto shot = tavi::test::shoot (panel, 1.0f, "manual");
    const auto inside = overPanel();

    // The frame: a 1 px outline on the edge, the body inside, the rounded corner open.
    EXPECT_TRUE (colourNear (shot.at (500, 0), col::ruleDark, 6));
    EXPECT_TRUE (colourNear (shot.at (999, 300), col::ruleDark, 6));
    EXPECT_TRUE (colourNear (shot.at (600, 30), inside, 3));
    EXPECT_TRUE (colourNear (shot.at (0, 0), panel::pc::chassis, 3));

    // "MANUAL" in green at the top left, the first section's eyebrow in grey at the top right.
    EXPECT_GT (greenPixels (shot, { 16, 12, 70, 14 }), 20);
    EXPECT_GT (tavi::test::inkPixels (shot, { 860, 12, 124, 14 }, col::detailGrey, inside), 10);
    EXPECT_EQ (greenPixels (shot, { 860, 12, 124, 14 }), 0);

    // The vertical rule between the list and the page, from y 46 for h - 104 pixels.
    EXPECT_TRUE (colourNear (shot.at (214, 100), col::ruleDark, 3));
    EXPECT_TRUE (colourNear (shot.at (214, 540), col::ruleDark, 3));
    EXPECT_TRUE (colourNear (shot.at (214, 44), inside, 3));
    EXPECT_TRUE (colourNear (shot.at (214, 543), inside, 3));
    EXPECT_TRUE (colourNear (shot.at (213, 100), inside, 3));

    // Row 0 (y 46..70) is the selected one: its title in green; row 1 in grey, no green.
    EXPECT_GT (greenPixels (shot, { 20, 46, 180, 24 }), 20);
    EXPECT_EQ (greenPixels (shot, { 20, 70, 180, 24 }), 0);
    EXPECT_GT (tavi::test::inkPixels (shot, { 20, 70, 180, 24 }, col::detailGrey, inside), 20);

    // The page's title, light on dark, at the viewport's origin.
    const auto& title = view.getPage().getLines()[0];
    EXPECT_GT (tavi::test::inkPixels (shot, { 223, 46, 300, (float) title.h }, col::textOnVoid, inside), 50);

    panel.setLookAndFeel (nullptr);
}

TEST (ManualViewPicture, DefinitionListRulesTermsAndDefinitions)
{
    TaviLookAndFeel lf;
    ManualView view (shippedManual());
    view.setSize (1000, 600);
    tavi::test::Backdrop panel (view);
    panel.setLookAndFeel (&lf);

    int withList = -1;
    for (int i = 0; i < view.getNumRows() && withList < 0; ++i)
        if (view.getSections().getReference (i)["title"].toString() == "The SOUND page")
            withList = i;
    ASSERT_GE (withList, 0);
    view.showSection (withList);

    const auto shot = tavi::test::shoot (panel, 1.0f, "manual-dl");
    const auto inside = overPanel();
    const auto origin = view.getViewport().getPosition();

    int rules = 0;
    for (const auto& l : view.getPage().getLines())
    {
        const auto at = origin + juce::Point<int> (l.x, l.y);
        const auto area = juce::Rectangle<int> (at.x, at.y, l.w, l.h).toFloat();
        // Terms in white, definitions in the dimmer grey: told apart by which of the two a pixel is nearer.
        const int white = tavi::test::inkPixels (shot, area, col::textOnVoid, col::textGrey);
        if (l.kind == Line::rule)
        {
            ++rules;
            EXPECT_TRUE (colourNear (shot.at ((float) at.x + 300, (float) at.y), col::ruleDark, 3));
            EXPECT_TRUE (colourNear (shot.at ((float) at.x + 300, (float) at.y + 1), inside, 3));
        }
        else if (l.kind == Line::term)
        {
            EXPECT_GT (white, 10) << l.text;
        }
        else if (l.kind == Line::definition)
        {
            EXPECT_GT (tavi::test::inkPixels (shot, area, col::textGrey, inside), 10) << l.text;
            EXPECT_EQ (white, 0) << l.text;
            EXPECT_EQ (greenPixels (shot, area.toNearestInt()), 0) << l.text;
        }
    }
    EXPECT_EQ (rules, 5);
    EXPECT_TRUE (view.getPage().getText().contains ("\nOSC 1, OSC 2, OSC 3, OSC 4: ON, WAVE, OCT")) << "a term reads before its definition";

    panel.setLookAndFeel (nullptr);
}
