/*
 * Carries out the panel's sampler commands and key-map gestures on the shared sample data. Every
 * change to the zones takes two steps: rememberZones records an undo entry holding the current key
 * map and selection, then link.editSampleData applies the edit. Commands that need a file's audio
 * go through withDecoded, which answers at once from the link's cache or later from the
 * SampleLoader's worker, so their callbacks recheck what they rely on. The key map's gestures
 * hit-test against the area its painter last drew. An auditioned note stays held until the pointer
 * lifts or another key is played.
 */
#include "editor/SampleActions.h"

#include "params/ParamTable.h"

namespace tavi::panel
{
namespace
{
// A relative path gives an empty juce::File; fileNameOf and zoneName then use the path string
// itself.
juce::File asFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::String fileNameOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? asFile (path).getFileName() : path;
}

std::string zoneName (const juce::String& path)
{
    return (juce::File::isAbsolutePath (path) ? asFile (path).getFileNameWithoutExtension() : path).toStdString();
}

// A null sample, one not yet ready, and one with no frames all count as unreadable.
bool ready (const SampleRef& s)
{
    return s != nullptr && s->ready && s->numFrames() > 0;
}
} // namespace

//==============================================================================
SampleActions::SampleActions (PanelContext& panelContext, Screen& panelScreen, std::function<void()> showWave)
    : context (panelContext), link (panelContext.link), screen (panelScreen), showWavePage (std::move (showWave))
{
    // The first callback decodes on the loader's worker and can be cancelled through its flag; the
    // second hands each decoded sample to the link to keep.
    loader = std::make_unique<SampleLoader> (
        [l = link] (const std::string& path, const std::atomic<bool>& cancel) { return l.decodeSample (path, &cancel); },
        [this] (const std::string& path, SampleRef decoded) { return link.keepDecoded (path, std::move (decoded)); });
}

SampleActions::~SampleActions()
{
    // A key still auditioned when this object goes away is released here, so no note hangs.
    if (audition >= 0)
        link.panelNoteOff (audition);
}

bool SampleActions::isLoading() const noexcept
{
    return loader != nullptr && loader->isBusy();
}

void SampleActions::withDecoded (const juce::String& path, std::function<void (SampleRef)> then)
{
    const auto p = path.toStdString();
    // A cached sample runs the callback at once, before withDecoded returns; otherwise the hint
    // shows until the loader calls back.
    if (auto known = link.cachedSample (p))
    {
        then (std::move (known));
        return;
    }
    context.hint ("loading " + fileNameOf (path));
    loader->load (p, std::move (then));
}

void SampleActions::chooseAudioFile (const char* title, std::function<void (const juce::String&)> callback)
{
    // An installed chooser replaces the dialog entirely.
    if (audioFileChooser)
    {
        audioFileChooser (title, std::move (callback));
        return;
    }
    // The chooser is held as a member so the asynchronous dialog lives while it is open; a new
    // call replaces it.
    audioChooser = std::make_unique<juce::FileChooser> (title,
                                                        juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                        "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    audioChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [alive = std::weak_ptr<bool> (token), callback = std::move (callback)] (const juce::FileChooser& chooser) {
        const auto file = chooser.getResult();
        // The weak token expires when this object is destroyed, so a late answer does nothing. A
        // cancelled dialog gives an empty File, which is ignored too.
        if (! alive.expired() && file != juce::File())
            callback (file.getFullPathName());
    });
}

void SampleActions::switchSampleOn()
{
    // Only an off switch is changed, so loading into a sampler that is already on adds no gesture.
    if (link.paramValue (pid::sampleOn) < 0.5f)
        link.setParamAsGesture (pid::sampleOn, 1.0f);
}

//==============================================================================
void SampleActions::loadSample (const juce::String& path)
{
    withDecoded (path, [this, path] (SampleRef sample) {
        if (! ready (sample))
        {
            context.hint ("could not read " + fileNameOf (path));
            return;
        }
        SampleZone one;
        one.path = path.toStdString();
        one.name = zoneName (path);
        // The undo entry must be taken before the edit, because rememberZones copies the live
        // data.
        rememberZones ("LOAD SAMPLE");
        // The whole key map becomes this one zone, and any slicing of an earlier file is
        // forgotten.
        link.editSampleData ([&one] (SampleData& data) {
            data.zones = { one };
            data.sliceSourcePath.clear();
            data.sliceMarkers.clear();
            data.sliceBaseNote = 36;
        });
        base = 36;
        zone = 0;
        context.hint ({});
        switchSampleOn();
        if (showWavePage)
            showWavePage();
    });
}

void SampleActions::addZone (const juce::String& path)
{
    withDecoded (path, [this, path] (SampleRef sample) {
        if (! ready (sample))
        {
            context.hint ("could not read " + fileNameOf (path));
            return;
        }
        const auto& zones = link.sampleData().zones;
        SampleZone added;
        added.path = path.toStdString();
        added.name = zoneName (path);
        // A selected zone with keyHigh 60 puts the new zone and its root on key 61; a keyHigh of
        // 127 stays at 127. With no valid selection and key tracking on, the zone keeps
        // SampleZone's own keys.
        if (zone >= 0 && zone < (int) zones.size())
        {
            // On the key after the selected zone, in front of the list so it wins there.
            const int key = juce::jlimit (0, 127, (int) zones[(size_t) zone].keyHigh + 1);
            added.keyLow = added.keyHigh = added.root = key;
        }
        else if (link.paramValue (pid::sampleKeyTrack) < 0.5f)
        {
            // Without key tracking a zone across the keyboard would play one pitch everywhere.
            added.keyLow = added.keyHigh = added.root = 36;
        }
        rememberZones ("ADD ZONE");
        link.editSampleData ([&added] (SampleData& data) { data.zones.insert (data.zones.begin(), added); });
        // The new zone sits first in the list, so index 0 selects it.
        zone = 0;
        context.hint ({});
        switchSampleOn();
        refreshScreen();
    });
}

void SampleActions::replaceZoneFile (const juce::String& path)
{
    // The index is fixed now because the selection can move while the file decodes. The list can
    // also shrink meanwhile, hence the second check.
    const int index = zone;
    if (index < 0 || index >= zoneCount())
        return;
    withDecoded (path, [this, path, index] (SampleRef sample) {
        if (! ready (sample))
        {
            context.hint ("could not read " + fileNameOf (path));
            return;
        }
        if (index >= zoneCount())
            return;
        rememberZones ("REPLACE ZONE");
        link.editSampleData ([&] (SampleData& data) {
            auto& z = data.zones[(size_t) index];
            z.path = path.toStdString();
            z.name = zoneName (path);
            // Frames of the old file mean nothing in the new one; keys, tuning and levels stay.
            z.start = 0;
            z.end = -1;
            z.loopStart = z.loopEnd = 0;
        });
        context.hint ({});
        refreshScreen();
    });
}

void SampleActions::removeZone()
{
    // The entry is recorded before the erase; with no valid selection the edit changes nothing.
    rememberZones ("REMOVE ZONE");
    link.editSampleData ([this] (SampleData& data) {
        if (zone >= 0 && zone < (int) data.zones.size())
            data.zones.erase (data.zones.begin() + zone);
    });
    const int count = zoneCount();
    // With three zones and the last one selected, removal leaves two and moves the selection to
    // index 1.
    zone = count == 0 ? 0 : juce::jlimit (0, count - 1, zone);
    dropShownAudio();
    refreshScreen();
}

void SampleActions::sliceSample()
{
    const auto& zones = link.sampleData().zones;
    if (zones.empty() || zones.front().path.empty())
    {
        context.hint ("load a sample first");
        return;
    }
    // Copied rather than referenced, since the zone list may change before the decoded sample
    // arrives.
    const auto path = zones.front().path;
    withDecoded (juce::String (path), [this, path] (SampleRef sample) {
        if (! ready (sample))
        {
            context.hint ("could not read " + fileNameOf (path));
            return;
        }
        const auto starts = detectSlices (*sample, slices);
        if (starts.empty())
        {
            context.hint ("slicing failed");
            return;
        }
        rememberZones ("SLICE");
        std::vector<SampleZone> list;
        const int n = (int) starts.size();
        // Slice i plays on key base + i with its root there, and ends where the next slice starts;
        // the last one ends at the file's end. With base 36, sixteen slices cover keys 36 to 51.
        // Keys past 127 clamp, so base 100 puts slices 28 to 64 all on 127.
        for (int i = 0; i < n; ++i)
        {
            SampleZone z;
            z.path = path;
            z.keyLow = z.keyHigh = z.root = juce::jlimit (0, 127, base + i);
            z.start = starts[(size_t) i];
            z.end = i + 1 < n ? starts[(size_t) i + 1] : sample->numFrames();
            z.name = "Slice " + std::to_string (i + 1);
            list.push_back (std::move (z));
        }
        link.editSampleData ([&] (SampleData& data) {
            // The file's old zones give way to its slices; other files' zones stay after them.
            for (const auto& z : data.zones)
                if (z.path != path)
                    list.push_back (z);
            data.zones = std::move (list);
            data.sliceSourcePath = path;
            data.sliceMarkers = starts;
            data.sliceBaseNote = base;
        });
        zone = 0;
        context.hint (juce::String (n) + " slices from " + noteName (base));
        refreshScreen();
    });
}

void SampleActions::silenceOtherSources()
{
    // Oscillators 0 to 3 and the sub, h1 and noise switches are all turned off, each as its own
    // gesture.
    for (int osc = 0; osc < 4; ++osc)
        link.setParamAsGesture (oscParam (osc, oscField::on), 0.0f);
    for (int sw : { (int) pid::subOn, (int) pid::h1On, (int) pid::noiseOn })
        link.setParamAsGesture (sw, 0.0f);
}

void SampleActions::cleanSampleVoice()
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
    // Each value is passed as it stands to setParamAsGesture, one gesture per parameter.
    for (const auto& [index, value] : clean)
        link.setParamAsGesture (index, value);
    context.hint ("clean sample voice");
}

//==============================================================================
void SampleActions::rememberZones (const juce::String& label)
{
    // The whole key map with its slices and the selected zone, swapped with what is live.
    struct Kept
    {
        SampleData data;
        int zone = 0;
    };
    // A shared_ptr, so every copy of the undo closure works on the one snapshot.
    auto kept = std::make_shared<Kept> (Kept { link.sampleData(), zone });
    // Each run swaps: it saves what is live, restores the snapshot, then keeps the saved state in
    // its place, so one closure serves both undo and redo. The restored selection is clamped to
    // the restored list. The waveform drops its audio because the zone's file may differ.
    context.remember (label, [this, kept] {
        const Kept now { link.sampleData(), zone };
        link.editSampleData ([&kept] (SampleData& data) { data = kept->data; });
        const int count = (int) kept->data.zones.size();
        zone = count > 0 ? juce::jlimit (0, count - 1, kept->zone) : 0;
        *kept = now;
        dropShownAudio();
    });
}

void SampleActions::dropShownAudio()
{
    shownSample.reset();
    wavePainter.dropAudio();
}

//==============================================================================
// The key map's gestures use the geometry of its last paint, so a press lands on the key
// or the zone row drawn under the pointer.
bool SampleActions::mapAreaDown (juce::Point<int> at)
{
    // Returns false when the key map is not shown or has not been painted yet, leaving the press
    // to other handlers.
    if (! (keyMapShown && keyMapShown()) || keyMapArea.isEmpty())
        return false;
    const auto keys = KeyMapPainter::keysFor (keyMapArea);
    const float x = (float) at.x;
    if (KeyMapPainter::keyboardStrip (keyMapArea).contains (at))
    {
        play (keys.noteAt (x));
        return true;
    }

    const auto& zones = link.sampleData().zones;
    const int count = (int) zones.size();
    // rowsFor also gets the selected zone, so the rows tested match the rows painted.
    const int z = count > 0 ? KeyMapPainter::rowsFor (keyMapArea, count, zone).zoneAt (at.y, count) : -1;
    if (z < 0)
        return false;

    // A different zone may use a different file, so the waveform's audio is dropped.
    if (z != zone)
        dropShownAudio();
    zone = z;
    const auto& pressed = zones[(size_t) z];
    // The zone's keys and the press note are kept so a whole-zone drag measures from where it
    // began.
    mapStartLow = pressed.keyLow;
    mapStartHigh = pressed.keyHigh;
    mapStartRoot = pressed.root;
    mapPressNote = keys.noteAt (x);
    mapDragRemembered = false;

    // The root's edge wins over the zone's own edges; a narrow zone keeps a grip of at
    // least 5 pixels at each end and a wide one at most 12.
    const float k = keys.whiteWidth();
    const float lx = keys.keyLeft (pressed.keyLow), hx = keys.keyLeft (pressed.keyHigh), rx = keys.keyLeft (pressed.root);
    // Take a zone painted from 100 to 180 pixels: its grip of 20 clamps to 12, so presses at or
    // left of 112 take the low edge and at or right of 168 the high edge. A zone 16 pixels wide
    // gives a grip of 4, raised to 5. A press within 4 pixels of the root key's left edge takes
    // the root before either edge.
    if (std::abs (x - rx) <= 4.0f)
        mapDrag = MapDrag::root;
    else
    {
        const float e = hx + k;
        const float g = juce::jlimit (5.0f, 12.0f, (e - lx) * 0.25f);
        mapDrag = x <= lx + g ? MapDrag::lowEdge : (x >= e - g ? MapDrag::highEdge : MapDrag::wholeZone);
    }
    refreshScreen();
    return true;
}

void SampleActions::mapAreaDrag (juce::Point<int> at)
{
    if (keyMapArea.isEmpty())
        return;
    const auto keys = KeyMapPainter::keysFor (keyMapArea);
    const int h = keys.noteAt ((float) at.x);
    // While a key is auditioned the drag only plays keys and never edits a zone.
    if (audition >= 0)
    {
        // Sliding along the keyboard plays each key crossed; off the keyboard the note holds.
        if (KeyMapPainter::keyboardStrip (keyMapArea).contains (at))
            play (h);
        return;
    }

    const auto& zones = link.sampleData().zones;
    if (mapDrag == MapDrag::none || zone < 0 || zone >= (int) zones.size())
        return;
    auto moved = zones[(size_t) zone];
    switch (mapDrag)
    {
        // The low edge is clamped between 0 and the current high edge, and the high edge between
        // the current low edge and 127, so a zone never inverts.
        case MapDrag::lowEdge:
            moved.keyLow = juce::jlimit (0, (int) moved.keyHigh, h);
            break;
        case MapDrag::highEdge:
            moved.keyHigh = std::max (std::min (h, 127), (int) moved.keyLow);
            break;
        // Take zone 40..47 with root 43, pressed on 44 and dragged to 50: it becomes low 46, high
        // 53, root 49. The low key is clamped so the high key stays within 127.
        case MapDrag::wholeZone:
        {
            const int width = mapStartHigh - mapStartLow;
            moved.keyLow = juce::jlimit (0, 127 - width, mapStartLow + h - mapPressNote);
            moved.keyHigh = moved.keyLow + width;
            moved.root = juce::jlimit (0, 127, (int) moved.keyLow + mapStartRoot - mapStartLow);
            break;
        }
        case MapDrag::root:
            moved.root = juce::jlimit (0, 127, h);
            break;
        case MapDrag::none:
        default:
            break;
    }
    const auto& was = zones[(size_t) zone];
    // A move within the same key changes nothing and records nothing.
    if (std::tuple (was.keyLow, was.keyHigh, was.root) == std::tuple (moved.keyLow, moved.keyHigh, moved.root))
        return;
    // Only the first real change of a drag records an undo entry, so a whole drag undoes in one
    // step.
    if (! mapDragRemembered)
    {
        rememberZones ("ZONE " + juce::String (zone + 1));
        mapDragRemembered = true;
    }
    link.editSampleData ([this, &moved] (SampleData& data) { data.zones[(size_t) zone] = moved; });
    refreshScreen();
}

void SampleActions::mapAreaHover (juce::Point<int> at)
{
    if (! (keyMapShown && keyMapShown()) || keyMapArea.isEmpty())
        return;
    screen.setMouseCursor (KeyMapPainter::keyboardStrip (keyMapArea).contains (at) ? juce::MouseCursor::PointingHandCursor
                                                                                : juce::MouseCursor::LeftRightResizeCursor);
}

void SampleActions::mapAreaUp()
{
    // Lifting releases the auditioned key and ends any zone drag.
    if (audition >= 0)
    {
        link.panelNoteOff (audition);
        audition = -1;
    }
    mapDrag = MapDrag::none;
    refreshScreen();
}

void SampleActions::play (int note)
{
    note = juce::jlimit (0, 127, note);
    // Repeating the held key does nothing, so sliding within one key does not retrigger it. A new
    // key releases the old one before it sounds.
    if (note == audition)
        return;
    if (audition >= 0)
        link.panelNoteOff (audition);
    audition = note;
    link.panelNoteOn (audition);
    refreshScreen();
}

//==============================================================================
const SampleZone* SampleActions::selectedZone()
{
    const auto& zones = link.sampleData().zones;
    const int count = (int) zones.size();
    // Clamping here also repairs the stored selection after the list has shrunk. An empty list
    // sets it to 0 and returns nullptr.
    zone = count > 0 ? juce::jlimit (0, count - 1, zone) : 0;
    return count > 0 ? &zones[(size_t) zone] : nullptr;
}

void SampleActions::pickZone (int by, bool dropWaveform)
{
    const int count = zoneCount();
    if (count == 0)
        return;
    // The selection stops at either end of the list instead of wrapping.
    zone = juce::jlimit (0, count - 1, zone + by);
    if (dropWaveform)
        dropShownAudio();
    refreshScreen();
}

void SampleActions::editZone (const std::function<void (SampleZone&)>& edit)
{
    if (zone < 0 || zone >= zoneCount())
        return;
    // A run of movements on one zone's fields is one entry.
    if (! (context.canExtend (zoneRunId, 1500) && zoneRunZone == zone))
    {
        // A new entry is made unless the last one can still be extended (canExtend with 1500) and
        // was for this zone. Its id is kept so the next edits can join it.
        rememberZones ("ZONE " + juce::String (zone + 1));
        zoneRunId = context.lastId();
        zoneRunZone = zone;
    }
    link.editSampleData ([&] (SampleData& data) { edit (data.zones[(size_t) zone]); });
    refreshScreen();
}

double SampleActions::shownRate() const noexcept
{
    return shownSample != nullptr ? shownSample->sampleRate : 44100.0;
}

void SampleActions::moveSliceCount (int by)
{
    // The slice count stays within 2..64, and moveSliceBase keeps the base key within 0..108.
    slices = juce::jlimit (2, 64, slices + by);
    refreshScreen();
}

void SampleActions::moveSliceBase (int by)
{
    base = juce::jlimit (0, 108, base + by);
    refreshScreen();
}

//==============================================================================
void SampleActions::installPainters (const Subpage& subpage)
{
    // Both painters are cleared first, so only the current subpage's drawing is installed.
    screen.waveformPainter = nullptr;
    screen.zonePainter = nullptr;
    if (subpage.kind == SubpageKind::wave)
        screen.waveformPainter = [this] (juce::Graphics& g, juce::Rectangle<int> area) { wavePainter.paint (g, area); };
    else if (subpage.kind == SubpageKind::zones)
        screen.zonePainter = [this] (juce::Graphics& g, juce::Rectangle<int> area) { zonePainter.paint (g, area); };
    else if (subpage.kind == SubpageKind::keyMap)
        screen.zonePainter = [this] (juce::Graphics& g, juce::Rectangle<int> area) {
            keyMapPainter.paint (g, area);
            // The painted area is stored for the gestures; until the first paint it stays empty
            // and they do nothing.
            keyMapArea = keyMapPainter.lastArea();
        };
    screen.repaint (screen.drawingArea());
}

void SampleActions::refreshDrawing (const Subpage& subpage, const juce::String& hint)
{
    bool changed = false;
    if (subpage.kind == SubpageKind::wave)
    {
        changed = wavePainter.setSnapshot (WaveformPainter::makeSnapshot (link.sampleData(), zone, hint));
        // Audio is fetched only when the painter asks for it, for the selected zone clamped to the
        // list, or with an empty path when there are no zones.
        if (wavePainter.needsAudio())
        {
            const auto& zones = link.sampleData().zones;
            const auto path = zones.empty() ? std::string() : zones[(size_t) juce::jlimit (0, (int) zones.size() - 1, zone)].path;
            shownSample = link.loadForPreview (path);
            // setAudio stands before the or, so it runs even when the snapshot already changed.
            changed = wavePainter.setAudio (shownSample, juce::String (path)) || changed;
        }
    }
    else if (subpage.kind == SubpageKind::zones)
        changed = zonePainter.setSnapshot (ZonePainter::makeSnapshot ([this] (int i) { return link.paramValue (i); },
                                                                      subpage.cells[0].param == oscZoneParam (2, zoneField::keyLo) ? 1 : 0));
    else if (subpage.kind == SubpageKind::keyMap)
        changed = keyMapPainter.setSnapshot (KeyMapPainter::makeSnapshot (link.sampleData(), zone, audition));
    // Each setSnapshot reports whether its drawing changed, and only a change repaints.
    if (changed)
        screen.repaint (screen.drawingArea());
}
} // namespace tavi::panel
