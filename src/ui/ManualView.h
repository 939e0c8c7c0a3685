#pragma once

// The built-in manual: a list of sections on the left and the chosen section typeset
// as a scrolling page on the right. The document is JSON ("sections", each with an
// eyebrow, a title and blocks of paragraphs, headings, labels and definition lists);
// the editor hands in the compiled resource, tests hand in small documents.
// Message thread only.

#include <array>
#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi
{
class ManualView : public juce::Component,
                   public juce::ListBoxModel
{
public:
    // One positioned piece of the typeset section, in page coordinates.
    struct Line
    {
        enum Kind : int
        {
            title = 0,
            heading = 1,
            label = 2,
            paragraph = 3,
            term = 4,
            definition = 5,
            rule = 6
        };

        int kind = paragraph;
        juce::String text; // empty for a rule
        int x = 0, y = 0, w = 0, h = 0;
    };

    // The typeset section. To a screen reader it is one block of text: the section's
    // title and everything below it, in reading order.
    class Page : public juce::Component
    {
    public:
        Page();

        void setLines (std::vector<Line> newLines, const juce::String& sectionTitle);
        const std::vector<Line>& getLines() const noexcept { return lines; }
        // The page as plain text, as a screen reader hears it.
        const juce::String& getText() const noexcept { return text; }

        // The font each kind of line is set in; layout and painting share it.
        const juce::Font& fontFor (int kind) const;

        void paint (juce::Graphics&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        std::vector<Line> lines;
        juce::String text;
        std::array<juce::Font, 6> fonts;
    };

    explicit ManualView (const juce::String& jsonText);
    ~ManualView() override;

    std::function<void()> onClose;

    // The manual's sections, as parsed; empty when the document has none.
    const juce::Array<juce::var>& getSections() const noexcept { return sections; }
    int getSelectedSection() const noexcept { return selectedSection; }
    // Shows a section from its top, as a click on its row does.
    void showSection (int index);

    Page& getPage() noexcept { return page; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::ListBox& getSectionList() noexcept { return sectionList; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    // Rebuilds the page's lines for the selected section at the viewport's width.
    void layoutPage();
    // Height of text wrapped at the width, rounded up.
    static int heightOf (const juce::String& text, const juce::Font& font, int width);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getNameForRow (int row) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String titleOf (int index) const;
    void close();

    juce::Array<juce::var> sections;
    int selectedSection = 0;
    juce::String eyebrow; // the selected section's, in upper case
    juce::ListBox sectionList;
    juce::Viewport viewport;
    Page page;
    juce::TextButton closeButton { "CLOSE" };
    juce::Font headerFont, eyebrowFont, rowFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManualView)
};
} // namespace tavi
