// Decoding a sample whose header lies: 176 KB of 16-bit stereo claiming 200 million
// frames. Reports the time per decode and "peakMB", the process's peak resident
// memory during the case (Linux: the high-water mark is reset before it starts).

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "LyingWav.h"
#include "sampler/AudioFormats.h"
#include "sampler/SampleEngine.h"

using namespace tavi;

namespace
{
double peakResidentMB()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return 0.0;
}

void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

void BM_SampleLyingWavHeader (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kolt-bench-liar.wav");
    test::writeLyingWav (file, 200000000u);
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);
    SampleEngine engine;
    engine.setFormatManager (&formats);

    resetPeakResident();
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.load (file.getFullPathName().toStdString()));
    state.counters["peakMB"] = peakResidentMB();
    file.deleteFile();
}
BENCHMARK (BM_SampleLyingWavHeader)->Unit (benchmark::kMillisecond);
} // namespace
