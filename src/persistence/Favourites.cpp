#include "persistence/Favourites.h"

#include "files/SafeFiles.h"
#include "persistence/PlainXml.h"

namespace tavi
{

namespace
{
constexpr const char* kRoot = "TAVI4000_FAVOURITES";
constexpr const char* kItem = "PRESET";
// A name a line: even thousands of stars stay far below this.
constexpr juce::int64 kMaxFavouritesBytes = 4 * 1024 * 1024;
} // namespace

Favourites::Favourites (const juce::File& f) : file (f)
{
    reload();
}

juce::String Favourites::keyOf (const juce::String& name, bool factory)
{
    // The kind first: a name may hold any character, the kind never holds a colon.
    return (factory ? "factory:" : "user:") + name;
}

void Favourites::reload()
{
    keys.clear();
    if (! file.existsAsFile())
        return;

    const auto xml = parsePlainXml (file, kMaxFavouritesBytes);
    if (xml == nullptr || ! xml->hasTagName (kRoot))
        return;

    for (const auto* item : xml->getChildWithTagNameIterator (kItem))
    {
        const auto name = item->getStringAttribute ("name");
        const auto kind = item->getStringAttribute ("kind");
        if (name.isNotEmpty() && (kind == "factory" || kind == "user"))
            keys.insert (keyOf (name, kind == "factory"));
    }
}

bool Favourites::contains (const juce::String& name, bool factory) const
{
    return keys.count (keyOf (name, factory)) > 0;
}

juce::Result Favourites::set (const juce::String& name, bool factory, bool on)
{
    const auto key = keyOf (name, factory);
    if (on == (keys.count (key) > 0))
        return juce::Result::ok();

    if (on)
        keys.insert (key);
    else
        keys.erase (key);
    const auto written = write();
    // What the file says, so the star shows what the next session will find.
    if (written.failed())
    {
        if (on)
            keys.erase (key);
        else
            keys.insert (key);
    }
    return written;
}

juce::Result Favourites::write() const
{
    juce::XmlElement root (kRoot);
    for (const auto& key : keys)
    {
        auto* item = root.createNewChildElement (kItem);
        const bool factory = key.startsWith ("factory:");
        item->setAttribute ("name", key.fromFirstOccurrenceOf (":", false, false));
        item->setAttribute ("kind", factory ? "factory" : "user");
    }

    if (! file.getParentDirectory().createDirectory().wasOk())
        return juce::Result::fail ("Could not write " + file.getFullPathName());
    return replaceFileSafely (file, root);
}

} // namespace tavi
