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

#include <iostream>

#include "OfflineRender.h"
#include "core/PluginProcessor.h"

namespace
{

int usage (const juce::String& message)
{
    std::cerr << "kolt-render: " << message << "\n"
              << "usage: kolt-render [--midi FILE | --notes TEXT|@FILE] [--state FILE] [--rate HZ] [--block N]\n"
              << "                   [--bpm X] [--play] [--realtime] [--mono] [--seconds X] [--set ID=VALUE]... --out FILE.wav\n";
    return 2;
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    tavi::render::Settings settings;
    juce::File outFile, midiFile, stateFile;
    juce::String notes;
    juce::StringArray sets;
    double seconds = -1.0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--out") outFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--midi") midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--notes") notes = next();
        else if (arg == "--state") stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--rate") settings.sampleRate = next().getDoubleValue();
        else if (arg == "--block") settings.blockSize = next().getIntValue();
        else if (arg == "--bpm") settings.bpm = next().getDoubleValue();
        else if (arg == "--play") settings.playing = true;
        else if (arg == "--realtime") settings.offline = false;
        else if (arg == "--mono") settings.channels = 1;
        else if (arg == "--seconds") seconds = next().getDoubleValue();
        else if (arg == "--set") sets.add (next());
        else if (arg == "--help" || arg == "-h") return usage ("renders the instrument offline to a WAV file");
        else return usage ("unknown option " + arg);
    }

    if (outFile == juce::File())
        return usage ("--out is required");
    if (settings.sampleRate < 8000.0 || settings.sampleRate > 384000.0)
        return usage ("--rate must be between 8000 and 384000");
    if (settings.blockSize < 1 || settings.blockSize > 65536)
        return usage ("--block must be between 1 and 65536");
    if (settings.bpm < 20.0 || settings.bpm > 999.0)
        return usage ("--bpm must be between 20 and 999");

    juce::MidiMessageSequence events;
    juce::String error;
    if (midiFile != juce::File() && ! tavi::render::readMidiFile (midiFile, events, error))
        return usage (error);
    if (notes.startsWithChar ('@'))
        notes = juce::File::getCurrentWorkingDirectory().getChildFile (notes.substring (1)).loadFileAsString();
    if (notes.isNotEmpty() && ! tavi::render::parseNoteList (notes, settings.bpm, events, error))
        return usage (error);

    const double lastEvent = events.getNumEvents() > 0 ? events.getEndTime() : 0.0;
    settings.seconds = seconds > 0.0 ? seconds : juce::jmax (4.0, lastEvent + 2.0);

    TaviProcessor processor;

    if (stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! stateFile.loadFileAsData (state))
            return usage ("could not read " + stateFile.getFullPathName());
        processor.setStateInformation (state.getData(), (int) state.getSize());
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
