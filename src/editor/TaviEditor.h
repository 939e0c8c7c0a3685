#pragma once

// The instrument's window: a 1440 x 806 hardware-style panel. The editor owns every
// control, keeps the panel's own state (page, subpage, armed-track view, trig-row page,
// lock mode, the hint line) and polls the processor twenty times a second through its
// one seam, ProcessorLink. Components hold snapshots and callbacks; the editor fills
// the snapshots and answers the callbacks. A tick in which nothing changed repaints
// nothing.
//
// The whole layout lives on one surface in panel coordinates; zoom is a single
// transform on that surface, and the editor's own size follows it so the host window
// does too. Message thread only.

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Pages.h"
#include "editor/PanelZoom.h"
#include "editor/ProcessorLink.h"
#include "editor/Randomiser.h"
#include "editor/SampleLoader.h"
#include "editor/StepCommands.h"
#include "editor/panel/GestureLegend.h"
#include "editor/panel/InlineValue.h"
#include "editor/panel/KeyMapPainter.h"
#include "editor/panel/Key.h"
#include "editor/panel/PageDots.h"
#include "editor/panel/Screen.h"
#include "editor/panel/TrackPads.h"
#include "editor/panel/TransportKeys.h"
#include "editor/panel/TrigRow.h"
#include "editor/panel/WaveformPainter.h"
#include "editor/panel/ZonePainter.h"
#include "params/ParamTable.h"
#include "sequencer/MidiExport.h"
#include "sampler/SampleEngine.h"
#include "ui/Knob.h"
#include "ui/ManualView.h"
#include "ui/PanelMeter.h"
#include "ui/PresetBrowser.h"
#include "ui/TaviLookAndFeel.h"

class TaviEditor : public juce::AudioProcessorEditor,
                   public juce::FileDragAndDropTarget,
                   private juce::Timer
{
public:
    TaviEditor (juce::AudioProcessor& processor, tavi::ProcessorLink link);
    ~TaviEditor() override;

    // The surface paints the panel (at the zoom); the editor's own area lies under it.
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyStateChanged (bool isKeyDown) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // What one screen cell is bound to for the shown subpage: a parameter, or a setter
    // that takes whole units of movement (zone, track and step fields), or an action.
    struct CellBind
    {
        juce::RangedAudioParameter* param = nullptr;
        int index = -1;
        std::function<void (float)> setter;
        float remainder = 0.0f;
        bool active = false;
    };

    void showPage (int page);
    void showSub (int sub);
    struct CurrentSub
    {
        const tavi::panel::Subpage& subpage;
        int index;
    };
    CurrentSub currentSub() const;
    void refreshScreen();
    void refreshSeq();
    void updatePresetField();
    // The held keys P, F, N and V and what they read: the keyboard, the pointer in
    // screen pixels, shift and a millisecond clock. Tests put their own source here.
    struct HeldKeySource
    {
        std::function<bool (juce::juce_wchar)> isDown; // a letter key, in either case
        std::function<juce::Point<float>()> pointer;
        std::function<bool()> shift;
        std::function<juce::int64()> now;
    };
    static HeldKeySource systemKeys();
    void setHeldKeySource (HeldKeySource);
    // Reads F, N, V and P and acts on changes; true when P acted.
    bool pollHeldKeys();

    // N and V reach for the trig under the pointer and drag its first note or velocity.
    enum class Grab
    {
        none,
        note,
        velocity
    };
    void beginKeyGrab (Grab kind);

    // Typing a value (alt-click on a cell) and the parameter's menu (right click on a
    // cell or knob): MIDI learn, clearing a learned controller, removing a lock.
    void typeIntoCell (int cell);
    juce::AlertWindow* getTypingWindow() const noexcept { return typingWindow.get(); }
    bool setTypedValue (int index, const juce::String& label, const juce::String& text);
    void showParamMenu (int index);
    juce::PopupMenu paramMenu (int index);
    void chooseParamMenu (int index, int id, bool wasLearning);
    Grab getGrab() const noexcept { return grab.kind; }
    bool isLockOn() const noexcept { return lockOn; }

    // The sampler's actions. Files are decoded off the message thread; an action applies
    // when its decode is done (at once when the file is already decoded). Each edit of the
    // key map ends in the processor's zone rebuild; a file that cannot be read leaves
    // everything as it was and says so on the hint line.
    void loadSample (const juce::String& path);
    void addZone (const juce::String& path);
    void replaceZoneFile (const juce::String& path);
    void removeZone();
    void sliceSample();
    void silenceOtherSources();
    void cleanSampleVoice();
    bool isLoadingSample() const noexcept;
    // An asynchronous open dialog for one audio file; the callback gets its absolute path.
    void chooseAudioFile (const char* title, std::function<void (const juce::String&)> callback);
    // Tests answer the dialog themselves: the chooser gets the title and the callback.
    using AudioFileChooser = std::function<void (const char* title, std::function<void (const juce::String&)>)>;
    void setAudioFileChooser (AudioFileChooser chooser) { audioFileChooser = std::move (chooser); }
    int getSliceCount() const noexcept { return sliceCount; }
    int getSliceBase() const noexcept { return sliceBase; }
    int getAuditionNote() const noexcept { return auditionNote; }
    juce::Rectangle<int> getMapArea() const noexcept { return mapArea; }

    // The band values' rule for a parameter: stepped parameters move by whole steps
    // (the fraction carried to the next call), others by 0.012 of their range per unit
    // (0.0015 fine). One host gesture per call.
    void nudgeParam (int index, float delta, bool fine);
    // A movement in units on a screen cell: stepped parameters and fields by whole steps
    // (the fraction kept for the next call), continuous parameters by 0.012 of their range
    // per unit (0.0015 fine). Callers begin and end the host gesture around it.
    void applyDetents (int cell, bool fine, float delta);
    // Applies an edit to the selected step under seqLock (an empty step first becomes a
    // trig on the last key played), then refreshes.
    void editSelectedStep (const std::function<void (tavi::Step&)>& edit);
    // A press on a cell or on its key under the screen.
    void pressCell (int cell);

    // The step and track commands on the armed track, and the one level of undo.
    void trigClear (int slot);
    void clearTrack();
    void pasteTrack();
    void copyTrack();
    void copyStep (int step);
    void pasteStep (int step);
    void undoLast();
    // RAND: a new pattern, or with oneTrack only the armed track, undoable as "RANDOM".
    void randomise (bool oneTrack);
    // One track from scratch for its place in the pattern, with the panel's values
    // as the centre of its random locks.
    void randomiseTrack (tavi::Track& track, int index, int root, const int* scale, int scaleCount);
    // Throws become repeatable (the editor seeds randomly when it opens).
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }
    bool hasUndo() const noexcept { return undo.kind != tavi::panel::UndoSnapshot::none; }
    const juce::String& getUndoLabel() const noexcept { return undo.label; }
    // The menus a right click opens, and what choosing item `id` does.
    juce::PopupMenu stepMenu (int step);
    void chooseStepMenu (int step, int id);
    juce::PopupMenu trackMenu (int track);
    void chooseTrackMenu (int track, int id);
    // The pattern leaves as MIDI: PTN's right-click menu, the file chooser's answer,
    // and the drag of the PTN key out of the window. Failures read "Export failed: ..."
    // on the hint line.
    juce::PopupMenu patternMenu() const;
    void choosePatternMenu (int id);
    bool exportPatternTo (const juce::File& file);
    bool exportAllPatternsTo (const juce::File& folder);
    // Writes the current pattern into the drag folder and returns the file ({} on failure).
    juce::File writeDragFile();
    void setDragFolder (const juce::File& folder) { dragFolder = folder; }
    const CellBind& getCellBind (int cell) const noexcept { return cells[(size_t) juce::jlimit (0, 7, cell)]; }
    int getSelectedStep() const noexcept { return selectedStep; }
    int getZoneIndex() const noexcept { return zoneIndex; }

    // Zoom, in percent of the 1440 x 806 layout. Returns false when the host kept the
    // old size (the panel then stays at its old scale).
    bool setZoom (int percent, bool remember);
    int getZoom() const noexcept { return zoomPercent; }
    void showZoomMenu();

    // The panel in its own coordinates: what a test shoots and clicks.
    juce::Component& getSurface() noexcept { return surface; }
    // The hidden picture switch, for a click on the logo at a time in milliseconds.
    void logoClick (juce::Point<int> panelPoint, juce::int64 timeMs);
    bool isPictureShown() const noexcept { return showPicture; }
    bool hasPicture() const noexcept { return picture.isValid(); }
    const juce::String& getHint() const noexcept { return hint; }
    int getArmedTrack() const noexcept { return armedTrack; }
    int getCurrentPage() const noexcept { return currentPage; }
    int getTrigPage() const noexcept { return trigPage; }
    int getBank() const noexcept { return bank; }
    bool isDragOver() const noexcept { return dragOver; }

    // Children by role, for tests and for the accessibility order.
    std::vector<tavi::panel::Key*> getPageKeys() const;
    std::vector<tavi::panel::Key*> getChips() const;
    tavi::Knob* getKnob (int cell) const noexcept { return knobs[(size_t) cell].get(); }
    tavi::panel::Key* getCellKey (int cell) const noexcept { return cellKeys[(size_t) cell].get(); }
    tavi::panel::Key& getBandKey (const juce::String& label);
    juce::TextButton& getPresetNameButton() noexcept { return presetName; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    tavi::panel::PanelMeter& getMeter() noexcept { return meter; }
    tavi::panel::TrackPads& getPads() noexcept { return pads; }
    tavi::panel::TrigRow& getTrigRow() noexcept { return trigRow; }
    tavi::panel::TransportKeys& getTransport() noexcept { return transport; }
    tavi::panel::PageDots& getPageDots() noexcept { return pageDots; }
    tavi::PresetBrowser& getBrowser() noexcept { return browser; }
    tavi::ManualView& getManual() noexcept { return manual; }
    tavi::panel::Screen& getScreen() noexcept { return screen; }
    const tavi::panel::WaveformPainter& getWaveformPainter() const noexcept { return wavePainter; }
    tavi::panel::GestureLegend& getLegend() noexcept { return legend; }
    tavi::panel::InlineValue& getBandValue (const juce::String& label);

    // One poll of the processor: what the 50 ms timer runs.
    void pollProcessor();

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

    void timerCallback() override;
    void paintPanel (juce::Graphics&);
    void layoutTop();
    void layoutBand();
    void setFocusOrder();
    void repaintPanel();
    void setHint (const juce::String& text);
    void pollLockMarks (const tavi::ProcessorLink::Display&);
    void followStepRecord (const tavi::ProcessorLink::Display&);
    void armFromProcessor();
    void wireScreen();
    void bindCell (int cell, const tavi::panel::Subpage& subpage);
    float dragDivisor (int cell, bool fine) const;
    void editZone (const std::function<void (tavi::SampleZone&)>& edit);
    void editArmedTrack (const std::function<void (tavi::Track&)>& edit);
    void selectStep (int step);
    tavi::panel::Screen::CellRecords cellRecords();
    void arm (int track);
    void pickPage (int page);
    void pressTransport (int key);
    void secondFunction (int key);
    void wireSequencer();
    void pressTrig (int slot, const juce::MouseEvent& e);
    void pickPatternSlot (int slot);
    void editStep (int step, const std::function<void (tavi::Step&)>& edit);
    void leaveLockAndDeselect();

    void toggleSeq();
    void toggleFunction();
    void toggleLock();
    void toggleMute();
    void togglePattern();

    // LEN, SCAL and BANK move by whole units of accumulated movement.
    int takeWholeSteps (float delta);
    void editLength (float delta);
    void editScale (float delta);
    void editBank (float delta);

    tavi::ProcessorLink link;
    TaviLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this };
    Surface surface { *this };

    std::vector<std::unique_ptr<tavi::panel::Key>> pageKeys;
    std::vector<std::unique_ptr<tavi::panel::Key>> chips;
    std::array<std::unique_ptr<tavi::Knob>, 8> knobs;
    std::array<std::unique_ptr<tavi::panel::Key>, 8> cellKeys;
    tavi::panel::Screen screen;
    tavi::panel::TrackPads pads;
    tavi::panel::TrigRow trigRow;
    tavi::panel::TransportKeys transport;
    tavi::panel::PanelMeter meter;
    tavi::panel::PageDots pageDots;
    tavi::panel::Key seqKey { "SEQ" }, lockKey { "LOCK" }, muteKey { "MUTE" }, ptnKey { "PTN" }, randKey { "RAND" },
        funcKey { "FUNC" };
    tavi::panel::InlineValue bankValue { "BANK" }, volValue { "VOL" }, lenValue { "LEN" }, scaleValue { "SCAL" },
        swingValue { "SWIN" }, gateValue { "GATE" };
    juce::Random random;
    tavi::panel::GestureLegend legend;
    tavi::PresetBrowser browser;
    tavi::ManualView manual;
    tavi::panel::Key helpKey { "HELP", true };
    juce::TextButton presetName, prevPreset { "<" }, nextPreset { ">" }, saveButton { "SAVE" };

    bool showPicture = false;
    bool dragOver = false;
    juce::Image picture;

    int currentPage = 0, currentSubpage = 0;
    std::vector<int> subpageOfPage;
    int trigPage = 0;
    int selectedStep = -1;
    bool functionLatched = false, functionHeld = false;
    bool lockOn = false;
    HeldKeySource heldKeys = systemKeys();
    bool lockKeyHeld = false, lockWasOnAtPress = false;
    juce::int64 lockKeyPressTime = 0;
    bool noteKeyHeld = false, velocityKeyHeld = false;
    struct GrabState
    {
        Grab kind = Grab::none;
        int step = -1;  // absolute step of the armed track
        int startY = 0; // pointer y in screen pixels when it began
        int startNote = 60, startVelocity = 100;
        int lastValue = INT_MIN; // skips writing the same value again
    } grab;
    void updateGrab();
    std::unique_ptr<juce::AlertWindow> typingWindow;
    void setLockOn (bool on);
    std::array<bool, tavi::kNumParams> lockedParams {};
    std::array<bool, tavi::kNumParams> learnMark {};
    int shownMidiMapFailures = -1; // the map's failed saves already told, -1 before the first poll
    juce::String hint;
    float scrollRemainder = 0.0f;
    float nudgeRemainder = 0.0f;
    int bank = 0;
    bool muteMode = false, patternMode = false;
    int armedTrack = 0;
    int armedLength = 16, armedScale = 1; // the armed track's, as the last refresh read them
    int focusCell = -1;
    std::optional<tavi::Step> stepClipboard;
    std::unique_ptr<tavi::panel::TrackImage> trackClipboard;
    tavi::panel::UndoSnapshot undo;
    std::array<int, tavi::kNumTracks> paintNote { 60, 60, 60, 60, 60, 60, 60, 60 };
    int soundSource = -1;
    // A double click's first press may have cleared its step: kept to put it back.
    int pressedStep = -1;
    std::optional<tavi::Step> stepBeforePress;
    std::array<CellBind, 8> cells;
    int zoneIndex = 0, sliceCount = 16, sliceBase = 36;
    tavi::SampleRef shownSample; // the audio the waveform shows, for its rate
    tavi::panel::WaveformPainter wavePainter;
    tavi::panel::ZonePainter zonePainter;
    tavi::panel::KeyMapPainter keyMapPainter;
    juce::Rectangle<int> mapArea; // where the key map was last drawn
    int auditionNote = -1;
    int mapDragMode = 0; // 0 none, 1 low edge, 2 high edge, 3 the whole zone, 4 root
    int mapPressNote = 0, mapStartLow = 0, mapStartHigh = 0, mapStartRoot = 0;
    std::unique_ptr<tavi::panel::SampleLoader> sampleLoader;
    AudioFileChooser audioFileChooser;
    std::unique_ptr<juce::FileChooser> audioChooser;
    void wireSamples();
    bool pressSampleCell (const tavi::panel::Subpage& subpage, int cell);
    void withDecoded (const juce::String& path, std::function<void (tavi::SampleRef)> then);
    void snapshotZones (const char* label);
    void restoreZones();
    void switchSampleOn();
    bool mapAreaDown (juce::Point<int> at);
    void mapAreaDrag (juce::Point<int> at);
    void mapAreaHover (juce::Point<int> at);
    void mapAreaUp();
    void audition (int note);
    void installPainters (const tavi::panel::Subpage& subpage);
    void refreshDrawing (const tavi::panel::Subpage& subpage);

    // The picture switch counts clicks on the logo that follow each other closely.
    int logoClicks = 0;
    juce::int64 lastLogoClickMs = 0;

    int zoomPercent = 100;
    tavi::panel::ZoomSetting zoomSetting;

    juce::String shownPresetText;
    int shownArmedTrack = -1;
    juce::String shownHint;
    int fullRepaints = 0;
    int windowPaints = 0;

    // MIDI export: the open chooser, the folder of files dragged out and the last one.
    std::unique_ptr<juce::FileChooser> exportChooser;
    juce::File exportFolder, dragFolder, dragFile;
    tavi::MidiExportSettings exportSettings() const;
    void dragPatternOut();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviEditor)
};
