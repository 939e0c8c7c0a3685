// Decoding a sample whose header lies: 176 KB of 16-bit stereo claiming 200 million
// frames. Reports the time per decode and "peakRiseMB", how far the process's peak
// resident memory rose above where it stood when the case began (Linux: the
// high-water mark is reset first).

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "LyingWav.h"
#include "sampler/AudioFormats.h"
#include "sampler/SampleEngine.h"

using namespace tavi;

namespace
{
double residentMB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    const std::string key (field);
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return std::stod (line.substr (key.size())) / 1024.0;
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
    const double before = residentMB ("VmRSS:");
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.load (file.getFullPathName().toStdString()));
    state.counters["peakRiseMB"] = residentMB ("VmHWM:") - before;
    file.deleteFile();
}
BENCHMARK (BM_SampleLyingWavHeader)->Unit (benchmark::kMillisecond);
} // namespace
