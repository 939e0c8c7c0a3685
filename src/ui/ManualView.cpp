/*
 * Shows a JSON manual as a section list beside a scrolling, typeset page. The constructor parses
 * the text into sections, putting one explanatory section in their place when parsing fails or no
 * "sections" array is found. Selecting a row, by click or arrow key, goes through showSection, and
 * resized also calls layoutPage. layoutPage measures each block with heightOf at the viewport's
 * width and turns it into positioned Line records. It hands these to Page, which paints them and
 * gives screen readers the same content as plain text. Page shares its fonts with layoutPage, so
 * measured and painted heights agree.
 */
#include "ui/ManualView.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi
{
namespace
{
juce::Colour colourFor (int kind)
{
    // Titles, headings, paragraphs and terms all fall through to the default text colour.
    switch (kind)
    {
        case ManualView::Line::label:
            return col::koltGreen;
        case ManualView::Line::definition:
            return col::textGrey;
        case ManualView::Line::rule:
            return col::ruleDark;
        default:
            return col::textOnVoid;
    }
}
} // namespace

//==============================================================================
ManualView::Page::Page()
    : fonts { type::sans (21.0f, 300), type::sans (12.0f, 600), type::mono (9.5f, 0.2f),
              type::sans (13.0f, 400), type::mono (8.5f, 0.2f), type::sans (13.0f, 400) }
{
    // The page ignores the mouse so that clicks and wheel moves reach the viewport around it.
    setInterceptsMouseClicks (false, false);
}

const juce::Font& ManualView::Page::fontFor (int kind) const
{
    // Kinds 0..5 each have their own font. Any other kind, including rule (6), is clamped to the
    // last font.
    return fonts[(size_t) juce::jlimit (0, (int) fonts.size() - 1, kind)];
}

void ManualView::Page::setLines (std::vector<Line> newLines, const juce::String& sectionTitle)
{
    lines = std::move (newLines);

    // Terms and their definitions read as one sentence each; everything else a line.
    juce::String body;
    for (const auto& line : lines)
    {
        if (line.kind == Line::title || line.kind == Line::rule)
            continue;
        // A term ends with ": " so its definition follows on the same line. For example, "Gate"
        // then "Length" reads "Gate: Length\n". Titles come through setTitle instead, and rules
        // carry no text.
        body << line.text << (line.kind == Line::term ? ": " : "\n");
    }
    // trimEnd drops the newline after the last line.
    text = body.trimEnd();

    setTitle (sectionTitle);
    setDescription (text);
    // Screen readers are told the title changed so they read the new section.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
    repaint();
}

void ManualView::Page::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    for (const auto& line : lines)
    {
        // The height is at least 1, so a line with zero height is still tested against the clip.
        const juce::Rectangle<int> r { line.x, line.y, line.w, juce::jmax (line.h, 1) };
        if (! clip.intersects (r))
            continue;
        g.setColour (colourFor (line.kind));
        if (line.kind == Line::rule)
        {
            g.fillRect (line.x, line.y, line.w, 1);
            continue;
        }
        g.setFont (fontFor (line.kind));
        // A minimum scale of 1.0 keeps the text at full size, and up to 40 lines wrap within the
        // height that heightOf measured.
        g.drawFittedText (line.text, r.withHeight (line.h), juce::Justification::topLeft, 40, 1.0f);
    }
}

std::unique_ptr<juce::AccessibilityHandler> ManualView::Page::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

//==============================================================================
namespace
{
// What the window shows instead of a blank page when its text cannot be read.
juce::var unreadableSection (const juce::String& why)
{
    // Each block has the same "t"/"text" shape as a parsed one. A "p" block falls into
    // layoutPage's paragraph branch.
    auto block = [] (const char* kind, const juce::String& text) {
        auto* o = new juce::DynamicObject();
        o->setProperty ("t", kind);
        o->setProperty ("text", text);
        return juce::var (o);
    };
    juce::Array<juce::var> blocks;
    blocks.add (block ("p", "The manual built into this copy of the instrument could not be read, so it cannot be shown. "
                            "Everything else works as usual. Reinstalling the instrument restores it."));
    blocks.add (block ("p", "The reason: " + why + "."));
    auto* section = new juce::DynamicObject();
    section->setProperty ("eyebrow", "Manual");
    section->setProperty ("title", "The manual could not be read");
    section->setProperty ("blocks", blocks);
    return juce::var (section);
}
} // namespace

ManualView::ManualView (const juce::String& jsonText)
    : headerFont (type::mono (11.0f, 0.2f)),
      eyebrowFont (type::mono (8.5f, 0.2f)),
      rowFont (type::sans (13.0f, 400))
{
    setTitle ("Manual");
    setWantsKeyboardFocus (true);

    juce::var root;
    const auto parsed = juce::JSON::parse (jsonText, root);
    // If "sections" is an empty array, the sections list stays empty and no fallback section is
    // added.
    if (auto* list = root["sections"].getArray(); parsed.wasOk() && list != nullptr)
        sections = *list;
    else
        sections.add (unreadableSection (parsed.wasOk() ? juce::String ("it holds no list of sections")
                                                        : parsed.getErrorMessage()));

    sectionList.setModel (this);
    sectionList.setRowHeight (24);
    sectionList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    sectionList.setTitle ("Sections");
    addAndMakeVisible (sectionList);

    // false means the viewport does not own the page, which is a member of this view.
    viewport.setViewedComponent (&page, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setTitle ("Page");
    addAndMakeVisible (viewport);

    closeButton.setColour (juce::TextButton::buttonColourId, col::surfaceHi);
    closeButton.setColour (juce::TextButton::textColourOffId, col::textOnVoid);
    closeButton.setColour (juce::TextButton::textColourOnId, col::textOnVoid);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    // With no sections, layoutPage still runs and leaves an empty page 12 pixels tall.
    if (! sections.isEmpty())
        showSection (0);
    else
        layoutPage();
}

ManualView::~ManualView()
{
    // The model is detached first, so the list box does not call back into this view while its
    // members are being destroyed.
    sectionList.setModel (nullptr);
}

juce::String ManualView::titleOf (int index) const
{
    // An index out of range gives an empty title.
    return juce::isPositiveAndBelow (index, sections.size()) ? sections.getReference (index)["title"].toString()
                                                             : juce::String();
}

void ManualView::showSection (int index)
{
    if (! juce::isPositiveAndBelow (index, sections.size()))
        return;
    selectedSection = index;
    eyebrow = sections.getReference (index)["eyebrow"].toString().toUpperCase();
    // selectRow calls back into selectedRowsChanged. It returns there without action only because
    // selectedSection was already set above, which keeps the two from recursing.
    if (sectionList.getSelectedRow() != index)
        sectionList.selectRow (index);
    layoutPage();
    // A new section always starts scrolled to the top.
    viewport.setViewPosition (0, 0);
    repaint();
}

void ManualView::close()
{
    if (onClose)
        onClose();
}

//==============================================================================
int ManualView::heightOf (const juce::String& text, const juce::Font& font, int width)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font);
    juce::TextLayout layout;
    // The width is kept at 1 or more, so a viewport that has not been laid out still gets a
    // layout.
    layout.createLayout (s, (float) juce::jmax (1, width));
    // Rounding up keeps the last line of text from being clipped.
    return (int) std::ceil (layout.getHeight());
}

void ManualView::layoutPage()
{
    const int viewWidth = viewport.getWidth();
    // The text is 20 pixels narrower than the viewport, with a floor of 140 before the
    // subtraction. For example, a viewport 400 wide gives 380, and 0 gives 120.
    const int width = juce::jmax (viewWidth, 140) - 20;
    std::vector<Line> lines;
    int y = 0;

    // Each line is measured, placed at the running y, and then y moves past its height plus the
    // gap that follows it.
    auto add = [&] (int kind, const juce::String& text, int gap) {
        const int h = heightOf (text, page.fontFor (kind), width);
        lines.push_back ({ kind, text, 0, y, width, h });
        y += h + gap;
    };

    juce::String title;
    if (juce::isPositiveAndBelow (selectedSection, sections.size()))
    {
        const auto& section = sections.getReference (selectedSection);
        title = section["title"].toString();
        add (Line::title, title, 16);

        if (auto* blocks = section["blocks"].getArray())
        {
            for (const auto& block : *blocks)
            {
                const auto t = block["t"].toString();
                if (t == "label")
                {
                    add (Line::label, block["text"].toString(), 8);
                }
                else if (t == "h")
                {
                    add (Line::heading, block["text"].toString(), 6);
                }
                else if (t == "dl")
                {
                    // The term column is a third of the width, capped at 150 pixels. For example,
                    // a width of 380 gives a term width of 126, the definition at x 140 and a
                    // definition width of 240.
                    const int termWidth = juce::jmin (width / 3, 150);
                    const int defX = termWidth + 14, defWidth = width - termWidth - 14;
                    if (auto* rows = block["rows"].getArray())
                    {
                        for (const auto& row : *rows)
                        {
                            const auto* entries = row.getArray();
                            // A row needs at least a term and a definition. Any other row is
                            // skipped with no rule drawn.
                            if (entries == nullptr || entries->size() < 2)
                                continue;
                            lines.push_back ({ Line::rule, {}, 0, y, width, 1 });
                            y += 7;
                            const auto term = (*entries)[0].toString(), def = (*entries)[1].toString();
                            // The row takes the taller of its two columns, so the next row starts
                            // below both.
                            const int h = juce::jmax (heightOf (term, page.fontFor (Line::term), termWidth),
                                                      heightOf (def, page.fontFor (Line::definition), defWidth));
                            lines.push_back ({ Line::term, term, 0, y + 1, termWidth, h });
                            lines.push_back ({ Line::definition, def, defX, y, defWidth, h });
                            y += h + 7;
                        }
                    }
                    y += 6;
                }
                else
                {
                    // Every other block type, "p" or unknown, is set as a paragraph.
                    add (Line::paragraph, block["text"].toString(), 12);
                }
            }
        }
    }

    page.setLines (std::move (lines), title);
    // The page keeps the position the viewport gives it. Its width leaves 12 pixels for the scroll
    // bar, and its height adds a 12-pixel bottom margin.
    page.setBounds (page.getX(), page.getY(), juce::jmax (0, viewWidth - 12), y + 12);
}

//==============================================================================
int ManualView::getNumRows()
{
    return sections.size();
}

void ManualView::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour (col::surfaceHi);
        g.fillRect (0, 0, width, height);
    }
    g.setFont (rowFont);
    g.setColour (selected ? col::koltGreen : col::detailGrey);
    g.drawText (titleOf (row), 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void ManualView::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    showSection (row);
}

void ManualView::selectedRowsChanged (int lastRowSelected)
{
    // Arrow keys in the list turn the pages too.
    if (lastRowSelected >= 0 && lastRowSelected != selectedSection)
        showSection (lastRowSelected);
}

juce::String ManualView::getNameForRow (int row)
{
    return titleOf (row);
}

//==============================================================================
void ManualView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto box = getLocalBounds().toFloat();
    // Opaque: the panel's values must not show through the text.
    g.setColour (col::backdrop);
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (col::ruleDark);
    g.drawRoundedRectangle (box.reduced (0.5f), 10.0f, 1.0f);

    g.setFont (headerFont);
    g.setColour (col::koltGreen);
    g.drawText ("MANUAL", 16, 12, w - 32, 14, juce::Justification::topLeft, false);
    g.setFont (eyebrowFont);
    g.setColour (col::detailGrey);
    g.drawText (eyebrow, 16, 12, w - 32, 14, juce::Justification::topRight, false);

    g.setColour (col::ruleDark);
    // The divider at x 214 lies in the 17-pixel gap after a list 190 wide starting at x 16. It
    // runs from y 46 down to h - 58.
    g.fillRect (214, 46, 1, h - 104);
}

void ManualView::resized()
{
    // There is a 16-pixel margin on each side. The list loses 70 pixels of height to make room for
    // the button. For example, a height of 600 gives a list 498 tall and a button at y 554..584.
    const int innerW = juce::jmax (getWidth() - 32, 0), innerH = juce::jmax (getHeight() - 32, 0);
    const int listW = juce::jmin (innerW, 190);
    const int listH = juce::jmax (innerH - 30 - 30 - 10, 0);
    const int pageW = innerW - listW - 17;
    sectionList.setBounds (16, 46, listW, listH);
    viewport.setBounds (16 + listW + 17, 46, pageW < 1 ? 0 : pageW, listH);
    const int buttonW = juce::jmin (88, innerW);
    closeButton.setBounds (16 + innerW - buttonW, 16 + innerH - 30, buttonW, 30);
    // A change of width changes the wrapping, so the page is laid out again.
    layoutPage();
}

bool ManualView::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    // Keys other than Escape return false and pass on to the parent.
    return false;
}

void ManualView::visibilityChanged()
{
    // Opened from HELP: the keys work at once (arrows pick a section, Escape closes).
    if (isShowing())
        sectionList.grabKeyboardFocus();
}

std::unique_ptr<juce::AccessibilityHandler> ManualView::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}
} // namespace tavi
