// The panel's cost on the message thread, which a musician feels as much as audio:
// opening the window (construction to first paint), one poll of the processor with
// nothing changed, and a full repaint at 100 % with the software renderer. Times are
// per iteration; the idle poll should stay far below a millisecond.

#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "editor/TaviEditor.h"

namespace
{
std::unique_ptr<TaviEditor> openPanel (TaviProcessor& p)
{
    return std::unique_ptr<TaviEditor> (dynamic_cast<TaviEditor*> (p.createEditor()));
}

void paintOnce (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (image.getPixelAt (10, 10));
}

void panelOpen (benchmark::State& state)
{
    TaviProcessor p;
    for (auto _ : state)
    {
        auto ed = openPanel (p);
        ed->setZoom (100, false);
        paintOnce (*ed);
    }
}
BENCHMARK (panelOpen)->Name ("panel/open-to-first-paint")->Unit (benchmark::kMillisecond);

void panelIdlePoll (benchmark::State& state)
{
    TaviProcessor p;
    auto ed = openPanel (p);
    ed->pollProcessor();
    for (auto _ : state)
        ed->pollProcessor();
}
BENCHMARK (panelIdlePoll)->Name ("panel/idle-poll")->Unit (benchmark::kMicrosecond);

void panelFullRepaint (benchmark::State& state)
{
    TaviProcessor p;
    auto ed = openPanel (p);
    ed->setZoom (100, false);
    for (auto _ : state)
        paintOnce (*ed);
}
BENCHMARK (panelFullRepaint)->Name ("panel/full-repaint-100")->Unit (benchmark::kMillisecond);
} // namespace
