#pragma once

// The sampler from the panel: loading a file (dialog or drop), adding, replacing and
// removing zones, slicing, the SOURCE page's two shortcuts, the gestures on the key-map
// drawing with the audition of its keyboard, and the waveform and key-map drawings
// above the screen's cells. A ten-minute file takes a while to decode, so decoding runs
// on the loader's worker and the message thread only applies the result; every edit
// of the key map goes through the link, which hands the new zones to the audio thread.
// A file that cannot be read leaves everything as it was and says so on the hint line.
// Message thread only.

#include <functional>
#include <memory>

#include "editor/PanelContext.h"
#include "editor/Pages.h"
#include "editor/SampleLoader.h"
#include "editor/panel/KeyMapPainter.h"
#include "editor/panel/Screen.h"
#include "editor/panel/WaveformPainter.h"
#include "editor/panel/ZonePainter.h"

namespace tavi::panel
{
class SampleActions
{
public:
    // showWavePage: what loading a file ends in, the SAMPLE page's WAVE subpage.
    SampleActions (PanelContext& context, Screen& screen, std::function<void()> showWavePage);
    ~SampleActions();

    void loadSample (const juce::String& path);
    void addZone (const juce::String& path);
    void replaceZoneFile (const juce::String& path);
    void removeZone();
    void sliceSample();
    void silenceOtherSources();
    void cleanSampleVoice();
    bool isLoading() const noexcept;

    // An asynchronous open dialog for one audio file; the callback gets its absolute path.
    void chooseAudioFile (const char* title, std::function<void (const juce::String&)> callback);
    // Tests answer the dialog themselves: the chooser gets the title and the callback.
    using AudioFileChooser = std::function<void (const char* title, std::function<void (const juce::String&)>)>;
    void setAudioFileChooser (AudioFileChooser chooser) { audioFileChooser = std::move (chooser); }

    // The zone the screen's cells edit, kept within the list.
    int zoneIndex() const noexcept { return zone; }
    int zoneCount() const noexcept { return (int) context.link.sampleData().zones.size(); }
    // The selected zone after clamping the index to the list, or nullptr when there is none.
    const SampleZone* selectedZone();
    // Moves the selection by whole zones; dropWaveform lets the waveform read the new file.
    void pickZone (int by, bool dropWaveform);
    void editZone (const std::function<void (SampleZone&)>& edit);
    // The rate of the audio the waveform shows (44.1 kHz before any).
    double shownRate() const noexcept;

    int sliceCount() const noexcept { return slices; }
    int sliceBase() const noexcept { return base; }
    void moveSliceCount (int by);
    void moveSliceBase (int by);

    // The drawing above the compact cells for a subpage, and its refresh: only a change
    // repaints it, and a file's audio is read once, when its zone first shows it.
    void installPainters (const Subpage& subpage);
    void refreshDrawing (const Subpage& subpage, const juce::String& hint);
    const WaveformPainter& waveformPainter() const noexcept { return wavePainter; }

    // The key map's gestures, in the screen's coordinates; keyMapShown tells whether the
    // key map is on the screen.
    std::function<bool()> keyMapShown;
    bool mapAreaDown (juce::Point<int> at);
    void mapAreaDrag (juce::Point<int> at);
    void mapAreaHover (juce::Point<int> at);
    void mapAreaUp();
    int auditionNote() const noexcept { return audition; }
    juce::Rectangle<int> mapArea() const noexcept { return keyMapArea; }

private:
    void withDecoded (const juce::String& path, std::function<void (SampleRef)> then);
    // The key map before an edit, as the undo puts it back.
    void rememberZones (const juce::String& label);
    void dropShownAudio();
    void switchSampleOn();
    void play (int note);
    void refreshScreen() { context.refreshScreen(); }

    PanelContext& context;
    ProcessorLink& link;
    Screen& screen;
    std::function<void()> showWavePage;

    int zone = 0, slices = 16, base = 36;
    SampleRef shownSample; // the audio the waveform shows, for its rate
    WaveformPainter wavePainter;
    ZonePainter zonePainter;
    KeyMapPainter keyMapPainter;
    juce::Rectangle<int> keyMapArea; // where the key map was last drawn
    int audition = -1;
    enum class MapDrag
    {
        none,
        lowEdge,
        highEdge,
        wholeZone,
        root
    } mapDrag = MapDrag::none;
    int mapPressNote = 0, mapStartLow = 0, mapStartHigh = 0, mapStartRoot = 0;
    bool mapDragRemembered = false; // the drag's undo entry is made
    std::unique_ptr<SampleLoader> loader;
    AudioFileChooser audioFileChooser;
    std::unique_ptr<juce::FileChooser> audioChooser;
    std::shared_ptr<bool> token = std::make_shared<bool> (true);
    int zoneRunId = 0, zoneRunZone = -1; // the newest run of zone edits
};
} // namespace tavi::panel
