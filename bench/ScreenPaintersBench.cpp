// The screen's waveform with a ten-minute stereo file at the drawing area's width
// (1368 px): taking the audio in (read once into a summary), a paint after the width
// changed (columns derived from the summary) and a plain repaint (cached columns).
// A repaint must cost no more than a small file's; only taking the audio in grows
// with the file.

#include <benchmark/benchmark.h>

#include "editor/panel/WaveformPainter.h"

namespace
{
constexpr int kWidth = 1368, kHeight = 42;

tavi::SampleRef tenMinutes()
{
    static const tavi::SampleRef sample = [] {
        auto s = std::make_shared<tavi::LoadedSample>();
        const size_t frames = 48000 * 600;
        s->channels.assign (2, std::vector<float> (frames));
        juce::Random r (7);
        for (auto& ch : s->channels)
            for (size_t i = 0; i < frames; i += 64)
                ch[i] = r.nextFloat() * 2.0f - 1.0f;
        s->sampleRate = 48000.0;
        s->ready = true;
        return s;
    }();
    return sample;
}

tavi::panel::WaveformPainter::Snapshot snapshot()
{
    tavi::panel::WaveformPainter::Snapshot s;
    s.path = "/bench/set.wav";
    s.zoneCount = 1;
    s.start = 48000 * 30;
    s.loopMode = tavi::LoopMode::forward;
    s.loopStart = 48000 * 60;
    s.loopEnd = 48000 * 90;
    for (int i = 0; i < 16; ++i)
        s.slices.push_back ((int64_t) i * 48000 * 600 / 16);
    return s;
}

struct Canvas
{
    juce::Image image { juce::Image::ARGB, kWidth + 1, kHeight, true, juce::SoftwareImageType() };
    juce::Graphics g { image };
};

void waveformTakeAudio (benchmark::State& state)
{
    const auto audio = tenMinutes();
    tavi::panel::WaveformPainter w;
    w.setSnapshot (snapshot());
    for (auto _ : state)
    {
        w.dropAudio();
        w.setAudio (audio, "/bench/set.wav");
    }
}
BENCHMARK (waveformTakeAudio)->Name ("screen/waveform-10min-take-audio")->Unit (benchmark::kMillisecond);

void waveformPaintNewWidth (benchmark::State& state)
{
    tavi::panel::WaveformPainter w;
    w.setSnapshot (snapshot());
    w.setAudio (tenMinutes(), "/bench/set.wav");
    Canvas c;
    int width = kWidth;
    for (auto _ : state)
    {
        width = width == kWidth ? kWidth - 1 : kWidth;
        w.paint (c.g, { 0, 0, width, kHeight });
    }
    benchmark::DoNotOptimize (c.image.getPixelAt (10, 10));
}
BENCHMARK (waveformPaintNewWidth)->Name ("screen/waveform-10min-paint-new-width-1368")->Unit (benchmark::kMicrosecond);

void waveformRepaint (benchmark::State& state)
{
    tavi::panel::WaveformPainter w;
    w.setSnapshot (snapshot());
    w.setAudio (tenMinutes(), "/bench/set.wav");
    Canvas c;
    w.paint (c.g, { 0, 0, kWidth, kHeight });
    for (auto _ : state)
        w.paint (c.g, { 0, 0, kWidth, kHeight });
    benchmark::DoNotOptimize (c.image.getPixelAt (10, 10));
}
BENCHMARK (waveformRepaint)->Name ("screen/waveform-10min-repaint-1368")->Unit (benchmark::kMicrosecond);
} // namespace
