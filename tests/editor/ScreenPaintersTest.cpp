#include "editor/panel/KeyMapPainter.h"
#include "editor/panel/Screen.h"
#include "editor/panel/WaveformPainter.h"
#include "editor/panel/ZonePainter.h"

#include "PanelShot.h"
#include "params/ParamTable.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

using tavi::LoopMode;
using tavi::panel::KeyMapPainter;
using tavi::panel::KeyStrip;
using tavi::panel::Screen;
using tavi::panel::WaveformPainter;
using tavi::panel::ZonePainter;
using tavi::test::colourNear;
using tavi::test::countNear;
using tavi::test::shoot;
namespace pc = tavi::panel::pc;

namespace
{
using Painter = std::function<void (juce::Graphics&, juce::Rectangle<int>)>;

// Stands in for the screen: its background, and a painter clipped to an area, as the
// screen calls it.
struct Host : juce::Component
{
    std::vector<std::pair<juce::Rectangle<int>, Painter>> painters;

    Host (int w, int h) { setBounds (0, 0, w, h); }
    void add (juce::Rectangle<int> area, Painter p) { painters.emplace_back (area, std::move (p)); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (pc::screenBg);
        for (auto& [area, painter] : painters)
        {
            juce::Graphics::ScopedSaveState keep (g);
            g.reduceClipRegion (area);
            painter (g, area);
        }
    }
};

template <typename P>
Painter painterOf (P& p)
{
    return [&p] (juce::Graphics& g, juce::Rectangle<int> a) { p.paint (g, a); };
}

// The brightest pixel in a rectangle: small text is anti-aliased, so its colour shows in
// the cores of its strokes, never at a point chosen beforehand.
juce::Colour brightest (const tavi::test::PanelShot& s, juce::Rectangle<int> r)
{
    juce::Colour best = s.at ((float) r.getX(), (float) r.getY());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (const auto c = s.at ((float) x, (float) y); c.getPerceivedBrightness() > best.getPerceivedBrightness())
                best = c;
    return best;
}

// Dim text: clearly drawn, yet never brighter than the dim ink (a thin glyph's cores
// may not reach it; white text would pass it).
bool dimInk (juce::Colour px)
{
    return px.getPerceivedBrightness() > 0.25f && px.getPerceivedBrightness() <= pc::screenDim.getPerceivedBrightness() + 0.02f;
}

juce::Colour over (juce::Colour base, juce::Colour c, float alpha)
{
    return base.overlaidWith (c.withAlpha (alpha));
}

// A sine of the given period in frames; a period dividing a column's frames puts the
// peaks of every column at +-amplitude.
juce::AudioBuffer<float> sine (int frames, int period, float amplitude, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, amplitude * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) period));
    return b;
}

WaveformPainter::Snapshot zoneOf (const juce::String& path, int zoneCount = 1)
{
    WaveformPainter::Snapshot s;
    s.path = path;
    s.zoneCount = zoneCount;
    s.samplesFolder = juce::File ("/home/m/.config/KOLT Audio Engineering/TAVI 4000/Samples");
    return s;
}

Screen::CellRecords compactCells (std::initializer_list<std::pair<const char*, const char*>> cells)
{
    Screen::CellRecords rs;
    size_t i = 0;
    for (auto [label, value] : cells)
    {
        auto& r = rs[i++];
        r.label = label;
        r.valueText = value;
        r.empty = false;
        r.hasValue = true;
        r.fraction = 0.4f;
    }
    return rs;
}
} // namespace

//==============================================================================
TEST (WaveformPainter, DrawsPeaksOverThePlayAndLoopRegionsWithSliceLines)
{
    // 64 frames per column at 1000 px, a sine of period 32: every column peaks at +-0.8.
    WaveformPainter w;
    auto snap = zoneOf ("/s/loop.wav");
    snap.start = 8000; // x 125
    snap.end = 56000;  // x 875
    snap.loopMode = LoopMode::forward;
    snap.loopStart = 16000;                   // x 250
    snap.loopEnd = 32000;                     // x 500
    snap.slices = { 0, 20000, 40000, 60000 }; // x 0, 312, 625, 937
    EXPECT_TRUE (w.setSnapshot (snap));
    EXPECT_FALSE (w.setSnapshot (snap));
    EXPECT_TRUE (w.needsAudio());
    EXPECT_TRUE (w.setAudio (sine (64000, 32, 0.8f), 44100.0, "/s/loop.wav"));
    EXPECT_FALSE (w.needsAudio());

    Host host (1000, 100);
    host.add ({ 0, 0, 1000, 100 }, painterOf (w));
    const auto shot = shoot (host);

    const auto bg = pc::screenBg;
    const auto play = over (bg, pc::accent, 0.16f);
    const auto loop = over (play, pc::green, 0.18f);
    const auto wave = [] (juce::Colour under) { return over (under, pc::screenFg, 0.9f); };
    // Half-height 49 around y 50: the columns run from y 10 to 89.
    EXPECT_TRUE (colourNear (shot.at (50, 5), bg));
    EXPECT_TRUE (colourNear (shot.at (50, 50), wave (bg)));
    EXPECT_TRUE (colourNear (shot.at (50, 12), wave (bg)));
    EXPECT_TRUE (colourNear (shot.at (50, 87), wave (bg)));
    EXPECT_TRUE (colourNear (shot.at (50, 8), bg));
    EXPECT_TRUE (colourNear (shot.at (50, 92), bg));
    EXPECT_TRUE (colourNear (shot.at (124, 5), bg));
    EXPECT_TRUE (colourNear (shot.at (125, 5), play));
    EXPECT_TRUE (colourNear (shot.at (200, 95), play));
    EXPECT_TRUE (colourNear (shot.at (400, 5), loop));
    EXPECT_TRUE (colourNear (shot.at (400, 50), wave (loop)));
    EXPECT_TRUE (colourNear (shot.at (874, 5), play));
    EXPECT_TRUE (colourNear (shot.at (875, 5), bg));
    // Slice lines run the full height, one pixel wide, over the regions.
    for (float y : { 2.0f, 97.0f })
    {
        EXPECT_TRUE (colourNear (shot.at (0, y), over (bg, pc::accent, 0.75f)));
        EXPECT_TRUE (colourNear (shot.at (312, y), over (loop, pc::accent, 0.75f)));
        EXPECT_TRUE (colourNear (shot.at (625, y), over (play, pc::accent, 0.75f)));
        EXPECT_TRUE (colourNear (shot.at (937, y), over (bg, pc::accent, 0.75f)));
        EXPECT_TRUE (colourNear (shot.at (626, y), play));
    }

    // A loop whose start is not before its end, or a loop switched off, draws no loop.
    for (auto [mode, ls, le] : { std::tuple { LoopMode::forward, 32000, 16000 }, std::tuple { LoopMode::off, 16000, 32000 } })
    {
        auto s = snap;
        s.loopMode = mode;
        s.loopStart = ls;
        s.loopEnd = le;
        w.setSnapshot (s);
        EXPECT_TRUE (colourNear (shoot (host).at (400, 5), play));
    }

    // The panel's own screen, with its compact cells, as a musician sees it.
    Screen screen;
    screen.setBounds (0, 0, 1396, 180);
    screen.setDrawMode (Screen::kWaveform);
    screen.setCells (compactCells ({ { "ZONE", "1/4" }, { "START", "8000" }, { "END", "56000" }, { "LOOP", "FWD" }, { "SLICES", "4" }, { "BASE", "C1" }, { "SLICE", "GO" } }));
    // Eight decaying hits read more like a loop than a steady tone.
    juce::AudioBuffer<float> hits (1, 64000);
    for (int i = 0; i < 64000; ++i)
    {
        const float t = (float) (i % 8000);
        hits.setSample (0, i, 0.9f * std::exp (-t / 1500.0f) * std::sin (juce::MathConstants<float>::twoPi * t / 40.0f));
    }
    w.setSnapshot (snap);
    w.setAudio (hits, 44100.0, "/s/loop.wav");
    screen.waveformPainter = painterOf (w);
    const auto onScreen = shoot (screen, 1.0f, "painter-waveform");
    const auto area = screen.drawingArea();
    EXPECT_TRUE (colourNear (onScreen.at ((float) area.getX() + 50, (float) area.getCentreY()), wave (bg)));
    EXPECT_TRUE (colourNear (onScreen.at ((float) area.getX() + 0.4f * (float) area.getWidth(), (float) area.getY() + 1), loop));
}

TEST (WaveformPainter, TextsWithoutAudio)
{
    struct Case
    {
        const char* name;
        WaveformPainter::Snapshot snap;
        juce::StringArray lines;
    };
    const auto samples = zoneOf ("").samplesFolder;
    auto hinted = zoneOf ("/s/kick.wav");
    hinted.hint = "Could not read kick.wav";
    const Case cases[] {
        { "hint first", hinted, { "COULD NOT READ KICK.WAV" } },
        { "no zones", zoneOf ("", 0), { "DROP AN AUDIO FILE ON THE PANEL, OR PRESS REPLACE ALL" } },
        { "in a samples subfolder", zoneOf (samples.getChildFile ("Drums/808").getChildFile ("kick.wav").getFullPathName(), 1), { "SAMPLE NOT FOUND:  KICK.WAV", "1 ZONE IS WAITING FOR IT IN THE PLUG-IN'S SAMPLES FOLDER:  DRUMS/808" } },
        { "in the samples folder itself", zoneOf (samples.getChildFile ("pad.wav").getFullPathName(), 2), { "SAMPLE NOT FOUND:  PAD.WAV", "2 ZONES ARE WAITING FOR IT IN THE PLUG-IN'S SAMPLES FOLDER" } },
        { "elsewhere", zoneOf ("/Volumes/Archive/Loops/break.aif", 3), { "SAMPLE NOT FOUND:  BREAK.AIF", "3 ZONES ARE WAITING FOR IT IN THE FOLDER  LOOPS" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WaveformPainter w;
        w.setSnapshot (c.snap);
        EXPECT_EQ (w.messageLines(), c.lines);
    }

    // Audio for another file, or a decode that failed, is no audio.
    WaveformPainter w;
    w.setSnapshot (zoneOf ("/s/kick.wav"));
    w.setAudio (sine (4000, 40, 0.5f), 44100.0, "/s/snare.wav");
    EXPECT_TRUE (w.needsAudio());
    auto failed = std::make_shared<tavi::LoadedSample>();
    failed->error = "File not found: /s/kick.wav";
    EXPECT_TRUE (w.setAudio (failed, "/s/kick.wav"));
    EXPECT_FALSE (w.needsAudio());
    EXPECT_FALSE (w.hasAudio());
    EXPECT_EQ (w.messageLines()[0], "SAMPLE NOT FOUND:  KICK.WAV");

    // Centred in the area: the missing-file line in the accent, the second line dim;
    // the key map's empty text sits under its keyboard, or on a plate over it when the
    // area is the screen's short one.
    WaveformPainter noZones, missing;
    noZones.setSnapshot (zoneOf ("", 0));
    missing.setSnapshot (zoneOf ("/Volumes/Archive/Loops/break.aif", 3));
    KeyMapPainter tall, shortMap;
    Host host (1368, 42 * 3 + 120 + 3 * 8);
    host.add ({ 0, 0, 1368, 42 }, painterOf (noZones));
    host.add ({ 0, 50, 1368, 42 }, painterOf (missing));
    host.add ({ 0, 100, 1368, 42 }, painterOf (shortMap));
    host.add ({ 0, 150, 1368, 120 }, painterOf (tall));
    const auto shot = shoot (host, 1.0f, "painter-empty");

    EXPECT_TRUE (colourNear (brightest (shot, { 500, 14, 368, 14 }), pc::screenDim, 30));
    EXPECT_TRUE (colourNear (brightest (shot, { 0, 0, 300, 42 }), pc::screenBg));
    EXPECT_GT (countNear (shot, { 400, 57, 568, 14 }, pc::accent), 20);
    EXPECT_EQ (countNear (shot, { 400, 57, 568, 14 }, pc::screenDim, 12), 0);
    EXPECT_TRUE (colourNear (brightest (shot, { 300, 71, 768, 14 }), pc::screenDim, 30));
    EXPECT_TRUE (colourNear (brightest (shot, { 560, 115, 250, 12 }), pc::screenDim, 30)); // on the plate
    EXPECT_TRUE (colourNear (brightest (shot, { 400, 150 + 34, 568, 86 }), pc::screenDim, 30));
}

TEST (WaveformPainter, OneFrameSilentAndStereoFilesDraw)
{
    auto loaded = [] (std::vector<std::vector<float>> channels) {
        auto s = std::make_shared<tavi::LoadedSample>();
        s->channels = std::move (channels);
        s->ready = true;
        return s;
    };
    struct Case
    {
        const char* name;
        tavi::SampleRef sample;
        int top, bottom; // rows the columns cover in a 100 px area, centre 50, half-height 49
    };
    const Case cases[] {
        { "one frame", loaded ({ { 0.5f } }), 25, 25 },
        { "silence", loaded ({ std::vector<float> (50000, 0.0f) }), 50, 50 },
        { "stereo: both channels count", loaded ({ std::vector<float> (3000, 0.5f), std::vector<float> (3000, -0.5f) }), 25, 74 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WaveformPainter w;
        w.setSnapshot (zoneOf ("/s/x.wav"));
        w.setAudio (c.sample, "/s/x.wav");
        ASSERT_TRUE (w.hasAudio());
        Host host (300, 100);
        host.add ({ 0, 0, 300, 100 }, painterOf (w));
        const auto shot = shoot (host);
        const auto line = over (pc::screenBg.overlaidWith (pc::accent.withAlpha (0.16f)), pc::screenFg, 0.9f);
        for (int x : { 0, 150, 299 })
        {
            EXPECT_TRUE (colourNear (shot.at ((float) x, (float) c.top), line)) << x;
            EXPECT_TRUE (colourNear (shot.at ((float) x, (float) c.bottom), line)) << x;
            EXPECT_FALSE (colourNear (shot.at ((float) x, (float) c.top - 1), line, 40)) << x;
            EXPECT_FALSE (colourNear (shot.at ((float) x, (float) c.bottom + 1), line, 40)) << x;
        }
    }

    // A file without frames is no audio: the text says the sample is missing.
    WaveformPainter w;
    w.setSnapshot (zoneOf ("/s/x.wav"));
    w.setAudio (juce::AudioBuffer<float> (1, 0), 44100.0, "/s/x.wav");
    EXPECT_FALSE (w.hasAudio());
    Host host (300, 100);
    host.add ({ 0, 0, 300, 100 }, painterOf (w));
    EXPECT_GT (countNear (shoot (host), { 0, 0, 300, 100 }, pc::accent), 0);
}

TEST (WaveformPainter, ATenMinuteFileIsReadOnceAndItsColumnsOncePerWidth)
{
    WaveformPainter w;
    w.setSnapshot (zoneOf ("/s/set.wav"));
    auto ten = std::make_shared<tavi::LoadedSample>();
    ten->channels.assign (1, std::vector<float> (44100 * 600));
    for (size_t i = 0; i < ten->channels[0].size(); i += 997)
        ten->channels[0][i] = (i / 997) % 2 == 0 ? 0.7f : -0.7f;
    ten->ready = true;
    EXPECT_TRUE (w.setAudio (ten, "/s/set.wav"));
    EXPECT_FALSE (w.setAudio (ten, "/s/set.wav"));
    EXPECT_EQ (w.audioScans(), 1);
    EXPECT_EQ (w.columnBuilds(), 0);

    juce::Image image (juce::Image::ARGB, 1400, 60, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    for (int width : { 1368, 1368, 1000, 1000, 1368 })
        w.paint (g, { 0, 0, width, 60 });
    EXPECT_EQ (w.audioScans(), 1);
    EXPECT_EQ (w.columnBuilds(), 3);

    // Moving the play region or the loop changes no peaks.
    auto s = w.snapshot();
    s.start = 44100 * 60;
    s.loopMode = LoopMode::pingPong;
    s.loopEnd = 44100 * 120;
    EXPECT_TRUE (w.setSnapshot (s));
    image.clear (image.getBounds());
    w.paint (g, { 0, 0, 1368, 60 });
    EXPECT_EQ (w.audioScans(), 1);
    EXPECT_EQ (w.columnBuilds(), 3);
    // Every column reaches the clicks (+-0.7: rows 9 to 51), wherever they fall in the
    // summary's blocks; above them only the play region.
    for (int x : { 137, 700, 1367 })
    {
        EXPECT_GT (image.getPixelAt (x, 10).getAlpha(), 200) << x;
        EXPECT_GT (image.getPixelAt (x, 50).getAlpha(), 200) << x;
        EXPECT_LT (image.getPixelAt (x, 5).getAlpha(), 100) << x;
    }
}

TEST (WaveformPainter, SnapshotFromTheKeyMap)
{
    tavi::SampleData data;
    EXPECT_EQ (WaveformPainter::makeSnapshot (data, 0, {}).zoneCount, 0);

    tavi::SampleZone a, b;
    a.path = "/s/break.wav";
    a.start = 100;
    a.end = 9000;
    a.loopMode = LoopMode::forward;
    a.loopStart = 200;
    a.loopEnd = 800;
    b.path = "/s/pad.wav";
    data.zones = { a, b };
    data.sliceSourcePath = "/s/break.wav";
    data.sliceMarkers = { 0, 4500 };

    const auto s0 = WaveformPainter::makeSnapshot (data, 0, "hint");
    EXPECT_EQ (s0.path, "/s/break.wav");
    EXPECT_EQ (s0.zoneCount, 2);
    EXPECT_EQ (s0.hint, "hint");
    EXPECT_EQ (s0.start, 100);
    EXPECT_EQ (s0.end, 9000);
    EXPECT_EQ (s0.loopMode, LoopMode::forward);
    EXPECT_EQ (s0.loopStart, 200);
    EXPECT_EQ (s0.loopEnd, 800);
    EXPECT_EQ (s0.slices, (std::vector<int64_t> { 0, 4500 }));
    // The slices belong to the sliced file only; an index past the list takes the last zone.
    const auto s1 = WaveformPainter::makeSnapshot (data, 7, {});
    EXPECT_EQ (s1.path, "/s/pad.wav");
    EXPECT_TRUE (s1.slices.empty());
    EXPECT_TRUE (WaveformPainter::defaultSamplesFolder().getFullPathName().endsWith ("KOLT Audio Engineering/TAVI 4000/Samples"));
}

//==============================================================================
namespace
{
ZonePainter::Snapshot zoneSnap (int pair)
{
    ZonePainter::Snapshot s;
    s.pair = pair;
    s.osc[0] = { 48, 72, 12, 0, true }; // fade in over an octave
    s.osc[1] = { 36, 84, 0, 12, true }; // fade out over an octave
    s.osc[2] = { 60, 96, 6, 6, false }; // off
    s.osc[3] = { 0, 127, 0, 0, true };  // everything
    return s;
}
} // namespace

TEST (ZonePainter, KeyboardLanesTrapezoidsAndLabels)
{
    // 1000 px: white keys of 20. Height 138: keys 30, gap 6, lanes of 25.5 starting at 36,
    // each drawn 21.5 high from 2 px into its slot.
    ZonePainter z;
    EXPECT_TRUE (z.setSnapshot (zoneSnap (0)));
    EXPECT_FALSE (z.setSnapshot (zoneSnap (0)));
    Host host (1000, 138);
    host.add ({ 0, 0, 1000, 138 }, painterOf (z));
    const auto shot = shoot (host, 1.0f, "painter-zones-tall");
    const auto bg = pc::screenBg;

    // Keys: C0 (note 24) white at 0..18 with a pixel gap, C#0 black from 14 for 12 px, 18.6 high.
    EXPECT_TRUE (colourNear (shot.at (2, 25), KeyStrip::whiteColour));
    EXPECT_TRUE (colourNear (shot.at (19, 25), bg));
    EXPECT_TRUE (colourNear (shot.at (20, 5), KeyStrip::blackColour));
    EXPECT_TRUE (colourNear (shot.at (20, 25), KeyStrip::whiteColour));
    EXPECT_TRUE (colourNear (shot.at (998, 25), KeyStrip::whiteColour));             // C7 (note 108), the 50th key
    EXPECT_GT (countNear (shot, { 0, 18, 19, 12 }, KeyStrip::labelColour, 40), 3);   // "C0"
    EXPECT_GT (countNear (shot, { 140, 18, 19, 12 }, KeyStrip::labelColour, 40), 3); // "C1"
    EXPECT_EQ (countNear (shot, { 20, 20, 119, 10 }, KeyStrip::labelColour, 20), 0);

    // Lane 1 (oscillator 1, current pair): 48 is white key 14 (x 280), 60 is 21 (x 420),
    // 72's right edge 580; top at y 41, bottom 56.5.
    const auto strong = [&] (juce::Colour c) { return over (bg, c, (float) 0x38 / 255.0f); };
    EXPECT_TRUE (colourNear (shot.at (500, 49), strong (pc::accent)));
    EXPECT_TRUE (colourNear (shot.at (300, 44), bg)); // left of the fade-in slope
    EXPECT_TRUE (colourNear (shot.at (400, 52), strong (pc::accent)));
    EXPECT_TRUE (colourNear (shot.at (590, 49), bg));
    EXPECT_TRUE (colourNear (shot.at (500, 59), pc::lineSoft)); // the guide under the lane
    // Lane 2 (oscillator 2): the top edge at y 66.5 is a full pixel of outline.
    EXPECT_TRUE (colourNear (shot.at (300, 66), over (over (bg, pc::accent, 0x38 / 510.0f), pc::accent, (float) 0xf2 / 255.0f), 6));
    // Lane 3 (oscillator 3, off, other pair): faint and grey.
    EXPECT_TRUE (colourNear (shot.at (600, 100), over (bg, pc::dim, (float) 0x14 / 255.0f)));
    // Labels: the current pair in white, the others dim, "off" for oscillator 3.
    EXPECT_TRUE (colourNear (brightest (shot, { 6, 38, 40, 22 }), pc::screenFg, 40));
    EXPECT_TRUE (dimInk (brightest (shot, { 6, 89, 80, 22 })));
    EXPECT_TRUE (dimInk (brightest (shot, { 50, 89, 40, 22 }))); // "off" after "OSC 3"

    // The other subpage swaps the strong pair.
    z.setSnapshot (zoneSnap (1));
    const auto other = shoot (host);
    EXPECT_TRUE (colourNear (other.at (500, 49), over (bg, pc::accent, (float) 0x14 / 255.0f)));
    EXPECT_TRUE (colourNear (other.at (600, 100), over (bg, pc::dim, (float) 0x38 / 255.0f)));
}

TEST (ZonePainter, ZoneEdgesFollowKeysAndFades)
{
    struct Case
    {
        const char* name;
        ZonePainter::Osc osc;
        float left, right; // the zone's extent in a 1000 px area (white keys of 20)
        float topLeft, topRight;
    };
    const Case cases[] {
        { "whole range clamps to the keyboard", { 0, 127, 0, 0, true }, 0, 1000, 0, 1000 },
        { "black high key ends at its own edge", { 48, 61, 0, 0, true }, 280, 446, 280, 446 },
        { "fades longer than the zone end at its edge", { 60, 64, 12, 12, true }, 420, 480, 480, 480 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZonePainter z;
        auto s = zoneSnap (0);
        s.osc[0] = c.osc;
        z.setSnapshot (s);
        juce::Image image (juce::Image::ARGB, 1000, 138, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        z.paint (g, { 0, 0, 1000, 138 });
        const auto& shape = z.zoneShape (0);
        const auto bounds = shape.getBounds();
        EXPECT_NEAR (bounds.getX(), juce::jmin (c.left, c.topLeft), 0.01f);
        EXPECT_NEAR (bounds.getRight(), juce::jmax (c.right, c.topRight), 0.01f);
        // The top edge's ends, read where the path crosses just under the top.
        const float top = z.lane (0).getY() + 3.0f;
        EXPECT_TRUE (shape.contains (c.topLeft + 0.5f, top + 0.2f) || c.topLeft >= c.topRight);
        EXPECT_FALSE (shape.contains (c.topRight + 0.5f, top + 0.2f));
    }

    // The screen's own drawing area is too short for lanes: only the keyboard draws.
    ZonePainter z;
    z.setSnapshot (zoneSnap (0));
    Screen screen;
    screen.setBounds (0, 0, 1396, 180);
    screen.setDrawMode (Screen::kZoneMap);
    screen.setCells (compactCells ({ { "LO", "C2" }, { "FADE IN", "12" }, { "HI", "C4" }, { "FADE OUT", "off" }, { "LO", "C1" }, { "FADE IN", "off" }, { "HI", "C6" }, { "FADE OUT", "12" } }));
    screen.zonePainter = painterOf (z);
    const auto shot = shoot (screen, 1.0f, "painter-zones");
    EXPECT_TRUE (z.lane (0).isEmpty());
    const auto area = screen.drawingArea();
    EXPECT_TRUE (colourNear (shot.at ((float) area.getX() + 2, (float) area.getY() + 25), KeyStrip::whiteColour));
}

TEST (ZonePainter, SnapshotFromParameters)
{
    std::array<float, tavi::kNumParams> raw {};
    for (int i = 0; i < tavi::kNumParams; ++i)
        raw[(size_t) i] = tavi::paramDefault (i);
    raw[(size_t) tavi::oscParam (2, tavi::oscField::on)] = 1.0f;
    raw[(size_t) tavi::oscZoneParam (2, tavi::zoneField::keyLo)] = 40.0f;
    raw[(size_t) tavi::oscZoneParam (2, tavi::zoneField::keyHi)] = 90.0f;
    raw[(size_t) tavi::oscZoneParam (2, tavi::zoneField::fadeIn)] = 7.0f;
    raw[(size_t) tavi::oscZoneParam (2, tavi::zoneField::fadeOut)] = 3.0f;
    raw[(size_t) tavi::oscParam (3, tavi::oscField::on)] = 0.0f;
    const auto s = ZonePainter::makeSnapshot ([&] (int i) { return raw[(size_t) i]; }, 1);
    EXPECT_EQ (s.pair, 1);
    EXPECT_EQ (s.osc[2], (ZonePainter::Osc { 40, 90, 7, 3, true }));
    EXPECT_FALSE (s.osc[3].on);
    EXPECT_EQ (s.osc[0].keyLow, 0);
    EXPECT_EQ (s.osc[0].keyHigh, 127);
}

//==============================================================================
namespace
{
KeyMapPainter::Snapshot mapSnap()
{
    KeyMapPainter::Snapshot s;
    s.zones = { { 36, 47, 0, 127, "Kick" }, { 48, 59, 64, 127, "Snare" }, { 60, 60, 0, 127, "Slice 3" } };
    s.selected = 1;
    return s;
}
} // namespace

TEST (KeyMapPainter, KeysZoneBarsAndTheAuditionKey)
{
    // 1040 px: 52 white keys of 20. Height 120: rows from y 40 over 80 px, 18 high for three zones.
    KeyMapPainter m;
    auto snap = mapSnap();
    snap.auditionNote = 64; // E: white
    EXPECT_TRUE (m.setSnapshot (snap));
    EXPECT_FALSE (m.setSnapshot (snap));
    Host host (1040, 120);
    const juce::Rectangle<int> area { 0, 0, 1040, 120 };
    host.add (area, painterOf (m));
    const auto shot = shoot (host, 1.0f, "painter-keymap-tall");
    const auto bg = pc::screenBg;
    EXPECT_EQ (m.lastArea(), area);

    // The keyboard: A0 at 0, C8 the last key; E3 (64) lit.
    const auto& keys = m.keys();
    EXPECT_FLOAT_EQ (keys.keyLeft (21), 0.0f);
    EXPECT_FLOAT_EQ (keys.keyLeft (108), 1020.0f);
    EXPECT_FLOAT_EQ (keys.keyLeft (36), 180.0f);
    EXPECT_TRUE (colourNear (shot.at (2, 30), KeyStrip::whiteColour));
    EXPECT_TRUE (colourNear (shot.at (keys.keyLeft (64) + 10, 30), pc::accent));
    EXPECT_TRUE (colourNear (shot.at (keys.keyLeft (62) + 3, 30), KeyStrip::whiteColour));
    EXPECT_TRUE (colourNear (shot.at (keys.keyLeft (61) + 6, 8), KeyStrip::blackColour));

    // Rows of 18 from y 40; bars inset half a pixel so their outlines are whole pixels.
    const auto b0 = m.bar (0), b1 = m.bar (1), b2 = m.bar (2);
    EXPECT_NEAR (b0.getX(), 180.5f, 0.01f);
    EXPECT_NEAR (b0.getY(), 41.5f, 0.01f);
    EXPECT_NEAR (b1.getY(), 59.5f, 0.01f);
    EXPECT_NEAR (b2.getRight(), keys.keyLeft (60) + 20.0f - 0.5f, 0.01f); // one key: a white key wide
    EXPECT_TRUE (m.bar (3).isEmpty());
    // Fills: the selected zone 35 %, the others 12 %; the outline's alpha follows the
    // velocity span (the selected zone spans half the velocities).
    EXPECT_TRUE (colourNear (shot.at (b0.getRight() - 4, b0.getCentreY()), over (bg, pc::accent, 0.12f)));
    EXPECT_TRUE (colourNear (shot.at (b1.getRight() - 4, b1.getCentreY()), over (bg, pc::accent, 0.35f)));
    EXPECT_TRUE (colourNear (shot.at (b0.getCentreX(), std::floor (b0.getY())), over (over (bg, pc::accent, 0.06f), pc::accent, 1.0f), 8));
    const auto b1Top = shot.at (b1.getCentreX(), std::floor (b1.getY()));
    EXPECT_TRUE (colourNear (b1Top, over (over (bg, pc::accent, 0.175f), pc::accent, 0.3f + 0.7f * 64.0f / 128.0f), 10));
    EXPECT_TRUE (colourNear (shot.at (b1.getRight() + 3, b1.getCentreY()), bg));
    // Labels: the selected zone's white, the others' dim.
    EXPECT_TRUE (colourNear (brightest (shot, b1.toNearestInt().reduced (2).withWidth (30)), pc::screenFg, 40));
    EXPECT_TRUE (dimInk (brightest (shot, b0.toNearestInt().reduced (2).withWidth (30))));

    // A black audition key: the accent's dim form; the white one goes back.
    snap.auditionNote = 61;
    EXPECT_TRUE (m.setSnapshot (snap));
    const auto black = shoot (host);
    EXPECT_TRUE (colourNear (black.at (keys.keyLeft (61) + 6, 8), pc::accentDim));
    EXPECT_TRUE (colourNear (black.at (keys.keyLeft (64) + 10, 30), KeyStrip::whiteColour));

    // On the screen's own drawing area: the keyboard, and one row under it.
    Screen screen;
    screen.setBounds (0, 0, 1396, 180);
    screen.setDrawMode (Screen::kZoneMap);
    screen.setCells (compactCells ({ { "ZONE", "2/3" }, { "LOW", "C2" }, { "HIGH", "B2" }, { "ROOT", "C3" }, { "TUNE", "0" }, { "GAIN", "0.0 dB" }, { "PAN", "C" }, { "NAME", "Snare" } }));
    screen.zonePainter = painterOf (m);
    shoot (screen, 1.0f, "painter-keymap");
    EXPECT_EQ (m.lastArea(), screen.drawingArea());
}

TEST (KeyMapPainter, RowWindowFollowsTheSelectedZone)
{
    struct Case
    {
        int height, zones, selected;
        int rowHeight, visible, first;
    };
    const Case cases[] {
        { 120, 3, 1, 18, 4, 0 },   // few zones: tall rows, all shown
        { 120, 20, 0, 9, 8, 0 },   // many: rows of 9, a window of 8
        { 120, 20, 10, 9, 8, 6 },  // centred on the selection
        { 120, 20, 19, 9, 8, 12 }, // clamped at the end
        { 42, 5, 3, 9, 1, 3 },     // the screen's short area: one row
        { 30, 2, 1, 9, 1, 1 },     // no room at all still shows one
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " px, " + juce::String (c.zones) + " zones, selected " + juce::String (c.selected));
        const juce::Rectangle<int> area { 10, 20, 1040, c.height };
        const auto rows = KeyMapPainter::rowsFor (area, c.zones, c.selected);
        EXPECT_EQ (rows.top, 60);
        EXPECT_EQ (rows.rowHeight, c.rowHeight);
        EXPECT_EQ (rows.visible, c.visible);
        EXPECT_EQ (rows.first, c.first);
        EXPECT_EQ (rows.zoneAt (rows.top - 1, c.zones), -1);
        EXPECT_EQ (rows.zoneAt (rows.top, c.zones), c.first);
        EXPECT_EQ (rows.zoneAt (rows.top + c.visible * c.rowHeight, c.zones), -1);
    }

    // The painted window is the one the gestures compute, and its labels are those zones'.
    KeyMapPainter m;
    KeyMapPainter::Snapshot s;
    for (int i = 0; i < 20; ++i)
        s.zones.push_back ({ 36 + i, 36 + i, 0, 127, "Slice " + juce::String (i + 1) });
    s.selected = 10;
    m.setSnapshot (s);
    juce::Image image (juce::Image::ARGB, 1100, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    m.paint (g, { 10, 20, 1040, 120 });
    const auto rows = KeyMapPainter::rowsFor (m.lastArea(), 20, 10);
    const auto keys = KeyMapPainter::keysFor (m.lastArea());
    for (int r = 0; r < 8; ++r)
    {
        EXPECT_NEAR (m.bar (r).getX(), keys.keyLeft (36 + rows.first + r) + 0.5f, 0.01f) << r;
        EXPECT_NEAR (m.bar (r).getY(), (float) (rows.top + r * rows.rowHeight) + 1.5f, 0.01f) << r;
    }
    EXPECT_TRUE (m.bar (8).isEmpty());

    // Notes under the pointer: the highest whose left edge is at or left of x.
    EXPECT_EQ (keys.noteAt (5.0f), 21);
    EXPECT_EQ (keys.noteAt (10.0f + 20.0f * 2 + 15.0f), 25); // C#1 starts 0.7 of a key into C1
    EXPECT_EQ (keys.noteAt (10.0f + 20.0f * 3 + 1.0f), 26);  // D1, though under C#1's black key
    EXPECT_EQ (keys.noteAt (2000.0f), 108);
}

TEST (KeyMapPainter, SnapshotFromTheKeyMap)
{
    tavi::SampleData data;
    tavi::SampleZone a, b;
    a.path = "/s/Drums/kick 01.wav";
    a.keyLow = 36;
    a.keyHigh = 40;
    a.velocityLow = 10;
    a.velocityHigh = 90;
    b.path = "/s/break.wav";
    b.name = "Slice 2";
    data.zones = { a, b };
    const auto s = KeyMapPainter::makeSnapshot (data, 1, 61);
    ASSERT_EQ (s.zones.size(), 2u);
    EXPECT_EQ (s.zones[0], (KeyMapPainter::Zone { 36, 40, 10, 90, "kick 01" }));
    EXPECT_EQ (s.zones[1].name, "Slice 2");
    EXPECT_EQ (s.selected, 1);
    EXPECT_EQ (s.auditionNote, 61);
}
