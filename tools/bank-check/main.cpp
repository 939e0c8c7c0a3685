// kolt-bank-check: the factory bank's listening check.
//
//   kolt-bank-check [--table FILE.tsv] [--jobs N] [--only NAME] [--bank FILE.json]
//
// Every factory preset is loaded through the preset manager and auditioned as
// kolt-render --audition plays it (its pattern for eight bars, or a phrase suited
// to its category). A preset fails when its values are not legal for the parameter
// table, when its render holds a NaN, a DC offset above 0.01 or a sample above
// 0 dBFS, when its integrated loudness lies more than 4 LU from the bank's median,
// when one of its tracks with trigs is silent played alone, or when it renders the
// same audio as another preset. The table (name, category, loudness, peak, spectral
// centroid) goes to a file; the summary and any failures go to the console, and the
// exit code is 1 on any failure.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "Audition.h"
#include "Loudness.h"
#include "core/PluginProcessor.h"
#include "persistence/PresetManager.h"
#include "persistence/PresetFormat.h"

using namespace tavi;

namespace
{
constexpr double kLoudnessWindow = 4.0; // LU either side of the median
constexpr double kMaxDc = 0.01;
constexpr float kSilence = 1.0e-4f;   // -80 dBFS: a soloed track below this is silent
constexpr int kDecimation = 16;       // the mono sum kept for comparing presets
constexpr double kSameAudio = 1.0e-4; // residual energy ratio (-40 dB) that counts as the same render

struct Report
{
    juce::String name, category;
    double loudness = 0.0, peakDb = 0.0, centroid = 0.0;
    std::vector<float> print; // decimated mono sum
    juce::StringArray problems;
};

// Every value of the preset as it sits in the bank must be one the parameter accepts.
void checkValues (const juce::var& preset, const juce::AudioProcessorValueTreeState& params, juce::StringArray& problems)
{
    auto check = [&] (const juce::var& object, const juce::String& where, bool trackOnly, bool lockable) {
        if (auto* o = object.getDynamicObject())
            for (const auto& m : o->getProperties())
            {
                const int index = paramIndex (m.name.toString());
                auto* p = params.getParameter (m.name.toString());
                if (index < 0 || p == nullptr)
                {
                    problems.add (where + ": unknown parameter " + m.name.toString());
                    continue;
                }
                const float value = (float) (double) m.value;
                if (std::abs (snapToParameter (*p, value) - value) > 1.0e-4f * std::max (1.0f, std::abs (value)))
                    problems.add (where + ": " + m.name.toString() + " = " + m.value.toString() + " is not a legal value");
                if (trackOnly && ! isTrackParam (index))
                    problems.add (where + ": " + m.name.toString() + " is not part of a track's sound");
                if (lockable && index > kLastLockableParam)
                    problems.add (where + ": " + m.name.toString() + " cannot be locked");
            }
    };

    check (preset["params"], "params", false, false);
    if (auto* rows = preset["kit"].getArray())
        for (int j = 0; j < rows->size(); ++j)
            check (rows->getReference (j), "kit " + juce::String (j + 1), true, false);
    if (auto* tracks = preset["seq"]["tracks"].getArray())
        for (int t = 0; t < tracks->size(); ++t)
            if (auto* steps = tracks->getReference (t)["steps"].getArray())
                for (const auto& s : *steps)
                    check (s["lock"], "track " + juce::String (t + 1) + " step " + s["s"].toString() + " lock", false, true);
}

// Beats from the pattern's start until a trig of this track has surely played (no
// chance, and its condition lets it through in the earliest round); -1 when none is sure.
double beatsToSureTrig (TaviProcessor& processor, int track)
{
    const juce::SpinLock::ScopedLockType lock (processor.seqLock);
    const auto& t = processor.liveSeq.tracks[track];
    const double stepsPerBeat = t.scale <= 0 ? 2.0 : t.scale == 1 ? 4.0
                                                                  : 8.0;
    double best = -1.0;
    for (int s = 0; s < t.playedLength(); ++s)
    {
        const auto& step = t.steps[s];
        if (step.trig == 0 || step.notes[0] < 0 || step.chance < 100)
            continue;
        const int b = step.condition & 15, a = step.condition >> 4;
        const int round = b == 0 ? 0 : (b + a - 1) % b;
        const double end = ((double) round * t.playedLength() + s + step.length + 1.0) / stepsPerBeat;
        best = best < 0.0 ? end : std::min (best, end);
    }
    return best;
}

// One render of one preset: all tracks (solo -1) as auditioned, or one track alone.
// A track alone only has to prove it sounds: it plays at draft accuracy until its
// first sure trig has rung for a second.
juce::AudioBuffer<float> renderPreset (const juce::String& bankOverride, int entry, const juce::String& category, int solo)
{
    TaviProcessor processor;
    if (bankOverride.isNotEmpty())
        processor.presetManager->useFactoryBank (bankOverride);
    render::loadFactoryPreset (processor, entry);
    const bool hasPattern = processor.parameters.getRawParameterValue ("seqOn")->load() > 0.5f;
    auto audition = render::auditionFor (category, hasPattern);
    if (solo >= 0)
    {
        render::soloTrack (processor, solo);
        if (auto* accuracy = processor.parameters.getParameter ("accuracy"))
            accuracy->setValueNotifyingHost (0.0f);
        if (const double beats = beatsToSureTrig (processor, solo); beats > 0.0)
            audition.settings.seconds = std::min (audition.settings.seconds, beats * 60.0 / audition.settings.bpm + 1.0);
    }
    return render::render (processor, audition.settings, audition.notes).audio;
}

void analyse (const juce::AudioBuffer<float>& audio, Report& r)
{
    const int n = audio.getNumSamples();
    float peak = 0.0f;
    bool finite = true;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer (ch);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            finite = finite && std::isfinite (x[i]);
            peak = std::max (peak, std::abs (x[i]));
            sum += x[i];
        }
        if (std::abs (sum / n) > kMaxDc)
            r.problems.add ("DC offset " + juce::String (sum / n, 4) + " on channel " + juce::String (ch + 1));
    }
    if (! finite)
    {
        r.problems.add ("NaN or infinity in the output");
        return;
    }

    r.peakDb = juce::Decibels::gainToDecibels (peak, -200.0f);
    if (peak > 1.0f)
        r.problems.add ("peak " + juce::String (r.peakDb, 2) + " dBFS is above full scale");
    r.loudness = render::integratedLoudness (audio, 48000.0);
    if (! std::isfinite (r.loudness))
        r.problems.add ("silent");
    r.centroid = render::spectralCentroid (audio, 48000.0);

    for (int i = 0; i + kDecimation <= n; i += kDecimation)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            sum += audio.getSample (ch, i);
        r.print.push_back (sum);
    }
}

bool sameAudio (const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::min (a.size(), b.size());
    double energy = 0.0, residual = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        energy += 0.5 * ((double) a[i] * a[i] + (double) b[i] * b[i]);
        residual += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    }
    return energy > 0.0 && residual < kSameAudio * energy;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    if (v.empty())
        return 0.0;
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

int usage (const juce::String& message)
{
    std::cerr << "kolt-bank-check: " << message << "\n"
              << "usage: kolt-bank-check [--table FILE.tsv] [--jobs N] [--only NAME] [--bank FILE.json]\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto started = std::chrono::steady_clock::now();

    juce::File tableFile = juce::File::getCurrentWorkingDirectory().getChildFile ("bank-table.tsv");
    int jobs = 2;
    juce::String only, bankOverride;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--table")
            tableFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--jobs")
            jobs = juce::jlimit (1, 16, next().getIntValue());
        else if (arg == "--only")
            only = next();
        else if (arg == "--bank")
            bankOverride = juce::File::getCurrentWorkingDirectory().getChildFile (next()).loadFileAsString();
        else
            return usage ("unknown option " + arg);
    }

    // The bank as the preset manager lists it, and which tracks of each preset have trigs.
    std::vector<render::FactoryEntry> entries;
    std::vector<Report> reports;
    std::vector<std::pair<size_t, int>> work; // (report, solo track or -1)
    {
        TaviProcessor probe;
        if (bankOverride.isNotEmpty())
            probe.presetManager->useFactoryBank (bankOverride);
        const auto bank = parseFactoryBank (bankOverride.isNotEmpty() ? bankOverride : PresetManager::compiledFactoryBankText());
        for (const auto& e : render::factoryEntries (probe))
        {
            if (only.isNotEmpty() && e.name != only)
                continue;
            Report r;
            r.name = e.name;
            r.category = e.category;
            if ((size_t) e.bankIndex < bank.size())
                checkValues (bank[(size_t) e.bankIndex].object, probe.parameters, r.problems);
            render::loadFactoryPreset (probe, e.index);
            std::vector<int> tracksWithTrigs;
            for (int t = 0; t < kNumTracks; ++t)
                if (render::trackHasTrigs (probe, t))
                    tracksWithTrigs.push_back (t);

            entries.push_back (e);
            reports.push_back (r);
            const size_t at = reports.size() - 1;
            work.push_back ({ at, -1 });
            if (tracksWithTrigs.size() > 1) // one track with trigs is heard in the full render
                for (int t : tracksWithTrigs)
                    work.push_back ({ at, t });
        }
    }
    if (reports.empty())
        return usage ("no factory preset " + (only.isNotEmpty() ? "named " + only : juce::String ("in the bank")));

    std::mutex reportLock;
    std::atomic<size_t> nextJob { 0 };
    auto worker = [&] {
        for (size_t j = nextJob++; j < work.size(); j = nextJob++)
        {
            const auto [at, solo] = work[j];
            const auto audio = renderPreset (bankOverride, entries[at].index, entries[at].category, solo);
            Report measured;
            if (solo < 0)
                analyse (audio, measured);
            else if (audio.getMagnitude (0, audio.getNumSamples()) < kSilence)
                measured.problems.add ("track " + juce::String (solo + 1) + " has trigs but is silent played alone");

            const std::lock_guard<std::mutex> lock (reportLock);
            auto& r = reports[at];
            if (solo < 0)
            {
                r.loudness = measured.loudness;
                r.peakDb = measured.peakDb;
                r.centroid = measured.centroid;
                r.print = std::move (measured.print);
            }
            r.problems.addArray (measured.problems);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back (worker);
    for (auto& t : threads)
        t.join();

    // Loudness against the bank, and renders that match another preset's.
    std::vector<double> loudness;
    for (const auto& r : reports)
        if (std::isfinite (r.loudness))
            loudness.push_back (r.loudness);
    const double middle = median (loudness);
    for (auto& r : reports)
        if (std::isfinite (r.loudness) && std::abs (r.loudness - middle) > kLoudnessWindow)
            r.problems.add ("loudness " + juce::String (r.loudness, 1) + " LUFS is "
                            + juce::String (r.loudness - middle, 1) + " LU from the median");
    for (size_t a = 0; a < reports.size(); ++a)
        for (size_t b = a + 1; b < reports.size(); ++b)
            if (std::abs (reports[a].loudness - reports[b].loudness) < 0.5 && sameAudio (reports[a].print, reports[b].print))
                reports[b].problems.add ("renders the same audio as " + reports[a].name);

    // The table, then the summary.
    juce::String table = "name\tcategory\tloudness_lufs\tpeak_dbfs\tcentroid_hz\tproblems\n";
    double peakMax = -200.0, quietest = 1000.0, loudest = -1000.0;
    int failed = 0;
    for (const auto& r : reports)
    {
        table << r.name << "\t" << r.category << "\t" << juce::String (r.loudness, 2) << "\t" << juce::String (r.peakDb, 2)
              << "\t" << juce::String (r.centroid, 0) << "\t" << r.problems.joinIntoString ("; ") << "\n";
        peakMax = std::max (peakMax, r.peakDb);
        if (std::isfinite (r.loudness))
        {
            quietest = std::min (quietest, r.loudness);
            loudest = std::max (loudest, r.loudness);
        }
        if (! r.problems.isEmpty())
        {
            ++failed;
            std::cout << "FAIL " << r.category << " / " << r.name << ": " << r.problems.joinIntoString ("; ") << "\n";
        }
    }
    if (! tableFile.replaceWithText (table))
        std::cerr << "kolt-bank-check: could not write " << tableFile.getFullPathName() << "\n";

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "bank check: " << reports.size() << " presets, " << work.size() << " renders in "
              << juce::String (seconds, 1) << " s\n"
              << "  loudness median " << juce::String (middle, 1) << " LUFS, spread " << juce::String (quietest, 1)
              << " .. " << juce::String (loudest, 1) << " (" << juce::String (loudest - quietest, 1) << " LU)\n"
              << "  peak max " << juce::String (peakMax, 2) << " dBFS\n"
              << "  " << failed << " presets with violations; table in " << tableFile.getFullPathName() << "\n";
    return failed == 0 ? 0 : 1;
}
