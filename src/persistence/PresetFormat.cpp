/*
 * Reads and writes the preset formats: the compiled-in JSON bank is screened by isPlainJson before
 * parsing, and its tracks and steps are read through the toInt, intOf, numberOf and flagOf
 * helpers, which clamp or replace every field that is out of range. User presets and sound files
 * are XML written through writeXml and read back only through parsePlainXml. A user preset carries
 * the host state block as base64 in its state attribute, while a sound file carries PARAM
 * children, and readSoundFromFile accepts either. Each sound reader first fills every value with
 * its default, so a field that is missing keeps the default.
 */
#include "PresetFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "files/SafeFiles.h"
#include "params/ParamTable.h"
#include "persistence/PlainXml.h"

namespace tavi
{

namespace
{
// The framework casts a double to int unchecked (undefined beyond int's range).
int toInt (const juce::var& v)
{
    // Integers, booleans and other vars go through the framework's own conversion; doubles and
    // numeric strings pass through double so they can be clamped, so 1e12 becomes INT_MAX and
    // -1e12 becomes INT_MIN.
    if (! v.isDouble() && ! v.isString())
        return (int) v;
    const double d = (double) v;
    // NaN has no nearest int, so it reads as zero.
    if (std::isnan (d))
        return 0;
    return (int) std::clamp (d, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}

// A missing key gives the fallback; a key that is present, of any type, goes through toInt.
int intOf (const juce::var& object, const char* key, int fallback)
{
    const auto& v = object[key];
    return v.isVoid() ? fallback : toInt (v);
}

double numberOf (const juce::var& object, const char* key, double fallback)
{
    const auto& v = object[key];
    if (v.isVoid())
        return fallback;
    // Infinity and NaN fall back, just as a missing key does.
    const double d = (double) v;
    return std::isfinite (d) ? d : fallback;
}

bool flagOf (const juce::var& object, const char* key)
{
    const auto& v = object[key];
    return ! v.isVoid() && (bool) v;
}

// The step is rebuilt from nothing, so a field the object lacks takes the floor of its range, not
// the step's old value: a missing v gives velocity 1 and a missing l gives length 0.25.
void readStep (const juce::var& o, Step& step)
{
    step = Step {};
    // A lock trig and a note trig exclude each other: with lt the step only carries locks, and
    // without it the step starts as a note trig.
    const bool lockTrig = flagOf (o, "lt");
    step.lockTrig = lockTrig ? 1 : 0;
    step.trig = lockTrig ? 0 : 1;
    step.accent = flagOf (o, "a") ? 1 : 0;

    // -1 marks an empty note slot; entries of n past kMaxNotesPerStep are ignored.
    std::fill (std::begin (step.notes), std::end (step.notes), (int8_t) -1);
    if (const auto* notes = o["n"].getArray())
        for (int i = 0; i < std::min (notes->size(), kMaxNotesPerStep); ++i)
            step.notes[i] = (int8_t) toInt (notes->getReference (i));
    // A note trig with no first note is turned off; a lock trig keeps its state without notes.
    if (step.trig == 1 && step.notes[0] < 0)
        step.trig = 0;

    // A missing or zero v is lifted to 1 and 200 becomes 127, so a read step never has velocity 0.
    step.velocity = (uint8_t) std::clamp (intOf (o, "v", 0), 1, 127);
    step.length = (float) std::clamp (numberOf (o, "l", 0.0), 0.25, 16.0);
    step.slide = flagOf (o, "sl") ? 1 : 0;
    // An absent p means a chance of 100, that is every time; values that are present are clamped
    // to 0..100.
    step.chance = (uint8_t) (o["p"].isVoid() ? 100 : std::clamp (intOf (o, "p", 100), 0, 100));
    step.condition = (uint8_t) std::clamp (intOf (o, "c", 0), 0, 255);
    step.micro = (int8_t) std::clamp (intOf (o, "mt", 0), -23, 23);
    step.retrigRate = (uint8_t) std::clamp (intOf (o, "rr", 0), 0, 8);
    step.retrigHits = (uint8_t) std::clamp (intOf (o, "rc", 0), 0, 16);
    step.retrigDecay = (int8_t) std::clamp (intOf (o, "rd", 0), -24, 24);

    // Locks are added from a count of zero; names that paramIndex does not know are skipped, and
    // the values are not clamped here.
    step.lockCount = 0;
    if (auto* locks = o["lock"].getDynamicObject())
        for (const auto& member : locks->getProperties())
            if (const int p = paramIndex (member.name.toString()); p >= 0)
                step.setLock (p, (float) (double) member.value);
}

} // namespace

// One pass that treats strings as the parser does: inside quotes only the closing quote and
// backslash escapes count, so brackets and digits in strings are ignored. Outside strings a run of
// 19 digits, such as 1234567890123456789, or a 33rd open bracket refuses the text. A closing
// bracket never takes the depth below zero.
bool isPlainJson (const juce::String& json)
{
    constexpr int kMaxDepth = 32;
    int depth = 0, digits = 0;
    juce::juce_wchar quote = 0; // inside a string: the quote that opened it
    for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quote != 0)
        {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string; a backslash at the very end is left alone.
            if (c == '\\' && ! (p + 1).isEmpty())
                ++p;
            else if (c == quote)
                quote = 0;
            continue;
        }
        // Any non-digit ends the run, so 123.456 counts as two runs of three digits.
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        if (digits > 18)
            return false;
        if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > kMaxDepth)
            return false;
        else if (c == ']' || c == '}')
            depth = std::max (0, depth - 1);
    }
    return true;
}

namespace
{
juce::Result writeXml (const juce::XmlElement& root, const juce::File& file)
{
    // The folder is made first, and if that fails the path is reported before any write is tried.
    if (! file.getParentDirectory().createDirectory().wasOk())
        return juce::Result::fail ("Could not write " + file.getFullPathName() + " (the folder cannot be made)");
    return replaceFileSafely (file, root);
}

// The shared root of preset and sound files. The name is stored trimmed, a blank category is
// replaced by the fallback ("User" for presets, "Sounds" for sounds), and any other category is
// stored untrimmed.
juce::XmlElement presetRoot (const juce::String& name, const juce::String& category, const char* fallbackCategory)
{
    juce::XmlElement root ("TAVI4000_PRESET");
    root.setAttribute ("name", name.trim());
    root.setAttribute ("category", category.trim().isEmpty() ? juce::String (fallbackCategory) : category);
    root.setAttribute ("plugin", "Kolt VESSA");
    root.setAttribute ("version", "1");
    return root;
}

void startFromDefaults (float* values)
{
    for (int i = 0; i < kNumParams; ++i)
        values[i] = paramDefault (i);
}

// Tags match without regard to case; an unknown id or a non-finite value is skipped and the
// default stays; a missing value attribute reads as 0; a later PARAM with the same id wins.
void readParamChildren (const juce::XmlElement& root, float* values)
{
    for (auto* e : root.getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("PARAM"))
            continue;
        const int index = paramIndex (e->getStringAttribute ("id"));
        const double value = e->getDoubleAttribute ("value", 0.0);
        if (index >= 0 && std::isfinite (value))
            values[index] = (float) value;
    }
}
} // namespace

std::vector<FactoryPreset> parseFactoryBank (const juce::String& json)
{
    std::vector<FactoryPreset> bank;
    if (! isPlainJson (json))
        return bank;
    const auto root = juce::JSON::parse (json);
    const auto* presets = root.isObject() ? root["presets"].getArray() : nullptr;
    if (presets == nullptr)
        return bank;

    for (const auto& p : *presets)
        if (p.isObject())
            bank.push_back ({ p["name"].toString(), p["category"].toString(), p });
    return bank;
}

void readFactorySequence (const juce::var& seq, SeqData& out)
{
    const auto* tracks = seq["tracks"].getArray();
    if (tracks == nullptr)
        return;

    // Only the listed tracks are replaced, and tracks past the list keep what out held. Each
    // listed track is reset and switched on; its length defaults to 16 within 1..kNumSteps and its
    // scale to 1 within 0..2.
    for (int t = 0; t < std::min (tracks->size(), kNumTracks); ++t)
    {
        const auto& o = tracks->getReference (t);
        auto& track = out.tracks[t];
        track = Track {};
        track.length = std::clamp (intOf (o, "length", 16), 1, kNumSteps);
        track.scale = std::clamp (intOf (o, "scale", 1), 0, 2);
        track.on = 1;
        if (const auto* steps = o["steps"].getArray())
        {
            for (const auto& s : *steps)
            {
                // A step with a missing or out-of-range s is skipped; if two steps share an s, the
                // later one overwrites the earlier.
                const int index = intOf (s, "s", -1);
                if (index >= 0 && index < kNumSteps)
                    readStep (s, track.steps[index]);
            }
        }
    }
}

float snapToParameter (const juce::RangedAudioParameter& param, float value)
{
    // The range's own snapping, or its interval, then its limits.
    return param.getNormalisableRange().snapToLegalValue (value);
}

// Control characters become spaces before the name is made legal; leading dots and spaces are then
// stripped. The byte cut drops one whole character at a time, so no multibyte character is ever
// split: 60 four-byte emoji (240 bytes) lose ten and fit in 200.
juce::String presetFileBase (const juce::String& name)
{
    constexpr size_t maxBytes = 200;
    // Control characters are legal to the framework but not in a name anyone can see.
    juce::String visible;
    for (const auto c : name)
        visible << (c < 0x20 || c == 0x7f ? juce::juce_wchar (' ') : c);
    auto base = juce::File::createLegalFileName (visible.trim()).trimCharactersAtStart (". ").trimEnd();
    while (base.getNumBytesAsUTF8() > maxBytes)
        base = base.dropLastCharacters (1).trimEnd();
    return base;
}

juce::String presetFileName (const juce::String& name)
{
    return presetFileBase (name) + ".tavi";
}

juce::Result writePresetFile (const juce::File& file, const juce::String& name, const juce::String& category,
                              const juce::MemoryBlock& state)
{
    auto root = presetRoot (name, category, "User");
    // The state block is stored as base64, so the file stays XML text.
    root.setAttribute ("state", state.toBase64Encoding());
    return writeXml (root, file);
}

std::optional<juce::MemoryBlock> readPresetState (const juce::File& file)
{
    auto xml = parsePlainXml (file, kMaxPresetFileBytes);
    if (xml == nullptr)
        return std::nullopt;

    juce::MemoryBlock state;
    const auto text = xml->getStringAttribute ("state");
    // An empty attribute, bad base64 or a decode of zero bytes all count as no state.
    if (text.isEmpty() || ! state.fromBase64Encoding (text) || state.getSize() == 0)
        return std::nullopt;
    return state;
}

juce::Result writeSoundFile (const juce::File& file, const juce::String& name, const juce::String& category,
                             const float* row)
{
    auto root = presetRoot (name, category, "Sounds");
    // The sound flag is what readSoundFromFile and readPresetFileInfo use to tell a sound file
    // from a preset; only per-track parameters are written.
    root.setAttribute ("sound", "1");
    for (int i = 0; i < kNumParams; ++i)
    {
        if (! isTrackParam (i))
            continue;
        auto* e = root.createNewChildElement ("PARAM");
        e->setAttribute ("id", paramId (i));
        e->setAttribute ("value", (double) row[i]);
    }
    return writeXml (root, file);
}

bool readSoundFromFactory (const juce::var& preset, float* values)
{
    startFromDefaults (values);
    auto* params = preset["params"].getDynamicObject();
    if (params == nullptr)
        return false;
    // Values are taken as given, with no clamping; a missing params object returns false and
    // leaves the defaults in values.
    for (const auto& member : params->getProperties())
        if (const int p = paramIndex (member.name.toString()); p >= 0)
            values[p] = (float) (double) member.value;
    return true;
}

bool readSoundFromFile (const juce::File& file, float* values)
{
    startFromDefaults (values);
    auto xml = parsePlainXml (file, kMaxPresetFileBytes);
    if (xml == nullptr)
        return false;

    if (xml->getBoolAttribute ("sound", false))
    {
        readParamChildren (*xml, values);
        return true;
    }

    // A whole preset: its sound is the parameters of the state inside.
    juce::MemoryBlock state;
    const auto text = xml->getStringAttribute ("state");
    if (text.isEmpty() || ! state.fromBase64Encoding (text) || state.getSize() == 0)
        return false;
    // The inner block is the framework's binary envelope around XML; all of its PARAM children are
    // read, not only the per-track ones.
    auto inner = xmlFromPlainBinary (state.getData(), (int) state.getSize());
    if (inner == nullptr)
        return false;
    readParamChildren (*inner, values);
    return true;
}

std::optional<PresetFileInfo> readPresetFileInfo (const juce::File& file)
{
    auto xml = parsePlainXml (file, kMaxPresetFileBytes);
    if (xml == nullptr)
        return std::nullopt;
    // A file that parses but has no category attribute is listed as User, and a missing sound flag
    // reads as false.
    return PresetFileInfo { xml->getStringAttribute ("category", "User"), xml->getBoolAttribute ("sound", false) };
}

} // namespace tavi
