#pragma once

// The pattern out to a DAW as MIDI files: PTN's right-click menu, the file choosers and
// the drag of the PTN key out of the window. The sequence is copied under seqLock and
// the file is built after the lock is released. Failures read "Export failed: ..." on
// the hint line. Message thread only.

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ProcessorLink.h"
#include "sequencer/MidiExport.h"

namespace tavi::panel
{
class PatternExport
{
public:
    PatternExport (ProcessorLink& link, std::function<void (const juce::String&)> hint);
    ~PatternExport();

    juce::PopupMenu menu();
    bool exportPatternTo (const juce::File& file);
    bool exportAllPatternsTo (const juce::File& folder);
    // Writes the current pattern into the drag folder and returns the file ({} on failure).
    // A DAW may read a dropped file after the drop has ended, so the last one stays
    // until the next drag or until the window closes.
    juce::File writeDragFile();
    void setDragFolder (const juce::File& folder) { dragFolder = folder; }
    // The drag of `source` out of the window carries the file.
    void dragOut (juce::Component& source);

private:
    MidiExportSettings exportSettings() const;
    juce::File startFolder() const;
    void chooseFile();
    void chooseFolder();

    ProcessorLink& link;
    std::function<void (const juce::String&)> hint;
    std::unique_ptr<juce::FileChooser> exportChooser;
    juce::File exportFolder, dragFolder, dragFile;
    // The choosers' answers arrive later; they act only while this object lives.
    std::shared_ptr<bool> token = std::make_shared<bool> (true);
};
} // namespace tavi::panel
