#pragma once

// The conversations about saving and deleting presets and sounds: "Save preset", "Save
// the sound of track n", the question before a file is replaced and the one before a
// user entry goes to the trash. They are asynchronous alert windows shown inside a host
// component (the browser) rather than windows of their own, since hosts keep plug-in
// windows in front of stray ones. The browser's buttons and the panel's SAVE key open
// them. A failure is shown in a box titled "Save failed" or "Delete failed" and returned.
// Message thread only.

#include <functional>
#include <memory>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "persistence/PresetManager.h"

namespace tavi
{
class PresetDialogs
{
public:
    PresetDialogs (PresetManager& manager, juce::Component& host);
    ~PresetDialogs();

    // After a save that worked: true for a preset, false for a sound.
    std::function<void (bool preset)> onSaved;

    // The "Save preset" dialog: SAVE offers the current name, SAVE AS an empty field.
    void doSave (bool saveAs);
    // "Save the sound of track n" for the track armed now.
    void openSaveSoundDialog();
    // A user entry's file to the trash, after an OK/Cancel question.
    void confirmDelete (const PresetManager::Entry& entry);

    // After a save dialog named a file that exists: Replace writes over it, Cancel
    // opens the dialog again with what was typed. A failure is shown and returned.
    juce::Result confirmReplace (bool replace);
    bool isAskingToReplace() const noexcept { return pendingReplace.has_value(); }

    // The open save dialog's outcome, as its buttons deliver it (Save 1, Cancel 0):
    // acts on its fields and closes it. Cancel and success return ok.
    juce::Result dismissDialog (int result);
    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }

    // A box over the host component telling what failed ("Save failed", "Delete failed").
    void showFailure (const juce::String& title, const juce::String& message);

private:
    enum class Kind
    {
        none,
        preset,
        sound
    };

    // What a save dialog asked for, held while the replace question is open.
    struct PendingSave
    {
        Kind kind = Kind::none;
        juce::String name, category;
        int track = -1;
    };

    void openPresetDialog (const juce::String& name, const juce::String& category);
    void openSoundDialog (int track, const juce::String& name, const juce::String& category);
    void openDialog (std::unique_ptr<juce::AlertWindow> window, Kind kind, const juce::String& category);
    juce::Result save (const PendingSave& what);

    PresetManager& manager;
    juce::Component& host;
    std::unique_ptr<juce::AlertWindow> dialog;
    Kind dialogKind = Kind::none;
    bool dialogSaveAs = false;
    int dialogTrack = -1; // the track a sound dialog saves, fixed when it opened
    std::optional<PendingSave> pendingReplace;
    // The boxes answer later; they act only while this object lives.
    std::shared_ptr<bool> token = std::make_shared<bool> (true);
};
} // namespace tavi
