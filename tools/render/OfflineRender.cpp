/*
 * Drives an AudioProcessor block by block against SimulatedPlayHead, whose sample position is
 * advanced before each processBlock. Time-sorted MIDI events are sliced into each block by their
 * sample index, and the output is copied into one preallocated buffer while wall-clock time in
 * processBlock is timed. Helpers build the event list from note text or a MIDI file and write the
 * result as 24-bit WAV.
 */
#include "OfflineRender.h"

#include <chrono>
#include <cmath>

namespace tavi::render
{

juce::Optional<juce::AudioPlayHead::PositionInfo> SimulatedPlayHead::getPosition() const
{
    if (! providePosition)
        return {};

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds ((double) samplePosition / sampleRate);
    // Derived from samples, not accumulated: at 48 kHz and 120 bpm, sample 96000 is 2 s, so PPQ is
    // startPpq + 4.
    info.setPpqPosition (startPpq + (double) samplePosition / sampleRate * bpm / 60.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
    return info;
}

Result render (juce::AudioProcessor& processor,
               const Settings& settings,
               const juce::MidiMessageSequence& events,
               const std::function<void (juce::int64)>& beforeBlock)
{
    // 4 s at 48 kHz is 192000 samples, or 375 blocks of 512.
    const auto total = (juce::int64) std::llround (settings.seconds * settings.sampleRate);
    const int blockSize = juce::jmax (1, settings.blockSize);

    SimulatedPlayHead head;
    head.playing = settings.playing;
    head.bpm = settings.bpm;
    head.sampleRate = settings.sampleRate;

    const auto layout = settings.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // No inputs; the output count follows the mono or stereo layout.
    processor.setPlayConfigDetails (0, layout.size(), settings.sampleRate, blockSize);
    processor.setNonRealtime (settings.offline);
    processor.setPlayHead (&head);
    processor.prepareToPlay (settings.sampleRate, blockSize);

    Result result;
    // The whole render is allocated up front; each block is copied into place at pos.
    result.audio.setSize (layout.size(), (int) total);
    result.audio.clear();
    result.audioSeconds = (double) total / settings.sampleRate;

    juce::AudioBuffer<float> block (layout.size(), blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;
    std::chrono::duration<double> spent {};

    for (juce::int64 pos = 0; pos < total; pos += blockSize)
    {
        // The last block may be short. With 48000 samples, the final block starts at 47616 and has
        // n = 384.
        const int n = (int) juce::jmin ((juce::int64) blockSize, total - pos);
        if (beforeBlock)
            beforeBlock (pos);

        midi.clear();
        // Consumes events in stored order, so they must already be sorted by time; an event beyond
        // this block stops the scan until a later block.
        while (nextEvent < events.getNumEvents())
        {
            const auto& msg = events.getEventPointer (nextEvent)->message;
            const auto sample = (juce::int64) std::llround (msg.getTimeStamp() * settings.sampleRate);
            if (sample >= pos + n)
                break;
            // Events whose rounded sample falls before pos (possible only if the list is unsorted)
            // are clamped to offset 0 rather than dropped.
            midi.addEvent (msg, (int) juce::jmax ((juce::int64) 0, sample - pos));
            ++nextEvent;
        }

        // Resizes to n with avoidReallocating set, so the short last block reuses the same memory.
        block.setSize (layout.size(), n, false, false, true);
        head.samplePosition = pos;
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        spent += std::chrono::steady_clock::now() - start;

        for (int ch = 0; ch < layout.size(); ++ch)
            result.audio.copyFrom (ch, (int) pos, block, ch, 0, n);
    }

    // head is local to this function, so the processor must stop pointing at it before return.
    processor.setPlayHead (nullptr);
    processor.releaseResources();
    result.renderSeconds = spent.count();
    return result;
}

bool parseNoteList (const juce::String& text, double bpm, juce::MidiMessageSequence& out, juce::String& error)
{
    const double secondsPerBeat = 60.0 / bpm;
    // New lines are turned into ';' so both separators split entries the same way.
    auto entries = juce::StringArray::fromTokens (text.replaceCharacter ('\n', ';'), ";", "");
    entries.trim();
    entries.removeEmptyStrings();

    for (const auto& entry : entries)
    {
        // Entries starting with '#' are skipped as comments.
        if (entry.startsWithChar ('#'))
            continue;

        auto fields = juce::StringArray::fromTokens (entry, " \t,", "");
        fields.removeEmptyStrings();
        if (fields.size() != 4)
        {
            error = "A note entry needs four fields (beat note velocity length): \"" + entry + "\"";
            return false;
        }

        const double beat = fields[0].getDoubleValue();
        const int note = fields[1].getIntValue();
        const int velocity = fields[2].getIntValue();
        const double length = fields[3].getDoubleValue();
        // Any failing entry stops parsing, but notes added by earlier entries stay in out.
        if (beat < 0.0 || note < 0 || note > 127 || velocity < 1 || velocity > 127 || length <= 0.0)
        {
            error = "A note entry is out of range: \"" + entry + "\"";
            return false;
        }

        out.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), beat * secondsPerBeat);
        // "1 60 100 0.5" at 120 bpm adds a note-on at 0.5 s and a note-off at 0.75 s, both on MIDI
        // channel 1.
        out.addEvent (juce::MidiMessage::noteOff (1, note), (beat + length) * secondsPerBeat);
    }

    // Events are appended to whatever out already held, then sorted and paired.
    out.sort();
    out.updateMatchedPairs();
    return true;
}

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& out, juce::String& error)
{
    juce::FileInputStream in (file);
    juce::MidiFile midiFile;
    if (! in.openedOk() || ! midiFile.readFrom (in))
    {
        error = "Could not read the MIDI file " + file.getFullPathName();
        return false;
    }

    midiFile.convertTimestampTicksToSeconds();
    // Every track is merged at offset 0 into one time-ordered sequence.
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        out.addSequence (*midiFile.getTrack (t), 0.0);
    out.sort();
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // JUCE file output streams append to an existing file, so the old file is deleted first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "Could not write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "Could not create a WAV writer for " + file.getFullPathName();
        return false;
    }
    // On success the writer took the stream; if writer creation had failed, the unique_ptr would
    // still delete it.
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "Writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}

} // namespace tavi::render
