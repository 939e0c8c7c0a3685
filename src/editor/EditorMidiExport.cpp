// The pattern out to a DAW as MIDI files: PTN's menu, the file choosers and the drag
// of the PTN key out of the window. The sequence is copied under seqLock and the file
// is built after the lock is released.

#include "editor/TaviEditor.h"
#include "persistence/PresetManager.h"

using namespace tavi;

namespace
{
// Menu ids start at 1 because a dismissed PopupMenu reports 0; choosePatternMenu matches neither
// branch for 0, so a dismissal does nothing.
enum PatternMenuItem
{
    exportOne = 1,
    exportAll = 2
};

// Fallback start folder for both choosers, used whenever exportFolder is not an existing
// directory, such as before any export has succeeded.
juce::File defaultExportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

// Swing and gate come out of their parameters as percentages and are divided by 100, so a swing of
// 50 becomes 0.5. A sample rate of zero or less from the link is replaced by 48000 so the file's
// timing still has a rate to work from.
MidiExportSettings TaviEditor::exportSettings() const
{
    // As the processor builds the sequencer's settings, so the file plays what it plays.
    MidiExportSettings s;
    s.bpm = link.display().hostBpm;
    s.swing = (float) (link.paramValue (pid::seqSwing) / 100.0);
    s.gate = (float) (link.paramValue (pid::seqGate) / 100.0);
    s.sampleRate = link.sampleRate() > 0.0 ? link.sampleRate() : 48000.0;
    return s;
}

juce::PopupMenu TaviEditor::patternMenu() const
{
    juce::PopupMenu m;
    m.addSectionHeader ("Pattern " + patternName (link.display().currentPattern) + " as MIDI (chance taken as always)");
    m.addItem (exportOne, "Export pattern as MIDI file...");
    m.addItem (exportAll, "Export all patterns as MIDI files...");
    return m;
}

void TaviEditor::choosePatternMenu (int id)
{
    // exportFolder holds the folder of the last successful export, so each dialog reopens where
    // the previous file went.
    const auto folder = exportFolder.isDirectory() ? exportFolder : defaultExportFolder();
    // The choosers call back after launchAsync has returned, when the editor may already be gone;
    // each callback checks this SafePointer before touching the editor.
    const auto safe = juce::Component::SafePointer<TaviEditor> (this);

    if (id == exportOne)
    {
        const auto name = patternName (link.display().currentPattern) + ".mid";
        // The chooser is kept in a member so it stays alive while the asynchronous dialog is open;
        // a later export replaces it.
        exportChooser = std::make_unique<juce::FileChooser> ("Export pattern as MIDI file", folder.getChildFile (name), "*.mid");
        exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting,
                                    [safe] (const juce::FileChooser& chooser) {
            const auto file = chooser.getResult();
            // An empty File means the dialog was cancelled.
            if (safe == nullptr || file == juce::File())
                return;
            // A name typed without an extension gets one: "Beat" is written as "Beat.mid", while
            // "Beat.midi" is kept as typed.
            safe->exportPatternTo (file.hasFileExtension ("mid;midi") ? file : file.withFileExtension ("mid"));
        });
    }
    else if (id == exportAll)
    {
        exportChooser = std::make_unique<juce::FileChooser> ("Export all patterns as MIDI files into a folder", folder);
        exportChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                    [safe] (const juce::FileChooser& chooser) {
            const auto dir = chooser.getResult();
            if (safe != nullptr && dir != juce::File())
                safe->exportAllPatternsTo (dir);
        });
    }
}

bool TaviEditor::exportPatternTo (const juce::File& file)
{
    // The live sequence is copied inside readSequence, so the lock covers only the copy and not
    // the MIDI building or the file write that follow.
    auto seq = std::make_unique<SeqData>();
    link.readSequence ([&seq] (const SeqData& live) { *seq = live; });

    const auto result = writeMidiFile (patternToMidi (*seq, exportSettings()), file);
    if (result.failed())
    {
        setHint ("Export failed: " + result.getErrorMessage());
        return false;
    }
    // The folder is remembered only after a successful write, so a failed export leaves the next
    // dialog's start folder unchanged.
    exportFolder = file.getParentDirectory();
    setHint ("exported " + patternName (link.display().currentPattern) + " to " + file.getFileName());
    return true;
}

bool TaviEditor::exportAllPatternsTo (const juce::File& folder)
{
    // Settings are read once, so every file in the batch uses the same tempo, swing, gate and
    // rate.
    const auto settings = exportSettings();
    auto seq = std::make_unique<SeqData>();
    int written = 0;
    for (int i = 0; i < kNumPatterns; ++i)
    {
        // A pattern is skipped when it cannot be copied or has nothing to export; each written
        // file is named after its own pattern.
        if (! link.copyPattern (i, *seq) || ! hasExportableNotes (*seq))
            continue;
        const auto result = writeMidiFile (patternToMidi (*seq, settings), folder.getChildFile (patternName (i) + ".mid"));
        if (result.failed())
        {
            setHint ("Export failed: " + result.getErrorMessage());
            // The first failed write stops the batch: files already written stay on disk, and
            // exportFolder is not updated.
            return false;
        }
        ++written;
    }

    exportFolder = folder;
    // The hint counts only the written files, for example one file gives "exported 1 pattern to
    // Drums" and none gives the "no pattern" message.
    setHint (written == 0 ? juce::String ("no pattern has notes to export")
                          : "exported " + juce::String (written) + (written == 1 ? " pattern to " : " patterns to ") + folder.getFileName());
    return true;
}

juce::File TaviEditor::writeDragFile()
{
    // A DAW may read a dropped file after the drop has ended, so the last one stays
    // until the next drag or until the window closes.
    dragFile.deleteFile();
    dragFile = juce::File();

    // Without a dragFolder set, the files go to a "Drag" folder beside the preset folder, as a
    // child of that folder's parent.
    const auto folder = dragFolder != juce::File() ? dragFolder
                                                   : PresetManager::defaultFolder().getParentDirectory().getChildFile ("Drag");
    if (! folder.isDirectory() && folder.createDirectory().failed())
    {
        setHint ("Export failed: cannot create " + folder.getFullPathName());
        return {};
    }

    auto seq = std::make_unique<SeqData>();
    link.readSequence ([&seq] (const SeqData& live) { *seq = live; });
    // The file is named after the current pattern, so repeated drags of the same pattern overwrite
    // the same file.
    const auto file = folder.getChildFile (patternName (link.display().currentPattern) + ".mid");
    const auto result = writeMidiFile (patternToMidi (*seq, exportSettings()), file);
    if (result.failed())
    {
        setHint ("Export failed: " + result.getErrorMessage());
        return {};
    }
    dragFile = file;
    return file;
}

void TaviEditor::dragPatternOut()
{
    const auto file = writeDragFile();
    // An empty File means writeDragFile failed and has already set the failure hint.
    if (file == juce::File())
        return;
    setHint ("drop " + file.getFileName() + " on a DAW track");
    // Passing false for canMoveFiles lets the receiving application only copy the file, and the
    // PTN key is the drag's source component.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, &ptnKey);
}
