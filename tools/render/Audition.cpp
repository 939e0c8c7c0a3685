/*
 * Collects the preset manager's factory entries, resolves a user's number or name to one of them,
 * loads it without a morph, and inspects or mutes the live pattern's tracks under the sequencer
 * lock. auditionFor then picks the render settings for the loaded preset. With a pattern, that is
 * a running transport at a category tempo; without one, it parses one of the fixed note phrases
 * into a MIDI sequence. Resolve with findFactoryEntry first, then pass the manager index it
 * returns to loadFactoryPreset.
 */
#include "Audition.h"

#include "core/PluginProcessor.h"
#include "persistence/PresetManager.h"

namespace tavi::render
{

std::vector<FactoryEntry> factoryEntries (TaviProcessor& processor)
{
    // Each result keeps the manager index i alongside the bank index. A result's position in this
    // vector plus one is the number findFactoryEntry accepts.
    std::vector<FactoryEntry> result;
    const auto& entries = processor.presetManager->getEntries();
    for (int i = 0; i < (int) entries.size(); ++i)
        if (entries[(size_t) i].factory)
            result.push_back ({ i, entries[(size_t) i].factoryIndex, entries[(size_t) i].name, entries[(size_t) i].category });
    return result;
}

int findFactoryEntry (TaviProcessor& processor, const juce::String& numberOrName)
{
    // A string made only of digits is always read as a number, so a preset whose name is all
    // digits cannot be reached by name.
    const auto entries = factoryEntries (processor);
    if (numberOrName.containsOnly ("0123456789"))
    {
        // A 1-based number is mapped through the factory list, not the manager list; "3" returns
        // entries[2].index, which may be larger than 2 when other entries sit before it.
        const int number = numberOrName.getIntValue();
        return number >= 1 && number <= (int) entries.size() ? entries[(size_t) number - 1].index : -1;
    }
    // Exact, case-sensitive match; with duplicate names the first in bank order wins.
    for (const auto& e : entries)
        if (e.name == numberOrName)
            return e.index;
    return -1;
}

bool loadFactoryPreset (TaviProcessor& processor, int entryIndex)
{
    auto& manager = *processor.presetManager;
    const auto& entries = manager.getEntries();
    // Rejects negative or past-the-end indices and any entry that is not a factory one, so
    // getEntries() is never indexed out of range.
    if (entryIndex < 0 || entryIndex >= (int) entries.size() || ! entries[(size_t) entryIndex].factory)
        return false;

    // A morph would leave the parameters half way; a renderer wants the preset itself.
    if (auto* morph = processor.parameters.getParameter ("morphTime"))
        morph->setValueNotifyingHost (0.0f);
    manager.load (entryIndex);
    // Success is judged by the manager's current index afterwards rather than by load() itself.
    return manager.getCurrentIndex() == entryIndex;
}

bool trackHasTrigs (TaviProcessor& processor, int track)
{
    // Held for the whole scan so the step data is not changed while it is read.
    const juce::SpinLock::ScopedLockType lock (processor.seqLock);
    const auto& t = processor.liveSeq.tracks[track];
    // Only steps inside playedLength count. A step counts when it has a trig and a first note of 0
    // or above; a trig with a negative first note is ignored.
    for (int s = 0; s < t.playedLength(); ++s)
        if (t.steps[s].trig != 0 && t.steps[s].notes[0] >= 0)
            return true;
    return false;
}

void soloTrack (TaviProcessor& processor, int track)
{
    // The same lock as trackHasTrigs, so the on flags change together.
    const juce::SpinLock::ScopedLockType lock (processor.seqLock);
    for (int t = 0; t < kNumTracks; ++t)
        processor.liveSeq.tracks[t].on = (track < 0 || t == track) ? 1 : 0;
}

namespace
{
struct Phrase
{
    double bpm;
    // Parsed by parseNoteList at the phrase's bpm, so each beat lasts 60 / bpm seconds.
    const char* notes; // "beat note velocity length" entries
};

// Phrases by the register and playing style a category is made for.
Phrase phraseFor (const juce::String& category)
{
    static const Phrase chords { 90.0, "0 48 90 3.8; 0 55 90 3.8; 0 60 90 3.8; 0 64 90 3.8;"
                                       "4 45 90 3.8; 4 52 90 3.8; 4 60 90 3.8; 4 67 90 3.8" };
    static const Phrase bassLine { 120.0, "0 36 110 0.4; 1 36 90 0.4; 1.5 48 100 0.3; 2 34 110 0.8; 3 39 100 0.4;"
                                          "3.5 36 90 0.3; 4 31 110 0.8; 5 31 90 0.4; 5.5 43 100 0.3; 6 34 110 0.9; 7 36 120 0.9" };
    static const Phrase stabs { 124.0, "0.5 60 100 0.25; 0.5 63 100 0.25; 0.5 67 100 0.25; 1.5 60 90 0.25; 1.5 63 90 0.25; 1.5 67 90 0.25;"
                                       "2.5 58 100 0.25; 2.5 62 100 0.25; 2.5 65 100 0.25; 3.25 58 80 0.25; 3.25 62 80 0.25; 3.25 65 80 0.25;"
                                       "4.5 60 100 0.25; 4.5 63 100 0.25; 4.5 67 100 0.25; 5.5 55 90 0.5; 5.5 60 90 0.5; 5.5 63 90 0.5;"
                                       "6.5 56 100 0.75; 6.5 60 100 0.75; 6.5 63 100 0.75" };
    static const Phrase melody { 120.0, "0 60 100 0.9; 1 63 90 0.4; 1.5 65 100 0.4; 2 67 110 1.4; 3.5 70 90 0.4; 4 72 110 0.9;"
                                        "5 70 90 0.4; 5.5 67 100 0.4; 6 65 100 0.9; 7 63 100 0.9; 8 60 110 1.8" };
    static const Phrase hits { 120.0, "0 36 120 0.2; 0.75 36 70 0.2; 1 36 110 0.2; 1.5 36 60 0.2; 2 36 120 0.2; 2.75 36 80 0.2;"
                                      "3 36 100 0.2; 3.5 36 90 0.2; 4 36 120 0.2; 5 36 100 0.2; 5.25 36 60 0.2; 6 36 120 0.2; 7 36 110 0.2" };
    static const Phrase keysAndChords { 100.0, "0 48 90 3.8; 0 60 80 3.8; 0 64 80 3.8; 0 67 80 3.8; 1 72 100 0.5; 1.5 74 90 0.5;"
                                               "2 76 100 1.5; 4 45 90 3.8; 4 57 80 3.8; 4 60 80 3.8; 4 64 80 3.8; 5 72 100 0.5; 6 71 90 1.5" };

    // Categories are compared exactly and case-sensitively; any other string falls through to
    // melody.
    if (category == "Pads" || category == "Ambient" || category == "Soundscapes")
        return chords;
    if (category == "Basses" || category == "Acid")
        return bassLine;
    if (category == "Shorts" || category == "House" || category == "Techno")
        return stabs;
    if (category == "Drums" || category == "Percussion")
        return hits;
    if (category == "Keys + Pad")
        return keysAndChords;
    return melody; // leads, classics, trance, FM, electro and anything new
}

double patternTempo (const juce::String& category)
{
    // These tempos drive only pattern auditions; phrase auditions use each phrase's own bpm.
    if (category == "Techno")
        return 130.0;
    if (category == "House")
        return 124.0;
    if (category == "Acid")
        return 128.0;
    if (category == "Polymeter")
        return 116.0;
    return 120.0;
}
} // namespace

Audition auditionFor (const juce::String& category, bool playsPattern)
{
    Audition a;
    a.settings.sampleRate = 48000.0;
    a.settings.blockSize = 512;
    a.settings.offline = false; // a real-time host: the accuracy the preset asks for
    a.settings.playing = playsPattern;

    if (playsPattern)
    {
        a.settings.bpm = patternTempo (category);
        // Assumes four beats per bar. At Techno's 130 bpm: 8 × 4 × 60 / 130 ≈ 14.77 s, plus 2
        // gives about 16.77 s.
        a.settings.seconds = 8.0 * 4.0 * 60.0 / a.settings.bpm + 2.0; // eight bars and a tail
        return a;
    }

    // A phrase audition's length follows its last note-off. For chords at 90 bpm, the last note
    // ends at (4 + 3.8) × 0.667 ≈ 5.2 s, so the render lasts about 7.7 s.
    const auto phrase = phraseFor (category);
    a.settings.bpm = phrase.bpm;
    juce::String error;
    parseNoteList (phrase.notes, phrase.bpm, a.notes, error);
    // Checks only in debug builds that the built-in phrase text parses; release builds keep
    // whatever notes were added.
    jassert (error.isEmpty());
    a.settings.seconds = a.notes.getEndTime() + 2.5;
    return a;
}

} // namespace tavi::render
