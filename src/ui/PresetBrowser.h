#pragma once

// The overlay in which the musician picks, saves, deletes and finds presets and
// sounds: a category column, the filtered entry list, a search field and a row of
// buttons. Everything it lists and every file it writes goes through the preset
// manager; the editor shows it over the panel and hides it from onClose.
//
// The save and delete dialogs (PresetDialogs) are shown inside the browser. Message
// thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "persistence/PresetManager.h"
#include "ui/PresetDialogs.h"

namespace tavi
{
class PresetBrowser : public juce::Component,
                      public juce::ChangeListener,
                      public juce::ListBoxModel,
                      private juce::Timer
{
public:
    enum class Button
    {
        toTrack,
        saveSound,
        save,
        saveAs,
        remove,
        reveal,
        close
    };

    explicit PresetBrowser (PresetManager& manager);
    ~PresetBrowser() override;

    // Run by CLOSE, by Escape and after a double click on an entry.
    std::function<void()> onClose;
    // Loads a sound onto a track (TO TRK) through the panel, which keeps the track's old
    // sound for its undo when the load works.
    std::function<void (int track, const std::function<juce::Result()>& load)> onLoadSound;

    // Shows the presets folder in the system's file browser (tests watch it instead).
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    // The header's notice while the presets folder is gone.
    static constexpr const char* missingFolderText = "THE PRESETS FOLDER IS MISSING. SAVING CREATES IT AGAIN.";

    // The caption, the categories and the visible entries again.
    void refresh();
    // "TO TRK n" names the armed track; the panel calls this when another is armed.
    void updateToTrackCaption();

    // The save, replace and delete conversations, shown inside the browser. The panel's
    // SAVE key opens its dialog too.
    PresetDialogs& dialogs() noexcept { return saveDialogs; }
    // The selected user entry, after an OK/Cancel question; factory entries stay.
    void confirmDelete();

    // What a click (or a double click) on row `row` of the entry list does.
    void entryClicked (int row, bool doubleClick);
    // The star beside row `row`: on becomes off and off on.
    void toggleFavourite (int row);
    // Where the star of an entry row `width` wide sits, in row coordinates.
    static juce::Rectangle<int> starBounds (int width, int height) noexcept;

    // Rescans when the presets folder vanished or came back; polled while shown.
    void checkFolder();
    bool isFolderMissing() const noexcept { return folderMissing; }

    // The filter the editor's preset arrows step within.
    juce::String selectedCategory() const;
    juce::String searchText() const { return search.getText(); }
    const juce::StringArray& getCategories() const noexcept { return categories; }
    const std::vector<int>& visibleEntries() const noexcept { return visible; }
    // "n TOTAL" in the header: every entry, whatever the filter.
    const juce::String& countCaption() const noexcept { return totalText; }

    juce::TextButton& button (Button which) noexcept { return buttons[(size_t) which]; }
    juce::TextEditor& searchField() noexcept { return search; }
    juce::ListBox& categoryList() noexcept { return categoryBox; }
    juce::ListBox& entryList() noexcept { return presetBox; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The category list.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getNameForRow (int row) override;

private:
    class PresetModel : public juce::ListBoxModel
    {
    public:
        explicit PresetModel (PresetBrowser& b) : browser (&b) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int lastRowSelected) override;
        void deleteKeyPressed (int lastRowSelected) override;
        juce::String getNameForRow (int row) override;

    private:
        PresetBrowser* browser;
    };

    // What one entry row shows, made when the list changes.
    struct Row
    {
        juce::String name, tag;
        bool current = false, favourite = false;
    };

    // After a preset was saved: the list again, with the new current entry selected.
    void selectCurrent();
    void timerCallback() override;
    void rebuildCategories();
    void rebuildRows();
    juce::String entryKey (int entryIndex) const;

    PresetManager& manager;
    PresetModel presetModel { *this };
    std::array<juce::TextButton, 7> buttons;
    juce::TextEditor search;
    juce::ListBox categoryBox, presetBox;

    juce::StringArray categories, categoryCaptions;
    std::vector<int> visible;
    std::vector<Row> rows;
    juce::String totalText;
    bool rebuilding = false;
    bool folderMissing = false;

    PresetDialogs saveDialogs { manager, *this };

    const juce::Font titleFont, smallFont, captionFont, nameFont;
    const juce::Path star;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace tavi
