// The preset browser at the size a long-time user reaches: 2,000 files of their own
// beside the factory bank. Scanning the folder (the browser's list after a save or a
// delete) and one keystroke in the search field: the filter alone, and the browser's
// whole answer to it (filter, rows, list update and a paint of the overlay), which
// must stay under a 60 Hz frame.

#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"
#include "persistence/PresetFormat.h"
#include "persistence/PresetManager.h"
#include "ui/PresetBrowser.h"

using namespace tavi;

namespace
{
constexpr int kUserFiles = 2000;

// A temporary presets folder of real preset and sound files, made once per process.
struct Library
{
    Library()
    {
        folder.createDirectory();
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        float row[kNumParams];
        for (int i = 0; i < kNumParams; ++i)
            row[i] = paramDefault (i);

        const char* const words[] = { "Warm", "Glass", "Dust", "Night", "Rubber", "Bell", "Drone", "Pluck", "Wide", "Soft" };
        const char* const categories[] = { "Pads", "Basses", "Leads", "Keys", "Drums", "Textures", "Sequences", "User" };
        for (int i = 0; i < kUserFiles; ++i)
        {
            const auto name = juce::String (words[i % 10]) + " " + words[(i / 10) % 10] + " " + juce::String (i);
            const auto file = folder.getChildFile (presetFileName (name));
            const auto* category = categories[i % 8];
            // One in four a single sound, as musicians keep them.
            if (i % 4 == 0)
                writeSoundFile (file, name, category, row);
            else
                writePresetFile (file, name, category, state);
        }
    }
    ~Library() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kolt-bench-presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TaviProcessor processor;
};

Library& library()
{
    static Library lib;
    return lib;
}

void presetScan (benchmark::State& state)
{
    auto& lib = library();
    PresetManager manager (ProcessorTestAccess::presetTarget (lib.processor), lib.folder);
    for (auto _ : state)
    {
        manager.rescan();
        benchmark::DoNotOptimize (manager.getEntries().data());
    }
    state.counters["entries"] = (double) manager.getEntries().size();
}
BENCHMARK (presetScan)->Name ("presets/scan-2000-user-plus-factory")->Unit (benchmark::kMillisecond);

// What a musician types: a word letter by letter, then erased, then another.
const juce::StringArray& keystrokes()
{
    static const juce::StringArray typed = [] {
        juce::StringArray t;
        for (const juce::String word : { "glass", "night 1", "pad" })
        {
            for (int n = 1; n <= word.length(); ++n)
                t.add (word.substring (0, n));
            for (int n = word.length() - 1; n >= 0; --n)
                t.add (word.substring (0, n));
        }
        return t;
    }();
    return typed;
}

void presetFilterKeystroke (benchmark::State& state)
{
    auto& lib = library();
    PresetManager manager (ProcessorTestAccess::presetTarget (lib.processor), lib.folder);
    int k = 0;
    for (auto _ : state)
    {
        const auto found = manager.indicesFor ("All", keystrokes()[k]);
        benchmark::DoNotOptimize (found.data());
        k = (k + 1) % keystrokes().size();
    }
}
BENCHMARK (presetFilterKeystroke)->Name ("presets/filter-per-keystroke")->Unit (benchmark::kMicrosecond);

void browserKeystroke (benchmark::State& state)
{
    auto& lib = library();
    PresetManager manager (ProcessorTestAccess::presetTarget (lib.processor), lib.folder);
    PresetBrowser browser (manager);
    browser.setSize (1000, 560);
    juce::Image image (juce::Image::ARGB, browser.getWidth(), browser.getHeight(), true, juce::SoftwareImageType());
    auto& search = browser.searchField();
    int k = 0;
    for (auto _ : state)
    {
        search.setText (keystrokes()[k], false);
        search.onTextChange();
        juce::Graphics g (image);
        browser.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        k = (k + 1) % keystrokes().size();
    }
}
BENCHMARK (browserKeystroke)->Name ("presets/browser-keystroke-with-paint")->Unit (benchmark::kMillisecond);
} // namespace
