/*
 * Chooses, checks and stores the panel's zoom percentage, always one of kZoomPercents. ZoomSetting
 * keeps it as the zoom attribute of a PANEL element in one file. The default location of that file
 * can be overridden for the whole process through a function-local static.
 */
#include "editor/PanelZoom.h"

#include "files/SafeFiles.h"
#include "persistence/PlainXml.h"
#include "persistence/PresetManager.h"

namespace tavi::panel
{
int snapZoom (int percent) noexcept
{
    // Only a strictly closer value replaces best, so ties keep the smaller one. For 88, 75 is 13
    // away and 100 is 12, so the result is 100. For 175, 150 and 200 are both 25 away, so the
    // result is 150.
    int best = 100;
    for (int z : kZoomPercents)
        if (std::abs (z - percent) < std::abs (best - percent))
            best = z;
    return best;
}

int fittingZoom (juce::Rectangle<int> userArea) noexcept
{
    // With ascending percentages the last fitting one wins. When none at or below 100 fits, the
    // result stays at 75.
    int chosen = kZoomPercents.front();
    for (int z : kZoomPercents)
        if (z <= 100 && zoomFits (z, userArea))
            chosen = z;
    return chosen;
}

bool zoomFits (int percent, juce::Rectangle<int> userArea) noexcept
{
    // Multiplying instead of dividing keeps the test in integers: at 125 % the panel needs a width
    // of at least 1800.
    return kPanelWidth * percent <= userArea.getWidth() * 100 && kPanelHeight * percent <= userArea.getHeight() * 100;
}

ZoomSetting::ZoomSetting (juce::File f) : file (std::move (f)) {}

namespace
{
juce::File& processFile()
{
    static juce::File file;
    return file;
}
} // namespace

juce::File ZoomSetting::defaultFile()
{
    // An empty File means no override was given.
    if (processFile() != juce::File())
        return processFile();
    return PresetManager::defaultFolder().getSiblingFile ("Panel.settings");
}

void ZoomSetting::useFileForThisProcess (const juce::File& file)
{
    processFile() = file;
}

std::optional<int> ZoomSetting::load() const
{
    // Read every time a host opens the window, so through the hardened reader: a
    // hostile file here would keep the window from ever appearing.
    const auto xml = parsePlainXml (file, 64 * 1024);
    if (xml == nullptr || ! xml->hasTagName ("PANEL") || ! xml->hasAttribute ("zoom"))
        return std::nullopt;
    const int percent = xml->getIntAttribute ("zoom");
    // Only a value that equals a listed percentage is returned; a nearby value is not snapped.
    for (int z : kZoomPercents)
        if (z == percent)
            return z;
    return std::nullopt; // a number we never wrote: the defaults
}

bool ZoomSetting::save (int percent) const
{
    juce::XmlElement xml ("PANEL");
    xml.setAttribute ("zoom", snapZoom (percent));
    // The folder is created first, and && skips the write when that fails.
    return file.getParentDirectory().createDirectory().wasOk() && replaceFileSafely (file, xml).wasOk();
}
} // namespace tavi::panel
