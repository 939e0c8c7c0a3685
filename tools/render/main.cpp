// kolt-render: renders the instrument offline to a WAV file.
//
//   kolt-render [options] --out FILE.wav
//     --midi FILE        a standard MIDI file to play
//     --notes TEXT|@FILE "beat note velocity length" entries separated by ';' (times in beats)
//     --state FILE       a saved host state block to restore first
//     --rate HZ          sample rate (48000)
//     --block N          block size (512)
//     --bpm X            host tempo (120)
//     --play             the host transport runs (default: stopped)
//     --realtime         render as a real-time host would (default: offline bounce)
//     --mono             one output channel
//     --seconds X        length (default: to the last note plus two seconds, at least 4)
//     --set ID=VALUE     set a parameter (raw value), may repeat
//     --preset N|NAME    load factory preset N (1-based) or the one with this name
//     --bank FILE        list this bank (same format) instead of the compiled one
//     --audition         play the preset as a listener would: its pattern for eight bars
//                        with the host running, or a phrase suited to its category
//     --solo T           only track T (1..8) of the pattern plays
//
//   kolt-render --list             the factory presets, numbered
//   kolt-render --param-table      the parameter table as JSON (for the bank's generator)

#include <iostream>

#include "Audition.h"
#include "OfflineRender.h"
#include "core/PluginProcessor.h"
#include "files/SafeFiles.h"
#include "persistence/PresetFormat.h"
#include "persistence/PresetManager.h"

namespace
{

int usage (const juce::String& message)
{
    std::cerr << "kolt-render: " << message << "\n"
              << "usage: kolt-render [--midi FILE | --notes TEXT|@FILE] [--state FILE] [--rate HZ] [--block N]\n"
              << "                   [--bpm X] [--play] [--realtime] [--mono] [--seconds X] [--set ID=VALUE]...\n"
              << "                   [--bank FILE] [--preset N|NAME [--audition] [--solo T]] --out FILE.wav\n"
              << "       kolt-render [--bank FILE] --list | --param-table\n";
    return 2;
}

// One JSON object per parameter: what the bank's generator checks its values against.
void printParamTable (TaviProcessor& processor)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < tavi::kNumParams; ++i)
    {
        auto* p = processor.parameters.getParameter (tavi::paramId (i));
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", tavi::paramId (i));
        o->setProperty ("index", i);
        o->setProperty ("track", tavi::isTrackParam (i));
        o->setProperty ("lockable", i <= tavi::kLastLockableParam);
        o->setProperty ("default", tavi::paramDefault (i));
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            o->setProperty ("kind", "choice");
            juce::Array<juce::var> items;
            for (const auto& c : choice->choices)
                items.add (c);
            o->setProperty ("choices", items);
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        {
            o->setProperty ("kind", "bool");
        }
        else
        {
            const auto& range = p->getNormalisableRange();
            o->setProperty ("kind", "float");
            o->setProperty ("min", range.start);
            o->setProperty ("max", range.end);
            o->setProperty ("interval", range.interval);
        }
        list.add (juce::var (o));
    }
    std::cout << juce::JSON::toString (juce::var (list)) << "\n";
}

// The longest render: the whole of it is held in memory.
constexpr double kMaxSeconds = 3600.0;

// A bank or a state from a regular file of sensible size; the error names the file.
std::optional<juce::MemoryBlock> readInput (const juce::File& file, juce::String& error)
{
    auto bytes = tavi::readRegularFile (file, tavi::kMaxPresetFileBytes);
    if (! bytes.has_value())
        error = "could not read " + file.getFullPathName() + " (not a regular file, or larger than "
              + juce::String (tavi::kMaxPresetFileBytes / (1024 * 1024)) + " MB)";
    return bytes;
}

bool useBank (TaviProcessor& processor, const juce::File& bankFile, juce::String& error)
{
    if (bankFile == juce::File())
        return true;
    const auto bytes = readInput (bankFile, error);
    if (! bytes.has_value())
        return false;
    if (processor.presetManager->useFactoryBank (bytes->toString()))
        return true;
    error = "could not read " + bankFile.getFullPathName() + " as a bank";
    return false;
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    tavi::render::Settings settings;
    juce::File outFile, midiFile, stateFile, bankFile;
    juce::String notes;
    juce::StringArray sets;
    double seconds = -1.0;
    juce::String preset;
    bool audition = false, listPresets = false, paramTable = false;
    int solo = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--out")
            outFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--midi")
            midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--notes")
            notes = next();
        else if (arg == "--state")
            stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--rate")
            settings.sampleRate = next().getDoubleValue();
        else if (arg == "--block")
            settings.blockSize = next().getIntValue();
        else if (arg == "--bpm")
            settings.bpm = next().getDoubleValue();
        else if (arg == "--play")
            settings.playing = true;
        else if (arg == "--realtime")
            settings.offline = false;
        else if (arg == "--mono")
            settings.channels = 1;
        else if (arg == "--seconds")
            seconds = next().getDoubleValue();
        else if (arg == "--set")
            sets.add (next());
        else if (arg == "--preset")
            preset = next();
        else if (arg == "--bank")
            bankFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--audition")
            audition = true;
        else if (arg == "--solo")
            solo = next().getIntValue();
        else if (arg == "--list")
            listPresets = true;
        else if (arg == "--param-table")
            paramTable = true;
        else if (arg == "--help" || arg == "-h")
            return usage ("renders the instrument offline to a WAV file");
        else
            return usage ("unknown option " + arg);
    }

    juce::String error;
    if (paramTable || listPresets)
    {
        TaviProcessor processor;
        if (! useBank (processor, bankFile, error))
            return usage (error);
        if (paramTable)
            printParamTable (processor);
        else
            for (const auto& e : tavi::render::factoryEntries (processor))
                std::cout << (e.bankIndex + 1) << "\t" << e.category << "\t" << e.name << "\n";
        return 0;
    }

    if (outFile == juce::File())
        return usage ("--out is required");
    if (audition && preset.isEmpty())
        return usage ("--audition needs --preset");
    if (solo < 0 || solo > tavi::kNumTracks)
        return usage ("--solo takes a track 1..8");
    if (settings.sampleRate < 8000.0 || settings.sampleRate > 384000.0)
        return usage ("--rate must be between 8000 and 384000");
    if (settings.blockSize < 1 || settings.blockSize > 65536)
        return usage ("--block must be between 1 and 65536");
    if (settings.bpm < 20.0 || settings.bpm > 999.0)
        return usage ("--bpm must be between 20 and 999");
    if (! (seconds <= kMaxSeconds))
        return usage ("--seconds must be at most " + juce::String (kMaxSeconds, 0));

    juce::MidiMessageSequence events;
    if (midiFile != juce::File() && ! tavi::render::readMidiFile (midiFile, events, error))
        return usage (error);
    if (notes.startsWithChar ('@'))
    {
        const auto text = readInput (juce::File::getCurrentWorkingDirectory().getChildFile (notes.substring (1)), error);
        if (! text.has_value())
            return usage (error);
        notes = text->toString();
    }
    if (notes.isNotEmpty() && ! tavi::render::parseNoteList (notes, settings.bpm, events, error))
        return usage (error);

    TaviProcessor processor;
    if (! useBank (processor, bankFile, error))
        return usage (error);

    if (preset.isNotEmpty())
    {
        const int entry = tavi::render::findFactoryEntry (processor, preset);
        if (entry < 0 || ! tavi::render::loadFactoryPreset (processor, entry))
            return usage ("no factory preset " + preset + " (see --list)");
        if (audition)
        {
            const bool hasPattern = processor.parameters.getRawParameterValue ("seqOn")->load() > 0.5f;
            auto a = tavi::render::auditionFor (processor.presetManager->getEntries()[(size_t) entry].category, hasPattern);
            settings = a.settings;
            events.addSequence (a.notes, 0.0);
            events.updateMatchedPairs();
            if (seconds <= 0.0)
                seconds = a.settings.seconds;
        }
        if (solo > 0)
            tavi::render::soloTrack (processor, solo - 1);
    }

    const double lastEvent = events.getNumEvents() > 0 ? events.getEndTime() : 0.0;
    settings.seconds = seconds > 0.0 ? seconds : juce::jmax (4.0, lastEvent + 2.0);

    if (stateFile != juce::File())
    {
        const auto state = readInput (stateFile, error);
        if (! state.has_value())
            return usage (error);
        processor.setStateInformation (state->getData(), (int) state->getSize());
    }

    for (const auto& s : sets)
    {
        const auto id = s.upToFirstOccurrenceOf ("=", false, false).trim();
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (id));
        if (param == nullptr || ! s.containsChar ('='))
            return usage ("--set needs ID=VALUE with a known parameter ID: " + s);
        param->setValueNotifyingHost (param->convertTo0to1 (s.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
    }

    const auto result = tavi::render::render (processor, settings, events);

    if (! tavi::render::writeWav (outFile, result.audio, settings.sampleRate, error))
    {
        std::cerr << "kolt-render: " << error << "\n";
        return 1;
    }

    const double rtf = result.realTimeFactor();
    std::cout << "wrote " << outFile.getFullPathName() << " (" << juce::String (result.audioSeconds, 2) << " s, "
              << settings.sampleRate << " Hz, peak " << juce::String (result.audio.getMagnitude (0, result.audio.getNumSamples()), 4) << ")\n"
              << "real-time factor " << juce::String (rtf, 5) << " (render time / audio time";
    if (rtf > 0.0)
        std::cout << ", " << juce::String (1.0 / rtf, 1) << "x faster than real time";
    std::cout << ")\n";
    return 0;
}
