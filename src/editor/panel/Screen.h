#pragma once

// The panel's display: a status header, the eight cells of the current subpage, a
// footer, and on some subpages a drawing area above a compact row of cells. The cells
// are the controls: the screen finds the cell under the pointer and hands every
// gesture to the editor through callbacks. It owns no parameter state; the editor
// writes the records below twenty times a second and the screen repaints only what
// changed. Message thread only.

#include <array>
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class Screen : public juce::Component,
               public juce::TooltipClient
{
public:
    // What one cell shows.
    struct CellRecord
    {
        juce::String label;
        juce::String valueText;
        bool empty = true;     // nothing to show, takes no input
        bool locked = false;   // the parameter has a lock on the held step
        float fraction = 0.0f; // value bar, 0..1
        bool hasValue = false; // draw a value bar
        bool inactive = false; // drawn dimmed
        bool action = false;   // a press is what the cell does

        bool operator== (const CellRecord&) const = default;
    };
    using CellRecords = std::array<CellRecord, 8>;

    // Header and footer contents.
    struct Status
    {
        juce::String pattern { "A01" }; // "A01", or "A01 > A02" with a queued pattern
        juce::String preset { "INIT" };
        juce::String mode { "GRID" }; // LIVE, STEP, PLAY or GRID
        juce::String tempo { "120.0" };
        juce::String track { "T1" };
        juce::String level { "0.0 dB" };
        int subpageCount = 1;
        int subpage = 0;
        bool playing = false;
        bool recording = false;
        bool sound = false; // the subpage edits the armed track's sound

        bool operator== (const Status&) const = default;
    };

    // Drawing modes.
    static constexpr int kCellsOnly = 0, kEnvelopes = 1, kWaveform = 2, kZoneMap = 3;

    Screen();
    ~Screen() override;

    // Gestures on a cell (c is 0..7).
    std::function<void (int cell)> onPress, onDown, onRelease, onDoubleClick, onAltClick, onMenu;
    // Movement in pixels along the dominant axis, up and right positive; fine = shift held.
    std::function<void (int cell, float delta, bool fine)> onDrag, onWheel;
    // The drawing area's painters, called with the area on the waveform and zone subpages.
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> waveformPainter, zonePainter;
    // Gestures in the drawing area (zone-map subpages). A press the area-down callback
    // does not take falls through to the cells.
    std::function<bool (juce::Point<int>, const juce::MouseEvent&)> onAreaDown;
    std::function<void (juce::Point<int>)> onAreaDrag, onAreaHover;
    std::function<void()> onAreaUp;
    // A screen reader's increment (+1) or decrement (-1) on a cell, or several steps at once.
    std::function<void (int cell, int steps)> onAccessibleStep;

    // The editor's writes; each repaints only what changed.
    void setCells (const CellRecords& records);
    void setStatus (const Status& newStatus);
    void setFocusCell (int cell);
    void setDrawMode (int mode);
    // The step held for locks (selected), or else the step that step record fills next.
    void setStep (bool selected, int step, bool recording = false);
    void setEnvelope (const std::array<float, 8>& values);
    void setEnvelopeTitles (const juce::String& filter, const juce::String& amp);

    const CellRecords& cells() const noexcept { return cellRecords; }
    const Status& status() const noexcept { return stat; }
    int getFocusCell() const noexcept { return focusCell; }
    int getDrawMode() const noexcept { return drawMode; }
    bool isStepSelected() const noexcept { return stepSelected; }
    bool isStepRecording() const noexcept { return stepRecording; }
    int getStep() const noexcept { return step; }
    const std::array<float, 8>& envelope() const noexcept { return envValues; }
    int getHoverCell() const noexcept { return hoverCell; }
    int getDragCell() const noexcept { return dragCell; }
    bool isAreaDragging() const noexcept { return areaDragging; }

    // The zone-map area taking area gestures; empty on other subpages.
    juce::Rectangle<int> getAreaRect() const noexcept { return areaRect; }
    // Where the painters draw on the waveform and zone subpages.
    juce::Rectangle<int> drawingArea() const;
    juce::Rectangle<int> getCellRect (int cell) const;
    // The first non-empty cell whose hit rectangle holds the point, or -1.
    int cellAt (juce::Point<int> p) const;

    // The cell under the pointer by name, with the gestures it takes.
    juce::String getTooltip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The invisible stand-in a screen reader finds at a cell's place: it reads the cell's
    // label and value and steps it through onAccessibleStep. It takes no mouse input and
    // is not in the Tab order.
    class CellProxy : public juce::Component
    {
    public:
        CellProxy (Screen& owner, int cellIndex);
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
        void recordChanged (const CellRecord& before, const CellRecord& now);

    private:
        Screen& screen;
        const int cell;
    };
    CellProxy& cellProxy (int cell) { return *proxies[(size_t) cell]; }

private:
    struct Fonts;

    void layout();
    void layoutText();
    void buildEnvelopePaths();
    void repaintCell (int cell);
    void setHoverCell (int cell);
    void paintFrame (juce::Graphics&) const;
    void paintHeader (juce::Graphics&) const;
    void paintFooter (juce::Graphics&) const;
    void paintGridCell (juce::Graphics&, int cell, bool compact) const;
    void paintEnvelopes (juce::Graphics&) const;
    juce::Rectangle<int> envelopeRow (int row) const;

    CellRecords cellRecords;
    Status stat;
    int focusCell = -1;
    int drawMode = kCellsOnly;
    juce::String envTitles[2] { "ENV FILTER", "ENV AMP" };
    std::array<float, 8> envValues {};
    bool stepSelected = false, stepRecording = false;
    int step = 0;

    juce::Rectangle<int> areaRect;
    std::array<juce::Rectangle<int>, 8> cellRects;
    int hoverCell = -1, dragCell = -1;
    float lastDragX = 0.0f, lastDragY = 0.0f;
    bool areaDragging = false;

    // Text boxes and shapes worked out when their inputs change, not at every paint.
    juce::Rectangle<int> patternBox, presetBox, modeBox, tempoBox, lockBox, trackBox, levelBox;
    juce::String presetUpper, tempoText, trackText, lockText;
    juce::Path envPaths[2];
    std::array<juce::Point<float>, 8> envDots;

    std::unique_ptr<Fonts> fonts;
    std::array<std::unique_ptr<CellProxy>, 8> proxies;
};
} // namespace tavi::panel
