/*
 * Writes sequencer patterns as MIDI files by three routes: a save chooser for the current pattern,
 * a folder chooser for every stored pattern, and a file made for an external drag. Each route
 * copies the steps through the link, converts them with patternToMidi using exportSettings, and
 * writes them with writeMidiFile. The outcome is reported through the hint callback. exportFolder
 * remembers the last successful destination as the next chooser's start. dragFile keeps the last
 * dragged file until the next drag or the destructor.
 */
#include "editor/PatternExport.h"

#include "params/ParamTable.h"
#include "persistence/PresetManager.h"

namespace tavi::panel
{
namespace
{
juce::File defaultExportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

MidiExportSettings PatternExport::exportSettings() const
{
    // As the processor builds the sequencer's settings, so the file plays what it plays.
    MidiExportSettings s;
    s.bpm = link.display().hostBpm;
    // The parameters are percentages, so a swing of 50 becomes 0.5.
    s.swing = (float) (link.paramValue (pid::seqSwing) / 100.0);
    s.gate = (float) (link.paramValue (pid::seqGate) / 100.0);
    // The rate reads 0 before the host has prepared the processor; 48000 stands in until then.
    s.sampleRate = link.sampleRate() > 0.0 ? link.sampleRate() : 48000.0;
    return s;
}

PatternExport::PatternExport (ProcessorLink& processorLink, std::function<void (const juce::String&)> hintLine)
    : link (processorLink), hint (std::move (hintLine))
{
}

PatternExport::~PatternExport()
{
    // Removes the file the last drag left for the DAW.
    dragFile.deleteFile();
}

juce::PopupMenu PatternExport::menu()
{
    juce::PopupMenu m;
    m.addSectionHeader ("Pattern " + patternName (link.display().currentPattern) + " as MIDI (chance taken as always)");
    m.addItem ("Export pattern as MIDI file...", [this] { chooseFile(); });
    m.addItem ("Export all patterns as MIDI files...", [this] { chooseFolder(); });
    return m;
}

juce::File PatternExport::startFolder() const
{
    // Falls back to the documents folder when no export has succeeded yet or the remembered folder
    // is gone.
    return exportFolder.isDirectory() ? exportFolder : defaultExportFolder();
}

void PatternExport::chooseFile()
{
    const auto folder = startFolder();
    // Once this object is destroyed, the token dies and the weak pointer expires, so a late
    // chooser answer returns without touching this.
    const auto alive = std::weak_ptr<bool> (token);
    const auto name = patternName (link.display().currentPattern) + ".mid";
    // The chooser is held in a member so it outlives this call while the async dialog is open; a
    // new export replaces the previous one.
    exportChooser = std::make_unique<juce::FileChooser> ("Export pattern as MIDI file", folder.getChildFile (name), "*.mid");
    exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [this, alive] (const juce::FileChooser& chooser) {
        const auto file = chooser.getResult();
        // An empty result means the dialog was cancelled.
        if (alive.expired() || file == juce::File())
            return;
        // A name without a .mid or .midi extension gets .mid: "Beat" becomes "Beat.mid" and
        // "Beat.txt" becomes "Beat.mid".
        exportPatternTo (file.hasFileExtension ("mid;midi") ? file : file.withFileExtension ("mid"));
    });
}

void PatternExport::chooseFolder()
{
    const auto folder = startFolder();
    const auto alive = std::weak_ptr<bool> (token);
    exportChooser = std::make_unique<juce::FileChooser> ("Export all patterns as MIDI files into a folder", folder);
    exportChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [this, alive] (const juce::FileChooser& chooser) {
        const auto dir = chooser.getResult();
        if (! alive.expired() && dir != juce::File())
            exportAllPatternsTo (dir);
    });
}

bool PatternExport::exportPatternTo (const juce::File& file)
{
    auto seq = std::make_unique<SeqData>();
    // Only the copy happens under seqLock; the conversion and the disk write run after it is
    // released.
    link.readSequence ([&seq] (const SeqData& live) { *seq = live; });

    const auto result = writeMidiFile (patternToMidi (*seq, exportSettings()), file);
    if (result.failed())
    {
        hint ("Export failed: " + result.getErrorMessage());
        return false;
    }
    // The remembered folder changes only after a successful write.
    exportFolder = file.getParentDirectory();
    hint ("exported " + patternName (link.display().currentPattern) + " to " + file.getFileName());
    return true;
}

bool PatternExport::exportAllPatternsTo (const juce::File& folder)
{
    // The settings are read once, so every file of one export shares the same tempo, swing and
    // gate.
    const auto settings = exportSettings();
    auto seq = std::make_unique<SeqData>();
    int written = 0;
    for (int i = 0; i < kNumPatterns; ++i)
    {
        // Empty slots and patterns with no exportable notes are skipped and not counted.
        if (! link.copyPattern (i, *seq) || ! hasExportableNotes (*seq))
            continue;
        const auto result = writeMidiFile (patternToMidi (*seq, settings), folder.getChildFile (patternName (i) + ".mid"));
        if (result.failed())
        {
            // The first failed write stops the loop; files written before it stay on disk.
            hint ("Export failed: " + result.getErrorMessage());
            return false;
        }
        ++written;
    }

    exportFolder = folder;
    hint (written == 0 ? juce::String ("no pattern has notes to export")
                          : "exported " + juce::String (written) + (written == 1 ? " pattern to " : " patterns to ") + folder.getFileName());
    return true;
}

juce::File PatternExport::writeDragFile()
{
    // A DAW may read a dropped file after the drop has ended, so the last one stays
    // until the next drag or until the window closes.
    dragFile.deleteFile();
    // Reset before the new attempt, so a failure leaves no stale file to be deleted or reused
    // later.
    dragFile = juce::File();

    // Without a set drag folder, files go to "Drag" beside the presets folder.
    const auto folder = dragFolder != juce::File() ? dragFolder
                                                   : PresetManager::defaultFolder().getParentDirectory().getChildFile ("Drag");
    if (! folder.isDirectory() && folder.createDirectory().failed())
    {
        hint ("Export failed: cannot create " + folder.getFullPathName());
        return {};
    }

    auto seq = std::make_unique<SeqData>();
    link.readSequence ([&seq] (const SeqData& live) { *seq = live; });
    const auto file = folder.getChildFile (patternName (link.display().currentPattern) + ".mid");
    const auto result = writeMidiFile (patternToMidi (*seq, exportSettings()), file);
    if (result.failed())
    {
        hint ("Export failed: " + result.getErrorMessage());
        return {};
    }
    dragFile = file;
    return file;
}

void PatternExport::dragOut (juce::Component& source)
{
    // An empty File means writeDragFile failed and has already put the reason on the hint line.
    const auto file = writeDragFile();
    if (file == juce::File())
        return;
    hint ("drop " + file.getFileName() + " on a DAW track");
    // false asks for a copy rather than a move, so the file stays where it was written for the DAW
    // to read.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, &source);
}
} // namespace tavi::panel
