/*
 * Keeps the browsable list of presets (factory entries in bank order, then the user's .tavi files)
 * and loads, saves, removes and stars them against a PresetTarget. Every load goes through
 * morphTo, which either applies the change at once or records start and target values so that
 * timerCallback can glide the float parameters and flip the others halfway through. All writes
 * made by a load or a glide run inside asPreset, whose thread-local flag isWritingPreset reports.
 * A snapshot of normalised values, taken after each load and each save, is what hasChanged
 * compares against.
 */
#include "PresetManager.h"

#include <map>
#include <mutex>

#include <KoltResources.h>
#include <utility>

#include "dsp/Thresholds.h"
#include "persistence/PatternBlob.h"
#include "persistence/PresetFormat.h"

namespace tavi
{

namespace
{
// The presets of the compiled-in bank, parsed once per process and only ever read
// afterwards (every instance of the instrument shares them).
const juce::var& compiledFactoryPresets()
{
    static const juce::var presets = [] {
        const auto bank = juce::JSON::parse (PresetManager::compiledFactoryBankText());
        // A bank with no presets array leaves a void var, which lists no factory entries.
        return bank.isObject() && bank["presets"].isArray() ? bank["presets"] : juce::var();
    }();
    return presets;
}

// What a rescan needs of a user file, kept for the process by path and read again only
// when the file's identity, time or size changes (a save replaces the file, so its
// identity changes even within the clock's resolution): every instance rescans at construction and
// after every save, and a folder of thousands of presets (or of huge ones) would be
// parsed whole each time.
std::optional<PresetFileInfo> presetFileInfo (const juce::File& file)
{
    struct Seen
    {
        juce::uint64 identity = 0;
        juce::Time modified;
        juce::int64 size = -1;
        std::optional<PresetFileInfo> info;
    };
    static std::mutex lock;
    static std::map<juce::String, Seen> seen;

    // The file is queried before the lock is taken and parsed between the two locked sections, so
    // no file access happens while the lock is held; two callers may both parse the same file, and
    // the later write is the one kept.
    const auto identity = file.getFileIdentifier();
    const auto modified = file.getLastModificationTime();
    const auto size = file.getSize();
    {
        const std::scoped_lock guard (lock);
        if (const auto found = seen.find (file.getFullPathName()); found != seen.end() && found->second.identity == identity
                                                                   && found->second.modified == modified && found->second.size == size)
            return found->second.info;
    }
    auto info = readPresetFileInfo (file);
    const std::scoped_lock guard (lock);
    // A failed read is cached too, so an unreadable file is not parsed again until its identity,
    // time or size changes.
    seen[file.getFullPathName()] = { identity, modified, size, info };
    return info;
}

void setNormalised (juce::RangedAudioParameter& p, float value)
{
    // setValue alone does not reach the parameter's listeners; the message sent after it does.
    p.setValue (value);
    p.sendValueChangedMessageToListeners (value);
}

// Set on the message thread while a load or a glide writes the parameters.
thread_local bool presetWriting = false;

// Runs a change as the preset's own: nothing it moves is taken for the player's edit.
template <typename Fn>
void asPreset (Fn&& change)
{
    // The old value is restored, not cleared, so an asPreset nested inside another leaves the flag
    // set until the outer one ends.
    const bool was = std::exchange (presetWriting, true);
    change();
    presetWriting = was;
}
} // namespace

bool PresetManager::isWritingPreset() noexcept
{
    return presetWriting;
}

juce::String PresetManager::compiledFactoryBankText()
{
    // Looks up the bundled resource by its original file name; empty when it is absent, which
    // leaves the compiled bank empty.
    for (int i = 0; i < KoltResources::namedResourceListSize; ++i)
    {
        if (juce::String (KoltResources::originalFilenames[i]) == "factory-presets.json")
        {
            int size = 0;
            if (const char* data = KoltResources::getNamedResource (KoltResources::namedResourceList[i], size))
                return juce::String::fromUTF8 (data, size);
        }
    }
    return {};
}

juce::File PresetManager::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KOLT Audio Engineering")
        .getChildFile ("TAVI 4000")
        .getChildFile ("Presets");
}

// The order matters: the folder exists before rescan lists it, and the snapshot is taken last, so
// a freshly built manager reports no change.
PresetManager::PresetManager (PresetTarget& target, const juce::File& presetFolder)
    : instrument (target), parameters (target.presetParameters()), folder (presetFolder),
      favourites (presetFolder.getChildFile (Favourites::fileName))
{
    if (! folder.isDirectory())
        folder.createDirectory();
    factoryBank = compiledFactoryPresets();
    rescan();
    snapshot = captureValues();
}

bool PresetManager::useFactoryBank (const juce::String& json)
{
    // Text that fails isPlainJson or has no presets array empties the bank, though user files are
    // still listed; the result says whether a bank is now in place.
    const auto bank = isPlainJson (json) ? juce::JSON::parse (json) : juce::var();
    factoryBank = bank.isObject() && bank["presets"].isArray() ? bank["presets"] : juce::var();
    rescan();
    return factoryBank.isArray();
}

PresetManager::~PresetManager()
{
    // Stops any glide, so no glide step runs while the manager is being destroyed.
    stopTimer();
}

// The entries are rebuilt from nothing, with factory entries first and factoryIndex set to the
// position in the bank array, so an index taken before a rescan may name another entry after it.
void PresetManager::rescan()
{
    favourites.reload();
    entries.clear();
    if (const auto* presets = factoryBank.getArray())
        for (int i = 0; i < presets->size(); ++i)
            entries.push_back ({ presets->getReference (i)["name"].toString(), presets->getReference (i)["category"].toString(), true, i, {}, false });

    if (folder.isDirectory())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.tavi"))
        {
            // A file that cannot be read is still listed, as a User preset (not a sound) under its
            // file name.
            Entry e { file.getFileNameWithoutExtension(), "User", false, -1, file.getFullPathName(), false };
            if (const auto info = presetFileInfo (file))
            {
                e.category = info->category;
                e.sound = info->isSound;
            }
            entries.push_back (e);
        }
    }
    sendChangeMessage();
}

// Normalised values of the ranged parameters in processor order; hasChanged compares them position
// by position.
std::vector<float> PresetManager::captureValues() const
{
    std::vector<float> values;
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values.push_back (ranged->getValue());
    return values;
}

bool PresetManager::hasChanged() const
{
    const auto now = captureValues();
    // A different count means the parameter set itself changed, and that counts as a change.
    if (now.size() != snapshot.size())
        return true;
    for (size_t i = 0; i < now.size(); ++i)
        if (std::abs (now[i] - snapshot[i]) > kSameValue)
            return true;
    return false;
}

std::vector<int> PresetManager::indicesFor (const juce::String& category, const juce::String& search) const
{
    std::vector<int> result;
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& e = entries[(size_t) i];
        // An empty category or "All" matches every entry; the favourites category matches by name
        // and factory flag; an empty search matches all, and any other search matches the name or
        // category, ignoring case.
        const bool inCategory = category.isEmpty() || category == "All" || category == e.category
                             || (category == favouritesCategory && favourites.contains (e.name, e.factory));
        const bool found = search.isEmpty() || e.name.containsIgnoreCase (search) || e.category.containsIgnoreCase (search);
        if (inCategory && found)
            result.push_back (i);
    }
    return result;
}

void PresetManager::step (int delta, const juce::String& category, const juce::String& search)
{
    const auto list = indicesFor (category, search);
    if (list.empty())
        return;

    // When the current preset is not in the filtered list, counting starts from the list's first
    // entry. With n = 5, p = 0 and delta = -1, ((-1 + 5 + 0) % 5 + 5) % 5 = 4, so the step wraps
    // to the last entry.
    const auto at = std::find (list.begin(), list.end(), currentIndex);
    const int p = at == list.end() ? 0 : (int) (at - list.begin());
    const int n = (int) list.size();
    const int target = list[(size_t) (((delta + n + p) % n + n) % n)];
    if (target >= 0 && target < (int) entries.size())
        load (target);
}

void PresetManager::load (int index)
{
    // With a morph time under 0.01 s the load happens at once; otherwise the values glide from the
    // current ones.
    morphTo ([this, index] { loadNow (index); });
}

bool PresetManager::loadNow (int index)
{
    if (index < 0 || index >= (int) entries.size())
        return false;

    instrument.leaveLockMode();
    const auto entry = entries[(size_t) index];

    bool ok = false;
    // A sound entry replaces only the sound track's row, a factory entry rebuilds everything, and
    // a user file restores the whole host state block.
    if (entry.sound)
    {
        ok = loadSoundToTrack (index, instrument.soundTrack()).wasOk();
    }
    else if (entry.factory)
    {
        ok = loadFactory (factoryBank[entry.factoryIndex]);
    }
    else if (const auto state = readPresetState (juce::File (entry.file)))
    {
        instrument.restoreState (state->getData(), (int) state->getSize());
        ok = true;
    }

    // Name, index and snapshot move only on success, so a failed load leaves the previous preset
    // current.
    if (ok)
    {
        currentName = entry.name;
        currentIndex = index;
        snapshot = captureValues();
        sendChangeMessage();
    }
    return ok;
}

bool PresetManager::loadFactory (const juce::var& preset)
{
    if (! preset.isObject())
        return false;

    // All parameters go back to their defaults, and the sequence and sampler are cleared, before
    // the preset's values are applied, so anything the preset leaves out reads as a fresh
    // instrument.
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            setNormalised (*ranged, ranged->getDefaultValue());

    instrument.editLiveSequence ([] (SeqData& live) { live = SeqData {}; });
    instrument.clearSampler();

    if (auto* params = preset["params"].getDynamicObject())
        for (const auto& member : params->getProperties())
            if (auto* p = parameters.getParameter (member.name.toString()))
                setNormalised (*p, p->convertTo0to1 ((float) (double) member.value));

    if (preset["seq"].isObject())
    {
        // Read outside the lock: the audio thread may wait for it.
        SeqData seq;
        // The sequence is copied out, edited and written back in two short edits, so the lock is
        // held only while it is copied.
        instrument.editLiveSequence ([&seq] (SeqData& live) { seq = live; });
        readFactorySequence (preset["seq"], seq);
        instrument.editLiveSequence ([&seq] (SeqData& live) { live = seq; });
    }

    {
        // Every kit row starts as the panel's current real values, so a track the preset's kit
        // does not name sounds like its parameters.
        float current[kNumParams];
        for (int i = 0; i < kNumParams; ++i)
            current[i] = parameters.getRawParameterValue (paramId (i))->load();
        instrument.editKit ([&current] (KitImage& kit) {
            for (auto& row : kit)
                std::copy (std::begin (current), std::end (current), std::begin (row));
        });
    }

    // A fresh instrument: one pattern, the one just loaded.
    instrument.startFromOnePattern();

    // Only per-track parameters in each row object are taken, each snapped to its parameter's
    // legal value; rows past kNumTracks and rows that are not objects are skipped.
    if (const auto* rows = preset["kit"].getArray(); rows != nullptr && ! rows->isEmpty())
    {
        instrument.editKit ([this, rows] (KitImage& kit) {
            for (int j = 0; j < std::min (rows->size(), kNumTracks); ++j)
            {
                auto* object = rows->getReference (j).getDynamicObject();
                if (object == nullptr)
                    continue;
                for (const auto& member : object->getProperties())
                {
                    const int index = paramIndex (member.name.toString());
                    if (index < 0 || ! isTrackParam (index))
                        continue;
                    if (auto* p = parameters.getParameter (paramId (index)))
                        kit[j][index] = snapToParameter (*p, (float) (double) member.value);
                }
            }
        });
        // The parameters are refreshed from the kit only when a kit was given.
        instrument.applyKitToParams();
    }
    return true;
}

bool PresetManager::readSound (const Entry& entry, float* values) const
{
    if (entry.factory)
        return readSoundFromFactory (factoryBank[entry.factoryIndex], values);
    return readSoundFromFile (juce::File (entry.file), values);
}

juce::Result PresetManager::loadSoundToTrack (int index, int track)
{
    const auto fail = juce::Result::fail (kPresetReadError);
    if (index < 0 || index >= (int) entries.size())
        return fail;

    float values[kNumParams];
    if (! readSound (entries[(size_t) index], values))
        return fail;

    // The panel's sound goes into the armed row first, so it is kept in the kit before this row is
    // overwritten and the panel is refreshed from the kit.
    instrument.storePanelSoundInArmedRow();
    instrument.editKit ([&values, track] (KitImage& kit) {
        // An out-of-range track is clamped, so 99 writes the last row; only per-track values are
        // copied.
        auto* row = kit[juce::jlimit (0, kNumTracks - 1, track)];
        for (int i = 0; i < kNumParams; ++i)
            if (isTrackParam (i))
                row[i] = values[i];
    });
    instrument.applyKitToParams();
    sendChangeMessage();
    return juce::Result::ok();
}

void PresetManager::savedAs (const juce::String& name)
{
    rescan();
    currentName = name;
    currentIndex = -1;
    // A name only cut to the file-name limit is listed cut; one with characters a file
    // name cannot hold is listed under another name and found by none.
    const auto base = presetFileBase (name);
    const auto listed = base.isNotEmpty() && name.startsWith (base) ? base : name;
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        if (entries[(size_t) i].name == listed)
        {
            currentIndex = i;
            break;
        }
    }
    // The snapshot is taken again, so the state just saved counts as unchanged; currentIndex stays
    // -1 when no entry has the listed name.
    snapshot = captureValues();
    sendChangeMessage();
}

bool PresetManager::isFavourite (int index) const
{
    if (index < 0 || index >= (int) entries.size())
        return false;
    const auto& e = entries[(size_t) index];
    return favourites.contains (e.name, e.factory);
}

juce::Result PresetManager::setFavourite (int index, bool on)
{
    if (index < 0 || index >= (int) entries.size())
        return juce::Result::fail ("No such preset.");
    const auto& e = entries[(size_t) index];
    const auto result = favourites.set (e.name, e.factory, on);
    // Listeners are told even when writing the favourites fails, and the failure is passed back.
    sendChangeMessage();
    return result;
}

juce::StringArray PresetManager::categories() const
{
    juce::StringArray result;
    // Categories in order of first appearance, factory categories first.
    for (const auto& e : entries)
        result.addIfNotAlreadyThere (e.category);
    return result;
}

juce::Result PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const auto trimmed = name.trim();
    // A name that leaves nothing legal for the file is refused before anything is written; an
    // existing file with the same file name is replaced.
    if (presetFileBase (trimmed).isEmpty())
        return juce::Result::fail ("The preset needs a name.");

    juce::MemoryBlock state;
    // The processor's whole state block, the same bytes loadNow later hands to restoreState.
    parameters.processor.getStateInformation (state);
    if (const auto written = writePresetFile (folder.getChildFile (presetFileName (trimmed)), trimmed, category, state); written.failed())
        return written;

    savedAs (trimmed);
    return juce::Result::ok();
}

juce::Result PresetManager::saveSound (const juce::String& name, const juce::String& category, int track)
{
    const auto trimmed = name.trim();
    if (presetFileBase (trimmed).isEmpty())
        return juce::Result::fail ("The sound needs a name.");
    if (track < 0 || track >= kNumTracks)
        return juce::Result::fail ("No track.");

    // The kit row is brought up to date with the panel before it is copied. Unlike savePreset,
    // this leaves currentName, currentIndex and the snapshot as they were.
    instrument.storePanelSoundInArmedRow();
    float row[kNumParams];
    instrument.editKit ([&row, track] (KitImage& kit) { std::copy (std::begin (kit[track]), std::end (kit[track]), row); });

    if (const auto written = writeSoundFile (folder.getChildFile (presetFileName (trimmed)), trimmed, category, row); written.failed())
        return written;

    rescan();
    return juce::Result::ok();
}

juce::Result PresetManager::remove (int index)
{
    if (index < 0 || index >= (int) entries.size() || entries[(size_t) index].factory)
        return juce::Result::fail ("Factory presets cannot be removed.");

    const juce::File file (entries[(size_t) index].file);
    // The file is moved to the trash, with plain deletion when that fails; a file that was already
    // gone counts as removed.
    if (file.exists() && ! file.moveToTrash())
        file.deleteFile();
    if (file.exists())
        return juce::Result::fail ("Could not remove " + file.getFileName());

    // A later preset saved under this name starts without a star.
    favourites.set (entries[(size_t) index].name, false, false);

    // The indices behind the removed file have moved.
    currentIndex = -1;
    rescan();
    return juce::Result::ok();
}

std::vector<juce::RangedAudioParameter*> PresetManager::glidingParams() const
{
    std::vector<juce::RangedAudioParameter*> result;
    // Every float parameter except morphTime. morphTime is in neither list, so a load sets it at
    // once and a glide never moves it.
    for (auto* p : parameters.processor.getParameters())
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p); f != nullptr && f->getParameterID() != "morphTime")
            result.push_back (f);
    return result;
}

std::vector<juce::RangedAudioParameter*> PresetManager::flippingParams() const
{
    std::vector<juce::RangedAudioParameter*> result;
    // Ranged parameters that are not floats, such as choices, booleans and ints, cannot be
    // interpolated, so they jump once at the halfway point.
    for (auto* p : parameters.processor.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p); r != nullptr && dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr)
            result.push_back (r);
    return result;
}

void PresetManager::morphTo (const std::function<void()>& change)
{
    const float seconds = parameters.getRawParameterValue ("morphTime")->load();
    if (seconds < 0.01f)
    {
        stopTimer(); // an unfinished glide must not overwrite the new preset
        asPreset (change);
        return;
    }

    // The change runs once. The values it produced are kept as targets, and every listed parameter
    // is put back to its start, all inside one asPreset, so listeners never take this as the
    // player's edit. Whatever the change does outside the parameters, such as the sequence or the
    // kit, takes effect at once. A morphTo during a glide starts from the values reached so far.
    const auto gliding = glidingParams();
    const auto flipping = flippingParams();
    glideStart.clear();
    glideTarget.clear();
    flipStart.clear();
    flipTarget.clear();
    for (auto* p : gliding)
        glideStart.push_back (p->getValue());
    for (auto* p : flipping)
        flipStart.push_back (p->getValue());

    asPreset ([&] {
        change();
        for (auto* p : gliding)
            glideTarget.push_back (p->getValue());
        for (auto* p : flipping)
            flipTarget.push_back (p->getValue());
        for (size_t i = 0; i < gliding.size(); ++i)
            setNormalised (*gliding[i], glideStart[i]);
        for (size_t i = 0; i < flipping.size(); ++i)
            setNormalised (*flipping[i], flipStart[i]);
    });

    progress = 0.0f;
    // The timer ticks every 20 ms, 50 times a second, so seconds * 50 ticks reach the end: 2 s
    // gives a stepSize of 0.01 and 100 ticks.
    stepSize = 1.0f / (seconds * 50.0f);
    flipped = false;
    startTimer (20);
}

void PresetManager::timerCallback()
{
    progress += stepSize;
    if (progress >= 1.0f - 1.0e-5f)
        progress = 1.0f; // fifty steps of 0.02 make a second, whatever float rounding says
    const float t = progress;

    asPreset ([&] {
        // The lists are rebuilt on each tick and matched to the stored values by position; the min
        // keeps a changed parameter count from indexing past the stored values.
        const auto gliding = glidingParams();
        for (size_t i = 0; i < std::min (gliding.size(), glideTarget.size()); ++i)
            setNormalised (*gliding[i], glideStart[i] + (glideTarget[i] - glideStart[i]) * t);

        // Non-float parameters take their targets once, on the first tick at or past 0.5.
        if (t >= 0.5f && ! flipped)
        {
            const auto flipping = flippingParams();
            for (size_t i = 0; i < std::min (flipping.size(), flipTarget.size()); ++i)
                setNormalised (*flipping[i], flipTarget[i]);
            flipped = true;
        }
    });

    // At the end the timer stops and listeners are told once more, now that the parameters have
    // reached their targets.
    if (progress >= 1.0f)
    {
        stopTimer();
        sendChangeMessage();
    }
}

} // namespace tavi
