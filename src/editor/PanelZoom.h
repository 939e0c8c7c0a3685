#pragma once

// The panel's zoom: the layout stays 1440 x 806 in its own coordinates and one
// transform draws it at 75 to 200 %. The chosen scale lives in a small settings file
// beside the presets folder, so every new window (and every project) opens at it.
// Message thread only.

#include <array>
#include <optional>

#include <juce_graphics/juce_graphics.h>

namespace tavi::panel
{
inline constexpr int kPanelWidth = 1440;
inline constexpr int kPanelHeight = 806;
inline constexpr std::array<int, 5> kZoomPercents { 75, 100, 125, 150, 200 };

// The nearest offered percentage, for values read from outside.
int snapZoom (int percent) noexcept;

// The first opening: the largest offered scale that fits the display's user area,
// never above 100 % (a larger panel is the user's choice, not ours).
int fittingZoom (juce::Rectangle<int> userArea) noexcept;
// Whether the panel at this scale fits the display's user area whole.
bool zoomFits (int percent, juce::Rectangle<int> userArea) noexcept;

class ZoomSetting
{
public:
    explicit ZoomSetting (juce::File file = defaultFile());

    // Beside the presets folder, unless this process was given another file (the tests
    // give each process its own, so parallel runs never share one).
    static juce::File defaultFile();
    static void useFileForThisProcess (const juce::File& file);

    // The remembered percentage, or nothing when the file is missing or unreadable.
    std::optional<int> load() const;
    bool save (int percent) const;

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};
} // namespace tavi::panel
