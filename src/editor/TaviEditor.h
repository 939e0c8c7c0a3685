#pragma once

// The instrument's window: a 1440 x 806 hardware-style panel. The window owns the
// surface everything is drawn on, the zoom, the hidden picture switch, the hint line,
// the preset field, the overlays (browser and manual) and the 50 ms poll of the
// processor; each area of the panel is a controller of its own, wired here:
// - ScreenArea: page keys, chips, the screen's cells, knobs and action keys;
// - SequencerSurface: trig row, pads, page dots, transport and the sequencer band;
// - SequenceCommands: step and track edits, clipboards, RAND and the menus;
// - SampleActions: the sampler's files, zones, slices and key-map gestures;
// - HeldKeys: P, F, N and V; ComputerKeys: the letter rows as a piano;
// - PatternExport: the pattern out as MIDI.
// They share the panel's selection and modes through one PanelContext, and reach the
// processor only through ProcessorLink. A tick in which nothing changed repaints
// nothing. Message thread only.

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ComputerKeys.h"
#include "editor/HeldKeys.h"
#include "editor/PanelContext.h"
#include "editor/PanelZoom.h"
#include "editor/PatternExport.h"
#include "editor/ProcessorLink.h"
#include "editor/SampleActions.h"
#include "editor/ScreenArea.h"
#include "editor/SequenceCommands.h"
#include "editor/SequencerSurface.h"
#include "editor/panel/GestureLegend.h"
#include "editor/panel/InlineValue.h"
#include "editor/panel/Key.h"
#include "ui/ManualView.h"
#include "ui/PanelMeter.h"
#include "ui/PresetBrowser.h"
#include "ui/PresetField.h"
#include "ui/TaviLookAndFeel.h"

class TaviEditor : public juce::AudioProcessorEditor,
                   public juce::FileDragAndDropTarget,
                   private juce::Timer
{
public:
    TaviEditor (juce::AudioProcessor& processor, tavi::ProcessorLink link);
    ~TaviEditor() override;

    using CellBind = tavi::panel::CellBind;

    // The surface paints the panel (at the zoom); the editor's own area lies under it.
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyStateChanged (bool isKeyDown) override;
    // Space: PLAY / STOP; Ctrl (Cmd) Z: undo, with shift: redo; the piano's octave keys.
    bool keyPressed (const juce::KeyPress&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The areas of the panel, and what they share.
    tavi::panel::PanelContext& panel() noexcept { return context; }
    tavi::panel::ScreenArea& screenArea() noexcept { return screen; }
    tavi::panel::SequencerSurface& sequencer() noexcept { return band; }
    tavi::panel::SequenceCommands& commands() noexcept { return sequence; }
    tavi::panel::SampleActions& samples() noexcept { return sampler; }
    tavi::panel::HeldKeys& heldKeys() noexcept { return held; }
    tavi::panel::PatternExport& patternExport() noexcept { return exporter; }
    tavi::panel::ComputerKeys& computerKeys() noexcept { return piano; }

    // One poll of the processor: what the 50 ms timer runs.
    void pollProcessor();
    // The row, pads, band and the screen's header from the processor again.
    void refreshSeq();

    // Zoom, in percent of the 1440 x 806 layout. Returns false when the host kept the
    // old size (the panel then stays at its old scale).
    bool setZoom (int percent, bool remember);
    int getZoom() const noexcept { return zoomPercent; }
    void showZoomMenu();
    // The zoom menu for a display's user area.
    juce::PopupMenu zoomMenu (juce::Rectangle<int> userArea);

    // The panel in its own coordinates: what a test shoots and clicks.
    juce::Component& getSurface() noexcept { return surface; }
    // The hidden picture switch, for a click on the logo at a time in milliseconds.
    void logoClick (juce::Point<int> panelPoint, juce::int64 timeMs);
    bool isPictureShown() const noexcept { return showPicture; }
    bool hasPicture() const noexcept { return picture.isValid(); }
    const juce::String& getHint() const noexcept { return context.hintText(); }
    bool isDragOver() const noexcept { return dragOver; }

    // The band's keys and values by label, with HELP and VOL from the top strip.
    tavi::panel::Key& getBandKey (const juce::String& label);
    tavi::panel::InlineValue& getBandValue (const juce::String& label);
    tavi::PresetField& getPresetField() noexcept { return presetField; }
    tavi::panel::PanelMeter& getMeter() noexcept { return meter; }
    tavi::PresetBrowser& getBrowser() noexcept { return browser; }
    tavi::ManualView& getManual() noexcept { return manual; }
    tavi::panel::GestureLegend& getLegend() noexcept { return legend; }

    // How many times the window painted anything, and how many times the editor asked
    // for the whole panel to be repainted.
    int getWindowPaints() const noexcept { return windowPaints; }
    int getFullRepaints() const noexcept { return fullRepaints; }

private:
    struct Surface : juce::Component
    {
        explicit Surface (TaviEditor& e) : editor (e) {}
        void paint (juce::Graphics& g) override { editor.paintPanel (g); }
        void mouseDown (const juce::MouseEvent& e) override { editor.mouseDown (e); }
        TaviEditor& editor;
    };

    // A press anywhere on the panel takes the keyboard focus back from a key, knob or
    // value that Tab left it on, so no focus ring stays behind on another control and
    // the held keys and shortcuts reach the window. Text fields keep it.
    struct FocusReturn : juce::MouseListener
    {
        explicit FocusReturn (TaviEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override;
        TaviEditor& editor;
    };

    void timerCallback() override;
    void paintPanel (juce::Graphics&);
    void wireContext();
    void wireTop();
    void layoutTop();
    void setFocusOrder();
    void keepOverlaysOnTop();
    void repaintPanel();
    juce::Rectangle<int> hintArea() const;
    void toggleManual();

    tavi::ProcessorLink link;
    TaviLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this };
    Surface surface { *this };
    FocusReturn focusReturn { *this };

    tavi::panel::PanelContext context { link };
    tavi::panel::SequenceCommands sequence { context };
    tavi::panel::ScreenArea screen;
    tavi::panel::SampleActions sampler;
    tavi::panel::SequencerSurface band { context, sequence };
    tavi::panel::HeldKeys held { context, sequence, band.getTrigRow() };
    tavi::panel::PatternExport exporter;
    tavi::panel::ComputerKeys piano;

    tavi::panel::PanelMeter meter;
    tavi::panel::GestureLegend legend;
    tavi::PresetBrowser browser;
    tavi::ManualView manual;
    tavi::panel::Key helpKey { "HELP", true };
    tavi::PresetField presetField;
    tavi::panel::InlineValue volValue { "VOL" };
    float volRemainder = 0.0f;

    bool showPicture = false;
    bool dragOver = false;
    juce::Image picture;
    // The picture switch counts clicks on the logo that follow each other closely.
    int logoClicks = 0;
    juce::int64 lastLogoClickMs = 0;

    int zoomPercent = 100;
    tavi::panel::ZoomSetting zoomSetting;

    int shownArmedTrack = -1;
    juce::String shownHint;
    int fullRepaints = 0;
    int windowPaints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviEditor)
};
