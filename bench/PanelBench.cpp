// The panel's cost on the message thread, which a musician feels as much as audio:
// opening the window (construction to first paint), one poll of the processor with
// nothing changed, a full repaint at 100 % with the software renderer, a poll while a
// full pattern plays fast, and how long the audio thread can be kept waiting for the
// sequence while the panel paints trigs. Times are per iteration; the polls should
// stay far below a millisecond.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "OfflineRender.h"
#include "core/PluginProcessor.h"
#include "editor/ProcessorLink.h"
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

// Counts what a component asks to repaint, without painting.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (int& n) : count (n) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
    int& count;
};

// Eight 128-step tracks, every step a trig with a lock, the sequencer on: the most a
// poll has to read.
void fillPattern (TaviProcessor& p)
{
    tavi::ProcessorLink link (p);
    link.setParamAsGesture (tavi::pid::seqOn, 1.0f);
    link.editSequence ([] (tavi::SeqData& seq) {
        for (auto& t : seq.tracks)
        {
            t.length = tavi::kNumSteps;
            for (auto& st : t.steps)
            {
                st.trig = 1;
                st.setLock (tavi::pid::fACutoff, 900.0f);
            }
        }
    });
}

// An audio thread playing the processor at 300 BPM, block after block, in real time or
// as fast as it can. Before each block it takes seqLock as the sequencer does and keeps
// the longest wait.
struct FastPattern
{
    explicit FastPattern (TaviProcessor& p, bool realTime) : processor (p)
    {
        head.bpm = 300.0;
        head.playing = true;
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this, realTime] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            while (running.load())
            {
                if (processor.seqLock.tryEnter())
                    processor.seqLock.exit();
                else
                {
                    const auto t0 = std::chrono::steady_clock::now();
                    processor.seqLock.enter();
                    const auto waited = std::chrono::steady_clock::now() - t0;
                    processor.seqLock.exit();
                    longestWait = std::max (longestWait.load(), std::chrono::duration<double, std::micro> (waited).count());
                    contended = contended.load() + 1;
                }
                blocks = blocks.load() + 1;

                midi.clear();
                processor.processBlock (buffer, midi);
                head.samplePosition += 256;
                if (realTime)
                {
                    next += std::chrono::microseconds (5333);
                    std::this_thread::sleep_until (next);
                }
            }
        });
    }

    ~FastPattern()
    {
        running = false;
        thread.join();
        processor.setPlayHead (nullptr);
    }

    TaviProcessor& processor;
    tavi::render::SimulatedPlayHead head;
    std::atomic<bool> running { true };
    std::atomic<double> longestWait { 0.0 };
    std::atomic<int> contended { 0 }, blocks { 0 };
    std::thread thread;
};

// One timer tick's poll while 128-step tracks play at 300 BPM: a new step every 50 ms,
// so about one repaint of the trig row per tick and none when its snapshot is the same.
void panelPollWhilePlaying (benchmark::State& state)
{
    TaviProcessor p;
    fillPattern (p);
    auto ed = openPanel (p);
    ed->setZoom (100, false);
    int rowRepaints = 0;
    ed->sequencer().getTrigRow().setCachedComponentImage (new RepaintCounter (rowRepaints));
    FastPattern audio (p, true);
    ed->pollProcessor();
    rowRepaints = 0;

    int changes = 0;
    auto last = ed->sequencer().getTrigRow().snapshot();
    for (auto _ : state)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        const auto t0 = std::chrono::steady_clock::now();
        ed->pollProcessor();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        changes += ed->sequencer().getTrigRow().snapshot() == last ? 0 : 1;
        last = ed->sequencer().getTrigRow().snapshot();
    }
    state.counters["row-repaints"] = rowRepaints;
    state.counters["row-changes"] = changes;
}
BENCHMARK (panelPollWhilePlaying)->Name ("panel/poll-playing-300bpm-128-steps")->UseManualTime()->Iterations (60)->Unit (benchmark::kMicrosecond);

// Painting trigs across all 128 steps of a track as fast as the mouse events come,
// page after page, while the audio thread plays flat out: the longest the audio thread
// waited for seqLock, in microseconds.
void panelPaintWhilePlaying (benchmark::State& state)
{
    TaviProcessor p;
    fillPattern (p);
    auto ed = openPanel (p);
    FastPattern audio (p, false);
    auto& row = ed->sequencer().getTrigRow();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto event = [&] (int slot, int downSlot) {
        const auto at = row.slotBounds (slot).getCentre(), from = row.slotBounds (downSlot).getCentre();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &row, &row, now, from, now, 1, slot != downSlot);
    };
    for (auto _ : state)
    {
        ed->commands().clearTrack();
        for (int page = 0; page < 8; ++page)
        {
            ed->sequencer().getPageDots().onPick (page);
            row.mouseDown (event (0, 0));
            for (int k = 1; k < 16; ++k)
                row.mouseDrag (event (k, 0));
            row.mouseUp (event (15, 0));
            ed->pollProcessor();
        }
    }
    state.counters["longest-seqLock-wait-us"] = audio.longestWait.load();
    state.counters["blocks-that-waited-%"] = 100.0 * audio.contended.load() / std::max (1, audio.blocks.load());
}
BENCHMARK (panelPaintWhilePlaying)->Name ("panel/paint-128-steps-while-playing")->Unit (benchmark::kMillisecond);
} // namespace
