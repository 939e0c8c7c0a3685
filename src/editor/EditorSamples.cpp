// The sampler from the panel: loading a file (dialog or drop), adding, replacing and
// removing zones, slicing, the SOURCE page's two shortcuts, and the gestures on the
// key-map drawing. A ten-minute file takes a while to decode, so decoding runs on the
// loader's worker and the message thread only applies the result; every edit of the key
// map ends in the processor's zone rebuild, which hands the list to the audio thread.

#include "editor/TaviEditor.h"

using namespace tavi;
using namespace tavi::panel;

namespace
{
// A relative path gives an empty File, so names that are not absolute paths never resolve to a
// file on disk.
juce::File asFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// A path that is not absolute is shown as it stands.
juce::String fileNameOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? asFile (path).getFileName() : path;
}

// Zones are named by the file name without its extension: "/samples/Kick.wav" gives "Kick".
std::string zoneName (const juce::String& path)
{
    return (juce::File::isAbsolutePath (path) ? asFile (path).getFileNameWithoutExtension() : path).toStdString();
}

bool ready (const SampleRef& s)
{
    // A sample counts as ready only if it exists, is flagged ready and has at least one frame;
    // every loading path checks this before touching the zones.
    return s != nullptr && s->ready && s->numFrames() > 0;
}

// The page and subpage a name gives, or -1.
std::pair<int, int> subpageNamed (const char* page, const char* sub)
{
    // Linear search of the page table, first by page name and then by subpage name; the first
    // match wins and a missing name gives { -1, -1 }.
    const auto& table = pages();
    for (int p = 0; p < (int) table.size(); ++p)
        if (juce::String (table[(size_t) p].name) == page)
            for (int s = 0; s < (int) table[(size_t) p].subpages.size(); ++s)
                if (juce::String (table[(size_t) p].subpages[(size_t) s].name) == sub)
                    return { p, s };
    return { -1, -1 };
}
} // namespace

//==============================================================================
void TaviEditor::wireSamples()
{
    // The decoder gets its own copy of link and the cancel flag, and does not capture this; the
    // second callback passes each decoded sample to the link, which keeps it.
    sampleLoader = std::make_unique<SampleLoader> (
        [l = link] (const std::string& path, const std::atomic<bool>& cancel) { return l.decodeSample (path, &cancel); },
        [this] (const std::string& path, SampleRef decoded) { return link.keepDecoded (path, std::move (decoded)); });

    // The screen's mouse callbacks on the drawing area are routed to the key-map gestures below.
    screen.onAreaDown = [this] (juce::Point<int> p, const juce::MouseEvent&) { return mapAreaDown (p); };
    screen.onAreaDrag = [this] (juce::Point<int> p) { mapAreaDrag (p); };
    screen.onAreaHover = [this] (juce::Point<int> p) { mapAreaHover (p); };
    screen.onAreaUp = [this] { mapAreaUp(); };
}

bool TaviEditor::isLoadingSample() const noexcept
{
    // Before wireSamples has created the loader, no load can be running, so a null loader reports
    // false.
    return sampleLoader != nullptr && sampleLoader->isBusy();
}

void TaviEditor::withDecoded (const juce::String& path, std::function<void (SampleRef)> then)
{
    const auto p = path.toStdString();
    // A sample the link has already cached runs the callback at once, inside this call; otherwise
    // the callback runs later, when the loader finishes, so callers must work either way.
    if (auto known = link.cachedSample (p))
    {
        then (std::move (known));
        return;
    }
    setHint ("loading " + fileNameOf (path));
    // While the file decodes, the "loading" hint set just above stays on screen.
    sampleLoader->load (p, std::move (then));
}

void TaviEditor::chooseAudioFile (const char* title, std::function<void (const juce::String&)> callback)
{
    // When audioFileChooser is set, it is used instead of the system dialog.
    if (audioFileChooser)
    {
        audioFileChooser (title, std::move (callback));
        return;
    }
    audioChooser = std::make_unique<juce::FileChooser> (title,
                                                        juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                        "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    audioChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [safe = juce::Component::SafePointer<TaviEditor> (this), callback = std::move (callback)] (const juce::FileChooser& chooser) {
        const auto file = chooser.getResult();
        // A cancelled dialog returns an empty File, and the callback is then not called.
        if (safe != nullptr && file != juce::File())
            callback (file.getFullPathName());
    });
}

void TaviEditor::switchSampleOn()
{
    // The switch is read as on at 0.5 or more; a gesture is sent only when the sampler is off.
    if (link.paramValue (pid::sampleOn) < 0.5f)
        link.setParamAsGesture (pid::sampleOn, 1.0f);
}

//==============================================================================
void TaviEditor::loadSample (const juce::String& path)
{
    // path is captured by value because the callback may run after this call has returned.
    withDecoded (path, [this, path] (SampleRef sample) {
        if (! ready (sample))
        {
            setHint ("could not read " + fileNameOf (path));
            return;
        }
        auto& data = link.sampleData();
        SampleZone zone;
        zone.path = path.toStdString();
        zone.name = zoneName (path);
        // Loading replaces every zone with a single zone for this file, and any slicing of an
        // earlier file is forgotten.
        data.zones = { zone };
        data.sliceSourcePath.clear();
        data.sliceMarkers.clear();
        data.sliceBaseNote = 36;
        // The slice base is kept in two places, the sample data and the editor, and both are reset
        // to 36 together.
        sliceBase = 36;
        zoneIndex = 0;
        link.refreshSampleZones();
        setHint ({});
        switchSampleOn();

        // Shows the SAMPLE page on its WAVE subpage when that page exists; if it does not, the
        // page is left as it was.
        const auto [page, wave] = subpageNamed ("SAMPLE", "WAVE");
        if (page >= 0)
        {
            subpageOfPage[(size_t) page] = wave;
            showPage (page);
        }
    });
}

void TaviEditor::addZone (const juce::String& path)
{
    withDecoded (path, [this, path] (SampleRef sample) {
        if (! ready (sample))
        {
            setHint ("could not read " + fileNameOf (path));
            return;
        }
        auto& zones = link.sampleData().zones;
        SampleZone zone;
        zone.path = path.toStdString();
        zone.name = zoneName (path);
        // With a zone selected, the new zone covers one key above it: a selected zone that ends on
        // key 60 gives a new zone with low, high and root all on 61, and one ending on 127 stays
        // at 127.
        if (zoneIndex >= 0 && zoneIndex < (int) zones.size())
        {
            // On the key after the selected zone, in front of the list so it wins there.
            const int key = juce::jlimit (0, 127, (int) zones[(size_t) zoneIndex].keyHigh + 1);
            zone.keyLow = zone.keyHigh = zone.root = key;
        }
        else if (link.paramValue (pid::sampleKeyTrack) < 0.5f)
        {
            // Without key tracking a zone across the keyboard would play one pitch everywhere.
            zone.keyLow = zone.keyHigh = zone.root = 36;
        }
        // The snapshot is taken before the insert, so undo brings back the list as it was without
        // the new zone.
        snapshotZones ("ADD ZONE");
        // Inserted at the front and then selected by setting zoneIndex to 0.
        zones.insert (zones.begin(), zone);
        link.refreshSampleZones();
        zoneIndex = 0;
        setHint ({});
        switchSampleOn();
        refreshScreen();
    });
}

void TaviEditor::replaceZoneFile (const juce::String& path)
{
    // The zone is chosen when the command is given, not when decoding ends, so changing the
    // selection meanwhile does not move the replacement to another zone.
    const int index = zoneIndex;
    if (index < 0 || index >= (int) link.sampleData().zones.size())
        return;
    withDecoded (path, [this, path, index] (SampleRef sample) {
        if (! ready (sample))
        {
            setHint ("could not read " + fileNameOf (path));
            return;
        }
        auto& zones = link.sampleData().zones;
        // The list may have shrunk while the file was decoding, so the index is checked again
        // before it is used.
        if (index >= (int) zones.size())
            return;
        snapshotZones ("REPLACE ZONE");
        auto& zone = zones[(size_t) index];
        zone.path = path.toStdString();
        zone.name = zoneName (path);
        // Frames of the old file mean nothing in the new one; keys, tuning and levels stay.
        zone.start = 0;
        zone.end = -1;
        zone.loopStart = zone.loopEnd = 0;
        link.refreshSampleZones();
        setHint ({});
        refreshScreen();
    });
}

void TaviEditor::removeZone()
{
    // The snapshot is taken even when no zone is selected, so undo is then offered for a removal
    // that changed nothing.
    snapshotZones ("REMOVE ZONE");
    auto& zones = link.sampleData().zones;
    if (zoneIndex >= 0 && zoneIndex < (int) zones.size())
        zones.erase (zones.begin() + zoneIndex);
    link.refreshSampleZones();
    // The selection is clamped into the new list: removing the third of three zones while it is
    // selected moves the selection to the second.
    zoneIndex = zones.empty() ? 0 : juce::jlimit (0, (int) zones.size() - 1, zoneIndex);
    // The waveform held for the old selection is dropped, so the next paint does not show a zone
    // that is gone.
    shownSample.reset();
    wavePainter.dropAudio();
    refreshScreen();
}

void TaviEditor::sliceSample()
{
    const auto& zones = link.sampleData().zones;
    // Slicing always uses the first zone's file.
    if (zones.empty() || zones.front().path.empty())
    {
        setHint ("load a sample first");
        return;
    }
    // The path is copied because the zone list may change before the decode callback runs.
    const auto path = zones.front().path;
    withDecoded (juce::String (path), [this, path] (SampleRef sample) {
        // Starts come back empty either when the sample is not ready or when detection finds
        // nothing; both give the same hint.
        const auto starts = ready (sample) ? detectSlices (*sample, sliceCount) : std::vector<int64_t>();
        if (starts.empty())
        {
            setHint ("slicing failed");
            return;
        }
        auto& data = link.sampleData();
        std::vector<SampleZone> list;
        const int n = (int) starts.size();
        for (int i = 0; i < n; ++i)
        {
            SampleZone z;
            z.path = path;
            // Slices go up the keyboard from sliceBase: a base of 36 with 16 slices fills keys 36
            // to 51, and any slice that would land above 127 is clamped onto 127.
            z.keyLow = z.keyHigh = z.root = juce::jlimit (0, 127, sliceBase + i);
            z.start = starts[(size_t) i];
            // Each slice ends where the next one starts, and the last one ends at the end of the
            // file.
            z.end = i + 1 < n ? starts[(size_t) i + 1] : sample->numFrames();
            z.name = "Slice " + std::to_string (i + 1);
            list.push_back (std::move (z));
        }
        // The file's old zones give way to its slices; other files' zones stay after them.
        for (const auto& z : data.zones)
            if (z.path != path)
                list.push_back (z);
        data.zones = std::move (list);
        data.sliceSourcePath = path;
        // The markers and base note are stored with the zones, so the slicing is kept together
        // with the zones it made.
        data.sliceMarkers = starts;
        data.sliceBaseNote = sliceBase;
        link.refreshSampleZones();
        zoneIndex = 0;
        setHint (juce::String (n) + " slices from " + noteName (sliceBase));
        refreshScreen();
    });
}

void TaviEditor::silenceOtherSources()
{
    // Four oscillators and the three switches after them are turned off, each as a host gesture.
    for (int osc = 0; osc < 4; ++osc)
        link.setParamAsGesture (oscParam (osc, oscField::on), 0.0f);
    for (int sw : { (int) pid::subOn, (int) pid::h1On, (int) pid::noiseOn })
        link.setParamAsGesture (sw, 0.0f);
}

void TaviEditor::cleanSampleVoice()
{
    silenceOtherSources();
    // Filters open and flat, no blend, a plain gate-like amp envelope; the filter
    // levels are the player's own and stay.
    static const std::pair<int, float> clean[] = {
        { pid::sampleOn, 1.0f },
        { pid::fACutoff, 20000.0f },
        { pid::fARes, 0.0f },
        { pid::fAEnv, 0.0f },
        { pid::fAKey, 0.0f },
        { pid::fADrive, 0.0f },
        { pid::fBCutoff, 20000.0f },
        { pid::fBRes, 0.0f },
        { pid::fBEnv, 0.0f },
        { pid::fBKey, 0.0f },
        { pid::fBDrive, 0.0f },
        { pid::blend, 0.0f },
        { pid::envAA, 0.001f },
        { pid::envAD, 10.0f },
        { pid::envAS, 100.0f },
        { pid::envAR, 0.08f },
        { pid::velAmp, 60.0f },
    };
    // Each value is sent as a gesture, one parameter at a time, in the order of the table.
    for (const auto& [index, value] : clean)
        link.setParamAsGesture (index, value);
    setHint ("clean sample voice");
}

bool TaviEditor::pressSampleCell (const Subpage& subpage, int cell)
{
    const juce::String name (subpage.name);
    // The cell is clamped to 0..7 before indexing; the "press" value text marks the key-map cells
    // that act as buttons.
    const bool press = screen.cells()[(size_t) juce::jlimit (0, 7, cell)].valueText == "press";
    // On the plain SOURCE subpage, cell 6 gives a clean sample voice and cell 7 silences the other
    // sources; only those two cells report that they were handled.
    if (name == "SOURCE" && subpage.kind == SubpageKind::plain)
    {
        if (cell == 6)
            cleanSampleVoice();
        else if (cell == 7)
            silenceOtherSources();
        return cell == 6 || cell == 7;
    }
    // Any wave subpage uses cell 6 to load a file and cell 7 to slice it.
    if (subpage.kind == SubpageKind::wave)
    {
        if (cell == 6)
            chooseAudioFile ("Load a sample", [this] (const juce::String& path) { loadSample (path); });
        else if (cell == 7)
            sliceSample();
        return cell == 6 || cell == 7;
    }
    // On key-map subpages, only cells showing "press" act; every other cell falls through to the
    // caller.
    if (subpage.kind != SubpageKind::keyMap || ! press)
        return false;
    if (name == "KEY MAP")
    {
        if (cell == 6)
            chooseAudioFile ("Add a sample as a new zone", [this] (const juce::String& path) { addZone (path); });
        else if (cell == 7)
            removeZone();
        return cell == 6 || cell == 7;
    }
    // On the other key-map subpages, cell 6 replaces the file of the selected zone, and only when
    // a zone is selected.
    if (cell == 6 && zoneIndex >= 0 && zoneIndex < (int) link.sampleData().zones.size())
    {
        chooseAudioFile ("Put a different sample under this zone", [this] (const juce::String& path) { replaceZoneFile (path); });
        return true;
    }
    return false;
}

//==============================================================================
void TaviEditor::snapshotZones (const char* label)
{
    // There is one undo slot, and this overwrites whatever it held before, of any kind.
    undo.kind = UndoSnapshot::zones;
    undo.label = label;
    undo.zoneList = link.sampleData().zones;
    undo.zoneIndex = zoneIndex;
}

void TaviEditor::restoreZones()
{
    link.sampleData().zones = undo.zoneList;
    link.refreshSampleZones();
    const int count = (int) undo.zoneList.size();
    // The restored selection is clamped to the restored list, or set to 0 when the list is empty.
    zoneIndex = count > 0 ? juce::jlimit (0, count - 1, undo.zoneIndex) : 0;
    shownSample.reset();
    wavePainter.dropAudio();
}

//==============================================================================
// The key map's gestures use the geometry of its last paint, so a press lands on the key
// or the zone row drawn under the pointer.
bool TaviEditor::mapAreaDown (juce::Point<int> at)
{
    // Without a key-map subpage showing or a painted area, the press is not claimed, so the screen
    // handles it as usual.
    if (currentSub().subpage.kind != SubpageKind::keyMap || mapArea.isEmpty())
        return false;
    const auto keys = KeyMapPainter::keysFor (mapArea);
    const float x = (float) at.x;
    if (KeyMapPainter::keyboardStrip (mapArea).contains (at))
    {
        // A press on the keyboard strip plays the key under the pointer; while that note sounds,
        // mapAreaDrag slides the audition instead of editing zones.
        audition (keys.noteAt (x));
        return true;
    }

    const auto& zones = link.sampleData().zones;
    const int count = (int) zones.size();
    // zoneAt gives -1 when the press falls below or between rows, and the press is then not
    // claimed.
    const int z = count > 0 ? KeyMapPainter::rowsFor (mapArea, count, zoneIndex).zoneAt (at.y, count) : -1;
    if (z < 0)
        return false;

    // Selecting a different zone drops the waveform shown for the previous one.
    if (z != zoneIndex)
    {
        shownSample.reset();
        wavePainter.dropAudio();
    }
    zoneIndex = z;
    const auto& zone = zones[(size_t) z];
    // The zone's keys at the press are kept so that a whole-zone move is measured from where it
    // began, not from the previous drag step.
    mapStartLow = zone.keyLow;
    mapStartHigh = zone.keyHigh;
    mapStartRoot = zone.root;
    mapPressNote = keys.noteAt (x);

    // The root's edge wins over the zone's own edges; a narrow zone keeps a grip of at
    // least 5 pixels at each end and a wide one at most 12.
    const float k = keys.whiteWidth();
    const float lx = keys.keyLeft (zone.keyLow), hx = keys.keyLeft (zone.keyHigh), rx = keys.keyLeft (zone.root);
    // The drag modes are 4 for the root, 1 for the low edge, 2 for the high edge and 3 for moving
    // the whole zone. Example: a zone drawn from x 100 to 200 gets a grip of 100 × 0.25 = 25,
    // clamped to 12, so a press at x 112 or less drags the low edge, at 188 or more the high edge,
    // and anywhere between moves the zone.
    if (std::abs (x - rx) <= 4.0f)
        mapDragMode = 4;
    else
    {
        const float e = hx + k;
        const float g = juce::jlimit (5.0f, 12.0f, (e - lx) * 0.25f);
        mapDragMode = x <= lx + g ? 1 : (x >= e - g ? 2 : 3);
    }
    refreshScreen();
    return true;
}

void TaviEditor::mapAreaDrag (juce::Point<int> at)
{
    if (mapArea.isEmpty())
        return;
    const auto keys = KeyMapPainter::keysFor (mapArea);
    const int h = keys.noteAt ((float) at.x);
    // While an audition note sounds, a drag never edits zones.
    if (auditionNote >= 0)
    {
        // Sliding along the keyboard plays each key crossed; off the keyboard the note holds.
        if (KeyMapPainter::keyboardStrip (mapArea).contains (at))
            audition (h);
        return;
    }

    auto& zones = link.sampleData().zones;
    if (mapDragMode == 0 || zoneIndex < 0 || zoneIndex >= (int) zones.size())
        return;
    auto& zone = zones[(size_t) zoneIndex];
    const auto before = std::tuple (zone.keyLow, zone.keyHigh, zone.root);
    switch (mapDragMode)
    {
        case 1:
            // The low edge stops at the high key, so the zone never inverts.
            zone.keyLow = juce::jlimit (0, (int) zone.keyHigh, h);
            break;
        case 2:
            // The high edge stays between the low key and 127.
            zone.keyHigh = std::max (std::min (h, 127), (int) zone.keyLow);
            break;
        case 3:
        {
            // The width and the root's offset are kept during a move: a zone on 36–47 with its
            // root on 40, pressed at key 40 and dragged to 45, becomes 41–52 with its root on 45.
            // The low key is clamped to 127 − width so the top edge stays on the keyboard.
            const int width = mapStartHigh - mapStartLow;
            zone.keyLow = juce::jlimit (0, 127 - width, mapStartLow + h - mapPressNote);
            zone.keyHigh = zone.keyLow + width;
            zone.root = juce::jlimit (0, 127, (int) zone.keyLow + mapStartRoot - mapStartLow);
            break;
        }
        case 4:
            zone.root = juce::jlimit (0, 127, h);
            break;
        default:
            break;
    }
    // A drag that does not change a key skips the zone rebuild and the repaint.
    if (before == std::tuple (zone.keyLow, zone.keyHigh, zone.root))
        return;
    link.refreshSampleZones();
    refreshScreen();
}

void TaviEditor::mapAreaHover (juce::Point<int> at)
{
    if (currentSub().subpage.kind != SubpageKind::keyMap || mapArea.isEmpty())
        return;
    screen.setMouseCursor (KeyMapPainter::keyboardStrip (mapArea).contains (at) ? juce::MouseCursor::PointingHandCursor
                                                                                : juce::MouseCursor::LeftRightResizeCursor);
}

void TaviEditor::mapAreaUp()
{
    if (auditionNote >= 0)
    {
        // Releasing stops the audition note, if one is sounding.
        link.panelNoteOff (auditionNote);
        auditionNote = -1;
    }
    // Setting the mode back to 0 makes later drags do nothing until the next press picks a mode.
    mapDragMode = 0;
    refreshScreen();
}

void TaviEditor::audition (int note)
{
    // The same note is not struck again; a new note first releases the old one, so at most one
    // audition note sounds.
    note = juce::jlimit (0, 127, note);
    if (note == auditionNote)
        return;
    if (auditionNote >= 0)
        link.panelNoteOff (auditionNote);
    auditionNote = note;
    link.panelNoteOn (auditionNote);
    refreshScreen();
}
