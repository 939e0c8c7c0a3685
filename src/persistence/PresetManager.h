#pragma once

// Everything the preset browser lists (the factory bank, then the user's files),
// loading an entry into the whole instrument or onto one track, stepping through
// the list, the current preset with a snapshot of its parameters for the changed
// mark, and the morph: a load glides the continuous parameters over morphTime and
// flips the switch-like ones half way, driven by this object's own timer.
//
// Message thread only. The sequence and kit are written through the instrument's
// PresetTarget, which holds their locks; parameters through their own objects.

#include <functional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "persistence/Favourites.h"
#include "persistence/PresetTarget.h"

namespace tavi
{

class PresetManager : public juce::ChangeBroadcaster,
                      private juce::Timer
{
public:
    struct Entry
    {
        juce::String name, category;
        bool factory = false;
        int factoryIndex = -1;
        juce::String file;
        bool sound = false;
    };

    static juce::File defaultFolder();

    // The filter that lists the starred entries (and a user category of that name).
    static constexpr const char* favouritesCategory = "Favourites";

    // The factory bank compiled into the instrument, as JSON text.
    static juce::String compiledFactoryBankText();

    PresetManager (PresetTarget& instrument, const juce::File& folder = defaultFolder());
    ~PresetManager() override;

    // The bank compiled in is used from construction; tests and the bank's tools may
    // list another one (same format) instead. False, and no factory entries, when the
    // text is not a bank.
    bool useFactoryBank (const juce::String& json);

    void rescan();
    std::vector<float> captureValues() const;
    std::vector<int> indicesFor (const juce::String& category, const juce::String& search) const;
    void step (int delta, const juce::String& category, const juce::String& search);
    void load (int index);
    juce::Result loadSoundToTrack (int index, int track);

    // A factory preset object onto the whole instrument, at once (no morph).
    bool loadFactory (const juce::var& preset);

    void morphTo (const std::function<void()>& change);
    std::vector<juce::RangedAudioParameter*> glidingParams() const;
    std::vector<juce::RangedAudioParameter*> flippingParams() const;
    void timerCallback() override;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    const juce::String& getCurrentName() const noexcept { return currentName; }
    int getCurrentIndex() const noexcept { return currentIndex; }
    bool hasChanged() const;
    const juce::File& getFolder() const noexcept { return folder; }
    bool isMorphing() const noexcept { return isTimerRunning(); }
    // True on the thread that loads or glides into a preset while it writes the
    // parameters: those moves are the preset's, never locks or recorded edits.
    static bool isWritingPreset() noexcept;

    // After a save: the list again, the current preset looked up by name.
    void savedAs (const juce::String& name);

    // Stars are kept by entry name and kind, in a file in the presets folder that a
    // rescan reads again (a folder deleted behind our back takes its stars with it).
    bool isFavourite (int index) const;
    juce::Result setFavourite (int index, bool on);

    // The distinct categories of the entries, in entry order.
    juce::StringArray categories() const;

    // The track whose sound the panel shows; a sound entry loads onto it.
    int armedTrack() const { return instrument.soundTrack(); }

    // The whole instrument as a user preset named `name` (trimmed); on success the
    // list again with that preset current.
    juce::Result savePreset (const juce::String& name, const juce::String& category);

    // Track `track`'s sound as a sound file, after the panel's sound is stored in the
    // armed track's row (so the armed track saves what is heard); then the list again.
    juce::Result saveSound (const juce::String& name, const juce::String& category, int track);

    // A user file to the system trash, or deleted when the trash refuses it; then the
    // list again and no preset current. Factory entries cannot be removed.
    juce::Result remove (int index);

private:
    bool loadNow (int index);
    bool readSound (const Entry& entry, float* values) const;

    PresetTarget& instrument;
    juce::AudioProcessorValueTreeState& parameters;
    juce::var factoryBank;
    std::vector<Entry> entries;
    juce::File folder;
    Favourites favourites;
    juce::String currentName;
    int currentIndex = -1;
    std::vector<float> snapshot;

    std::vector<float> glideStart, glideTarget, flipStart, flipTarget;
    float progress = 0.0f, stepSize = 0.0f;
    bool flipped = false;
};

} // namespace tavi
