/*
 * Shows the preset manager's entries as an overlay: a category list whose model is the browser
 * itself, an entry list driven by the nested PresetModel, a search field and a button row. refresh
 * is the single rebuild path. It recomputes the TO TRK caption, the folder state, the categories,
 * the filtered entry indices in `visible` and the drawn `rows`, then reselects the previously
 * chosen entry by a key that survives rescans. Manager broadcasts, search typing, category changes
 * and the TO TRK toggle all lead back to refresh. Clicks on rows go through PresetModel to
 * entryClicked or toggleFavourite, and while shown a one-second timer checks the presets folder.
 */
#include "ui/PresetBrowser.h"

#include "persistence/PresetFormat.h"
#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi
{
namespace
{
// The row of buttons, left to right, each after its gap; CLOSE sits alone at the right.
struct ButtonSlot
{
    PresetBrowser::Button button;
    const char* caption;
    int gapBefore, width;
};

// Widths and gaps add up to 598 px left of CLOSE's 88. In a narrower browser, removeFromLeft hands
// the later buttons whatever is left, down to nothing.
constexpr std::array<ButtonSlot, 6> kLeftButtons { {
    { PresetBrowser::Button::toTrack, "TO TRK 1", 0, 104 },
    { PresetBrowser::Button::saveSound, "SAVE SOUND", 6, 104 },
    { PresetBrowser::Button::save, "SAVE", 14, 88 },
    { PresetBrowser::Button::saveAs, "SAVE AS", 6, 88 },
    { PresetBrowser::Button::remove, "DELETE", 6, 88 },
    { PresetBrowser::Button::reveal, "REVEAL", 6, 88 },
} };
constexpr int kCloseWidth = 88;

namespace layout
{
// Traced through resized: inner starts at y 16, the header takes 24, the search field sits at y 40
// to 64, and the lists start at 74. The button row takes the bottom 30 px with a 10 px gap above
// it.
constexpr int margin = 16, header = 24, field = 24, gap = 10, buttonRow = 30;
constexpr int categoryWidth = 128, ruleGap = 8, categoryRowHeight = 22, entryRowHeight = 24;
} // namespace layout

// The star column between the name and the tag, and the slack a click may miss it by.
constexpr int kStarRightInset = 86, kStarSize = 20, kStarSlack = 4, kNameRightGap = 112;

// The star is centred on the origin with five points and an outer radius of 5.6, so it fits the 20
// px star column; paint translates it to the column's centre.
juce::Path makeStar()
{
    juce::Path p;
    p.addStar ({ 0.0f, 0.0f }, 5, 2.4f, 5.6f);
    return p;
}

// Inset by 1 px so the rounded highlight stays inside the row.
void paintHighlight (juce::Graphics& g, int width, int height)
{
    g.setColour (col::surfaceHi);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 3.0f);
}
} // namespace

PresetBrowser::PresetBrowser (PresetManager& m)
    : manager (m),
      titleFont (type::mono (11.0f, 0.2f)),
      smallFont (type::mono (8.5f, 0.2f)),
      captionFont (type::mono (9.5f, 0.2f)),
      nameFont (type::sans (12.0f, 400)),
      star (makeStar())
{
    setTitle ("Presets");
    // The browser takes no focus itself; keys its focused children leave unused bubble up to
    // keyPressed.
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (false);

    search.setColour (juce::TextEditor::backgroundColourId, col::surfaceHi);
    search.setColour (juce::TextEditor::outlineColourId, col::ruleDark);
    search.setColour (juce::TextEditor::focusedOutlineColourId, col::koltGreen);
    search.setColour (juce::TextEditor::textColourId, col::textOnVoid);
    search.setFont (captionFont);
    search.setTextToShowWhenEmpty ("SEARCH", col::textGrey);
    search.setTitle ("Search presets");
    // Every keystroke refilters the list through refresh.
    search.onTextChange = [this] { refresh(); };
    search.onEscapeKey = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (search);

    // The browser is the category list's model; entries go through presetModel.
    categoryBox.setModel (this);
    categoryBox.setRowHeight (layout::categoryRowHeight);
    categoryBox.setTitle ("Categories");
    presetBox.setModel (&presetModel);
    presetBox.setRowHeight (layout::entryRowHeight);
    presetBox.setTitle ("Presets and sounds");
    for (auto* list : { &categoryBox, &presetBox })
    {
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list->setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*list);
    }

    for (const auto& slot : kLeftButtons)
        button (slot.button).setButtonText (slot.caption);
    button (Button::close).setButtonText ("CLOSE");
    // buttons is indexed by the Button enum, so its seven slots are the six left buttons plus
    // CLOSE.
    for (auto& b : buttons)
    {
        b.setColour (juce::TextButton::buttonColourId, col::surfaceHi);
        b.setColour (juce::TextButton::buttonOnColourId, col::surfaceHi);
        b.setColour (juce::TextButton::textColourOffId, col::textOnVoid);
        b.setColour (juce::TextButton::textColourOnId, col::koltGreen);
        addAndMakeVisible (b);
    }

    auto& toTrack = button (Button::toTrack);
    // Its toggle state is the mode entryClicked reads: on loads only a sound onto the armed track,
    // off loads the whole preset.
    toTrack.setClickingTogglesState (true);
    toTrack.setTooltip ("When on, a click loads only the entry's sound onto the armed track");
    toTrack.onClick = [this] { refresh(); };
    button (Button::saveSound).onClick = [this] { saveDialogs.openSaveSoundDialog(); };
    button (Button::save).onClick = [this] { saveDialogs.doSave (false); };
    button (Button::saveAs).onClick = [this] { saveDialogs.doSave (true); };
    // A saved preset becomes current, so it is selected; a saved sound only refreshes the list.
    saveDialogs.onSaved = [this] (bool preset) {
        if (preset)
            selectCurrent();
        else
            refresh();
    };
    button (Button::remove).onClick = [this] { confirmDelete(); };
    button (Button::reveal).onClick = [this] {
        // A folder deleted behind our back is made again, or there is nothing to show.
        const auto& folder = manager.getFolder();
        if (! folder.isDirectory())
            folder.createDirectory();
        if (revealFolder)
            revealFolder (folder);
    };
    button (Button::close).onClick = [this] {
        if (onClose)
            onClose();
    };

    manager.addChangeListener (this);
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // Stops the folder poll and manager broadcasts from reaching a browser being torn down.
    stopTimer();
    manager.removeChangeListener (this);
    // Members are destroyed in reverse order, so the lists outlive the vectors their models read;
    // both are detached first.
    categoryBox.setModel (nullptr);
    presetBox.setModel (nullptr);
}

//==============================================================================
void PresetBrowser::refresh()
{
    updateToTrackCaption();
    folderMissing = ! manager.getFolder().isDirectory();
    rebuildCategories();

    // Keep the chosen entry selected while the list around it changes.
    const int selectedRow = presetBox.getSelectedRow();
    // The key is taken from the old `visible` before it is replaced, because indices can shift on
    // a rescan while the key does not.
    const auto selectedKey = selectedRow >= 0 && selectedRow < (int) visible.size() ? entryKey (visible[(size_t) selectedRow]) : juce::String();

    // These are entry indices, not rows; rebuildRows turns them into `rows` next, so the two stay
    // the same length.
    visible = manager.indicesFor (selectedCategory(), search.getText());
    rebuildRows();
    totalText = juce::String ((int) manager.getEntries().size()) + " TOTAL";

    const juce::ScopedValueSetter<bool> guard (rebuilding, true);
    presetBox.updateContent();
    int reselect = -1;
    for (int r = 0; r < (int) visible.size() && selectedKey.isNotEmpty(); ++r)
        if (entryKey (visible[(size_t) r]) == selectedKey)
            reselect = r;
    // If the entry no longer passes the filter, nothing stays selected. Passing true for the
    // second argument keeps the list from scrolling to the row.
    if (reselect >= 0)
        presetBox.selectRow (reselect, true, true);
    else
        presetBox.deselectAllRows();
    presetBox.repaint();
    repaint();
}

void PresetBrowser::updateToTrackCaption()
{
    // The armed track is clamped before the 1-based caption: -1 shows TO TRK 1.
    const auto caption = "TO TRK " + juce::String (juce::jlimit (0, kNumTracks - 1, manager.armedTrack()) + 1);
    auto& toTrack = button (Button::toTrack);
    if (toTrack.getButtonText() != caption)
        toTrack.setButtonText (caption); // repaints only when it changes
}

void PresetBrowser::rebuildCategories()
{
    // A user category that happens to be called "Favourites" shares the starred row.
    auto fresh = manager.categories();
    fresh.removeString (PresetManager::favouritesCategory);
    // Whatever the manager returns, All stays first and Favourites second.
    fresh.insert (0, PresetManager::favouritesCategory);
    fresh.insert (0, "All");
    // Unchanged categories leave the selection and the list untouched.
    if (fresh == categories)
        return;

    // Read before `categories` is replaced, since selectedCategory looks up its name by row.
    const auto chosen = selectedCategory();
    categories = fresh;
    categoryCaptions.clear();
    for (const auto& c : categories)
        categoryCaptions.add (c.toUpperCase());

    // The guard keeps selectedRowsChanged from starting refresh again from inside a refresh.
    const juce::ScopedValueSetter<bool> guard (rebuilding, true);
    categoryBox.updateContent();
    // The filter in force is always lit: All when the chosen category has gone.
    categoryBox.selectRow (juce::jmax (0, categories.indexOf (chosen)), true, true);
    categoryBox.repaint();
}

void PresetBrowser::rebuildRows()
{
    const auto& entries = manager.getEntries();
    rows.clear();
    for (const int index : visible)
    {
        const auto& e = entries[(size_t) index];
        // The tag is the upper-cased category for factory entries, SOUND for user sounds and USER
        // otherwise. Paint reads these precomputed rows instead of querying the manager.
        rows.push_back ({ e.name, e.factory ? e.category.toUpperCase() : (e.sound ? "SOUND" : "USER"), index == manager.getCurrentIndex(),
                          manager.isFavourite (index) });
    }
}

juce::String PresetBrowser::entryKey (int entryIndex) const
{
    // The list may still hold indices from before a rescan shortened the entries.
    const auto& entries = manager.getEntries();
    if (entryIndex < 0 || entryIndex >= (int) entries.size())
        return {};
    const auto& e = entries[(size_t) entryIndex];
    return e.factory ? "#" + juce::String (e.factoryIndex) : e.file;
}

juce::String PresetBrowser::selectedCategory() const
{
    const int row = categoryBox.getSelectedRow();
    // No selection, or a row past the end, falls back to row 0, which is All.
    return categories[row >= 0 && row < categories.size() ? row : 0];
}

void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

//==============================================================================
void PresetBrowser::entryClicked (int row, bool doubleClick)
{
    // There are two checks: the row against `visible`, then the entry index against the current
    // entries.
    if (row < 0 || row >= (int) visible.size())
        return;

    const int entry = visible[(size_t) row];
    if (entry < 0 || entry >= (int) manager.getEntries().size())
    {
        refresh(); // scanned again since the rows were made
        return;
    }
    const auto& e = manager.getEntries()[(size_t) entry];
    if (! e.factory && ! juce::File (e.file).existsAsFile())
    {
        manager.rescan(); // removed behind our back: the list catches up instead
        refresh();
        return;
    }

    if (button (Button::toTrack).getToggleState())
    {
        // A sound that will not read changes nothing.
        const int track = manager.armedTrack();
        // The loader is handed to onLoadSound so the panel decides when it runs. With no handler,
        // it runs at once and its result is dropped.
        auto load = [this, entry, track] { return manager.loadSoundToTrack (entry, track); };
        if (onLoadSound)
            onLoadSound (track, load);
        else
            load();
    }
    else
        manager.load (entry);

    // A double click loads first, then closes.
    if (doubleClick && onClose)
        onClose();
}

void PresetBrowser::toggleFavourite (int row)
{
    if (row < 0 || row >= (int) visible.size())
        return;
    const int entry = visible[(size_t) row];
    // A star that could not be written goes back to what the file holds, and says why.
    const auto written = manager.setFavourite (entry, ! manager.isFavourite (entry));
    refresh(); // now, not when the manager's broadcast arrives
    if (written.failed())
        saveDialogs.showFailure ("Save failed", written.getErrorMessage());
}

juce::Rectangle<int> PresetBrowser::starBounds (int width, int height) noexcept
{
    // For a 400 px row, the star spans x 294 to 314, and with kStarSlack a click from 290 to 318
    // hits it. Names end at 288 and tags start at 316.
    return { width - kStarRightInset - kStarSize, 0, kStarSize, height };
}

//==============================================================================
void PresetBrowser::confirmDelete()
{
    const int row = presetBox.getSelectedRow();
    if (row < 0 || row >= (int) visible.size())
        return;
    const int index = visible[(size_t) row];
    if (index >= 0 && index < (int) manager.getEntries().size())
        saveDialogs.confirmDelete (manager.getEntries()[(size_t) index]);
}

void PresetBrowser::selectCurrent()
{
    refresh();
    // Default selectRow arguments scroll to the current entry. If the filter hides that entry,
    // whatever selection refresh restored stays.
    for (int r = 0; r < (int) visible.size(); ++r)
        if (visible[(size_t) r] == manager.getCurrentIndex())
            presetBox.selectRow (r);
}

//==============================================================================
void PresetBrowser::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    // Nearly opaque, so the panel behind barely shows.
    g.setColour (col::backdrop.withAlpha ((juce::uint8) 0xF7));
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (col::ruleDark);
    g.drawRoundedRectangle (area.reduced (0.5f), 10.0f, 1.0f);

    const juce::Rectangle<int> header (16, 12, getWidth() - 32, 14);
    g.setFont (titleFont);
    g.setColour (col::koltGreen);
    g.drawText ("PRESETS", header, juce::Justification::topLeft, false);
    g.setFont (smallFont);
    g.setColour (col::detailGrey);
    g.drawText (totalText, header, juce::Justification::topRight, false);
    if (folderMissing)
    {
        g.setColour (panel::pc::amberKey);
        g.drawText (missingFolderText, header, juce::Justification::centredTop, true);
    }

    if (categoryBox.getHeight() > 0)
    {
        g.setColour (col::ruleDark);
        // The 1 px rule sits ruleGap past the category list, centred in the 2 * ruleGap + 1 gap
        // resized leaves. With the list ending at x 144, the rule is at 152 and the entries start
        // at 161.
        g.fillRect (categoryBox.getRight() + layout::ruleGap, categoryBox.getY(), 1, categoryBox.getHeight());
    }
}

void PresetBrowser::resized()
{
    using namespace layout;
    // Every piece is cut to what remains when the browser is small.
    auto inner = getLocalBounds().reduced (margin);

    inner.removeFromTop (header);
    search.setBounds (inner.removeFromTop (field));
    inner.removeFromTop (gap);

    auto buttonArea = inner.removeFromBottom (buttonRow);
    inner.removeFromBottom (gap);

    auto lists = inner;
    // In a browser narrower than categoryWidth, the category list takes all the width and the
    // entry list gets none.
    categoryBox.setBounds (lists.removeFromLeft (juce::jmin (lists.getWidth(), categoryWidth)));
    lists.removeFromLeft (2 * ruleGap + 1);
    presetBox.setBounds (lists);

    button (Button::close).setBounds (buttonArea.removeFromRight (kCloseWidth));
    for (const auto& slot : kLeftButtons)
    {
        buttonArea.removeFromLeft (slot.gapBefore);
        button (slot.button).setBounds (buttonArea.removeFromLeft (slot.width));
    }
}

void PresetBrowser::visibilityChanged()
{
    // Only while shown: a second's stat of one folder, never a scan.
    if (isVisible())
    {
        // Checked at once, rather than a second after showing.
        checkFolder();
        startTimer (1000);
    }
    else
    {
        stopTimer();
    }
}

void PresetBrowser::timerCallback()
{
    checkFolder();
}

void PresetBrowser::checkFolder()
{
    // A folder that exists while marked missing, or is gone while marked present, means the state
    // changed. refresh then records the new state in folderMissing.
    if (manager.getFolder().isDirectory() == folderMissing)
    {
        manager.rescan();
        refresh();
    }
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    // '*' toggles the star of the selected entry. A '*' typed into the search field is consumed by
    // the field and never arrives here.
    if (key.getTextCharacter() == '*' && presetBox.getSelectedRow() >= 0)
    {
        toggleFavourite (presetBox.getSelectedRow());
        return true;
    }
    if (key == juce::KeyPress::escapeKey && onClose)
    {
        onClose();
        return true;
    }
    return false;
}

//==============================================================================
int PresetBrowser::getNumRows()
{
    return categories.size();
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows past the captions draw nothing.
    if (row < 0 || row >= categoryCaptions.size())
        return;
    if (selected)
        paintHighlight (g, width, height);
    g.setFont (captionFont);
    g.setColour (selected ? col::koltGreen : col::detailGrey);
    g.drawText (categoryCaptions[row], 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}

void PresetBrowser::selectedRowsChanged (int)
{
    // A category picked by the user refilters the entries; selections made during a rebuild are
    // skipped.
    if (! rebuilding)
        refresh();
}

juce::String PresetBrowser::getNameForRow (int row)
{
    // Accessible names use the stored category, not the upper-cased caption.
    return categories[row];
}

int PresetBrowser::PresetModel::getNumRows()
{
    // Counted from `visible` while paint reads `rows`; rebuildRows keeps the two the same length.
    return (int) browser->visible.size();
}

void PresetBrowser::PresetModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) browser->rows.size())
        return;
    const auto& r = browser->rows[(size_t) row];
    if (selected)
        paintHighlight (g, width, height);
    if (r.current)
    {
        g.setColour (col::koltGreen);
        // A 4 px dot at the left edge marks the current entry.
        g.fillEllipse (2.0f, (float) height / 2.0f - 2.0f, 4.0f, 4.0f);
    }
    g.setFont (browser->nameFont);
    g.setColour (r.current ? col::koltGreen : col::textOnVoid);
    g.drawText (r.name, 14, 0, width - 14 - kNameRightGap, height, juce::Justification::centredLeft, true);

    const auto starAt = starBounds (width, height).toFloat().getCentre();
    const auto placed = juce::AffineTransform::translation (starAt.x, starAt.y);
    // A favourite's star is filled green; any other star is outlined grey.
    if (r.favourite)
    {
        g.setColour (col::koltGreen);
        g.fillPath (browser->star, placed);
    }
    else
    {
        g.setColour (col::textGrey);
        g.strokePath (browser->star, juce::PathStrokeType (1.0f), placed);
    }
    g.setFont (browser->smallFont);
    g.setColour (col::textGrey);
    g.drawText (r.tag, width - 84, 0, 76, height, juce::Justification::centredRight, false);
}

namespace
{
bool onStar (const juce::MouseEvent& e)
{
    const auto* row = e.eventComponent;
    // Hit-tested in the coordinates of the row component the click landed on, widened horizontally
    // only.
    return row != nullptr && PresetBrowser::starBounds (row->getWidth(), row->getHeight()).expanded (kStarSlack, 0).contains (e.getPosition());
}
} // namespace

void PresetBrowser::PresetModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A click on the star toggles it without loading the entry.
    if (onStar (e))
        browser->toggleFavourite (row);
    else
        browser->entryClicked (row, false);
}

void PresetBrowser::PresetModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (! onStar (e)) // two quick clicks on a star are two toggles, not a load
        browser->entryClicked (row, true);
}

void PresetBrowser::PresetModel::returnKeyPressed (int lastRowSelected)
{
    // Return loads the selected entry like a single click and leaves the browser open.
    browser->entryClicked (lastRowSelected, false);
}

void PresetBrowser::PresetModel::deleteKeyPressed (int)
{
    // The row argument is unused; confirmDelete reads the list's own selection.
    browser->confirmDelete();
}

juce::String PresetBrowser::PresetModel::getNameForRow (int row)
{
    if (row < 0 || row >= (int) browser->rows.size())
        return {};
    const auto& r = browser->rows[(size_t) row];
    // For example, a favourite user sound named Deep reads "Deep, sound, favourite".
    return r.name + ", " + r.tag.toLowerCase() + (r.current ? ", current" : "") + (r.favourite ? ", favourite" : "");
}
} // namespace tavi
