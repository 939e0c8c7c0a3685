#pragma once

// The overlay in which the musician picks, saves, deletes and finds presets and
// sounds: a category column, the filtered entry list, a search field and a row of
// buttons. Everything it lists and every file it writes goes through the preset
// manager; the editor shows it over the panel and hides it from onClose.
//
// The save dialogs are asynchronous alert windows shown inside the browser; their
// buttons end in dismissDialog(). Message thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "persistence/PresetManager.h"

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

    // Shows the presets folder in the system's file browser (tests watch it instead).
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    // The header's notice while the presets folder is gone.
    static constexpr const char* missingFolderText = "THE PRESETS FOLDER IS MISSING. SAVING CREATES IT AGAIN.";

    // The caption, the categories and the visible entries again.
    void refresh();

    // The "Save preset" dialog: SAVE offers the current name, SAVE AS an empty field.
    // The editor's save key beside the preset field calls this too.
    void doSave (bool saveAs);
    // "Save the sound of track n" for the track armed now.
    void openSaveSoundDialog();
    // The selected user entry, after an OK/Cancel question; factory entries stay.
    void confirmDelete();

    // After a save dialog named a file that exists: Replace writes over it, Cancel
    // opens the dialog again with what was typed. A failure is shown and returned.
    juce::Result confirmReplace (bool replace);
    bool isAskingToReplace() const noexcept { return pendingReplace.has_value(); }

    // The open save dialog's outcome, as its buttons deliver it (Save 1, Cancel 0):
    // acts on its fields and closes it. A failure is shown in a "Save failed" box and
    // returned; Cancel and success return ok.
    juce::Result dismissDialog (int result);
    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }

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

    enum class Dialog
    {
        none,
        preset,
        sound
    };

    // What a save dialog asked for, held while the replace question is open.
    struct PendingSave
    {
        Dialog kind = Dialog::none;
        juce::String name, category;
        int track = -1;
    };

    void openPresetDialog (const juce::String& name, const juce::String& category);
    void openSoundDialog (int track, const juce::String& name, const juce::String& category);
    void openDialog (std::unique_ptr<juce::AlertWindow> window, Dialog kind, const juce::String& category);
    juce::Result save (const PendingSave& what);
    void showFailure (const juce::String& title, const juce::String& message);
    void timerCallback() override;
    void updateToTrackCaption();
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

    std::unique_ptr<juce::AlertWindow> dialog;
    Dialog dialogKind = Dialog::none;
    bool dialogSaveAs = false;
    int dialogTrack = -1; // the track a sound dialog saves, fixed when it opened
    std::optional<PendingSave> pendingReplace;

    const juce::Font titleFont, smallFont, captionFont, nameFont;
    const juce::Path star;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace tavi
