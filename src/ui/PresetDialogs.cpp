/*
 * Runs the save, replace and delete conversations as asynchronous boxes over the host component.
 * At most one AlertWindow is owned in `dialog`, and its modal callback calls dismissDialog. That
 * reads the fields, destroys the window, and then either saves or parks a PendingSave in
 * pendingReplace while a replace question is open. Declining to replace reopens the matching
 * dialog with the typed name and category. Every callback holds a weak reference to `token` and
 * does nothing once it has expired.
 */
#include "ui/PresetDialogs.h"

#include "persistence/PresetFormat.h"

namespace tavi
{
PresetDialogs::PresetDialogs (PresetManager& presets, juce::Component& hostComponent) : manager (presets), host (hostComponent) {}

PresetDialogs::~PresetDialogs()
{
    dialog.reset();
}

void PresetDialogs::doSave (bool saveAs)
{
    const auto current = manager.getCurrentName();
    dialogSaveAs = saveAs;
    // SAVE offers the current name, or Init when there is none; SAVE AS starts blank. The flag is
    // read again in dismissDialog to tell a save over the current preset from an overwrite.
    openPresetDialog (saveAs ? juce::String() : (current.isEmpty() ? juce::String ("Init") : current), {});
}

void PresetDialogs::openPresetDialog (const juce::String& name, const juce::String& category)
{
    auto window = std::make_unique<juce::AlertWindow> ("Save preset", juce::String(), juce::MessageBoxIconType::NoIcon, &host);
    window->addTextEditor ("name", name, "Name");
    window->addComboBox ("cat", manager.categories(), "Category");
    openDialog (std::move (window), Kind::preset, category);
}

void PresetDialogs::openSaveSoundDialog()
{
    // The sound dialog opens with the Sounds category already chosen; openSoundDialog adds it to
    // the choices if the manager lacks it.
    openSoundDialog (manager.armedTrack(), {}, "Sounds");
}

void PresetDialogs::openSoundDialog (int track, const juce::String& name, const juce::String& category)
{
    // Kept because the sound is only saved after the window has closed.
    dialogTrack = track;
    auto window = std::make_unique<juce::AlertWindow> ("Save the sound of track " + juce::String (track + 1), juce::String(),
                                                       juce::MessageBoxIconType::NoIcon, &host);
    window->addTextEditor ("name", name, "Name");
    auto choices = manager.categories();
    choices.addIfNotAlreadyThere ("Sounds");
    window->addComboBox ("cat", choices, "Category");
    openDialog (std::move (window), Kind::sound, category);
}

void PresetDialogs::openDialog (std::unique_ptr<juce::AlertWindow> window, Kind kind, const juce::String& category)
{
    // A new category can be typed as well as picked.
    auto* combo = window->getComboBoxComponent ("cat");
    combo->setEditableText (true);
    if (category.isNotEmpty())
        combo->setText (category, juce::dontSendNotification);
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Assigning here destroys any window still open.
    dialog = std::move (window);
    dialogKind = kind;
    host.addAndMakeVisible (*dialog);
    dialog->setCentrePosition (host.getLocalBounds().getCentre());

    auto* shown = dialog.get();
    // The last argument leaves deletion to the unique_ptr. The callback reaches dismissDialog only
    // while this object lives and this same window is still the one owned, so a callback from a
    // replaced window does nothing.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (token), shown] (int result) {
                                 if (! alive.expired() && dialog.get() == shown)
                                     dismissDialog (result);
                             }),
                             false);
    if (auto* name = dialog->getTextEditor ("name"))
        name->grabKeyboardFocus();
}

juce::Result PresetDialogs::dismissDialog (int result)
{
    if (dialog == nullptr)
        return juce::Result::ok();

    // The fields are read before the window is destroyed. A result of 1 is Save and 0 is Cancel.
    const auto name = dialog->getTextEditorContents ("name");
    const auto category = dialog->getComboBoxComponent ("cat")->getText();
    const auto kind = std::exchange (dialogKind, Kind::none);
    // Moving the window out empties `dialog` before exitModalState, so any modal callback that
    // follows fails its same-window test and cannot re-enter.
    auto closing = std::move (dialog);
    closing->exitModalState (0); // a call from the modal callback finds it already left
    closing.reset();

    if (result != 1)
        return juce::Result::ok();

    const PendingSave what { kind, name, category, dialogTrack };
    const auto base = presetFileBase (name);
    const auto file = manager.getFolder().getChildFile (presetFileName (name));
    // SAVE over the preset that is current is what SAVE is for; anything else that
    // would write over a file asks first.
    const bool ownFile = kind == Kind::preset && ! dialogSaveAs && name.trim() == manager.getCurrentName();
    // An empty base name skips the question and goes straight to the manager.
    if (base.isNotEmpty() && file.existsAsFile() && ! ownFile)
    {
        pendingReplace = what;
        juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace preset",
                                                 "\"" + base + "\" already exists. Replace it?", &host,
                                                 juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (token)] (int answer) {
                                                     if (! alive.expired() && pendingReplace.has_value())
                                                         confirmReplace (answer == 1);
                                                 }));
        return juce::Result::ok();
    }
    return save (what);
}

juce::Result PresetDialogs::confirmReplace (bool replace)
{
    if (! pendingReplace.has_value())
        return juce::Result::ok();
    // Taking the value out first means a second answer to the same question finds nothing to act
    // on.
    const auto what = *std::exchange (pendingReplace, std::nullopt);
    if (replace)
        return save (what);

    // Back to the dialog, to pick another name.
    if (what.kind == Kind::preset)
        openPresetDialog (what.name, what.category);
    else
        openSoundDialog (what.track, what.name, what.category);
    return juce::Result::ok();
}

juce::Result PresetDialogs::save (const PendingSave& what)
{
    const auto outcome = what.kind == Kind::preset ? manager.savePreset (what.name, what.category)
                                                   : manager.saveSound (what.name, what.category, what.track);
    // The manager's failure is returned as well as shown, so callers of dismissDialog and
    // confirmReplace also see it.
    if (outcome.failed())
    {
        showFailure ("Save failed", outcome.getErrorMessage());
        return outcome;
    }
    // onSaved gets true for a preset and false for a sound.
    if (onSaved)
        onSaved (what.kind == Kind::preset);
    return outcome;
}

void PresetDialogs::showFailure (const juce::String& title, const juce::String& message)
{
    // Shown asynchronously, with no callback.
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, &host, nullptr);
}

void PresetDialogs::confirmDelete (const PresetManager::Entry& entry)
{
    if (entry.factory)
        return;
    // The file, not the index: the list may be scanned again while the box is open.
    const auto file = entry.file;
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Delete preset",
                                             "Move \"" + entry.name + "\" to the trash?", &host,
                                             juce::ModalCallbackFunction::create ([this, alive = std::weak_ptr<bool> (token), file] (int result) {
                                                 if (alive.expired() || result != 1)
                                                     return;
                                                 // The entry is looked up again when the answer
                                                 // arrives. Only the first user entry with that file
                                                 // is removed, and nothing happens if the file is no
                                                 // longer listed.
                                                 const auto& entries = manager.getEntries();
                                                 for (int i = 0; i < (int) entries.size(); ++i)
                                                 {
                                                     if (! entries[(size_t) i].factory && entries[(size_t) i].file == file)
                                                     {
                                                         // What could not be removed stays listed, and says why.
                                                         if (const auto removed = manager.remove (i); removed.failed())
                                                             showFailure ("Delete failed", removed.getErrorMessage());
                                                         break;
                                                     }
                                                 }
                                             }));
}
} // namespace tavi
