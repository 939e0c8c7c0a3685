#pragma once

// The presets the musician starred, kept in one small file beside the presets and
// keyed by name and kind, so a factory preset and a user file of the same name are
// starred apart and renaming one preset leaves the others' stars alone. A missing or
// unreadable file means no favourites; every change rewrites the file whole or not at
// all, so a crash or a full disk leaves the previous set. Message thread only.

#include <set>

#include <juce_core/juce_core.h>

namespace tavi
{

class Favourites
{
public:
    static constexpr const char* fileName = "favourites.xml";

    explicit Favourites (const juce::File& file);

    // The set as the file holds it now.
    void reload();

    bool contains (const juce::String& name, bool factory) const;
    bool isEmpty() const noexcept { return keys.empty(); }

    // Stars or unstars one preset and writes the file. A failed write undoes the change
    // in memory too: the star shows what the file holds.
    juce::Result set (const juce::String& name, bool factory, bool on);

    const juce::File& getFile() const noexcept { return file; }

private:
    static juce::String keyOf (const juce::String& name, bool factory);
    juce::Result write() const;

    juce::File file;
    std::set<juce::String> keys;
};

} // namespace tavi
