#include "MidiExport.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Sequencer.h"
#include "files/SafeFiles.h"

namespace tavi
{

namespace
{
// Small enough that no run of rolls overflows the sequencer's 256 events per call.
constexpr int kBlock = 64;

// A slid-to note starts this long before the note it comes from ends.
constexpr int kSlideOverlapTicks = kMidiTicksPerQuarter / 32;

struct Note
{
    long on = 0, off = -1; // samples from the cycle's start
    int key = 0;
    float velocity = 0.0f;
    bool slide = false;
};

bool trackHasTrigs (const Track& track) noexcept
{
    if (track.on != 1)
        return false;
    for (int i = 0; i < track.playedLength(); ++i)
    {
        const auto& step = track.steps[i];
        if (step.trig != 0 && std::any_of (std::begin (step.notes), std::end (step.notes), [] (int n) { return n >= 0; }))
            return true;
    }
    return false;
}

double trackBeats (const Track& track) noexcept
{
    return (double) track.playedLength() / stepsPerBeat (track.scale);
}

// One track played alone: round counters and positions are per track, and with
// chance forced to always the shared random state is never drawn, so the track's
// events are the same as with the others playing. Alone, every note-off is its own.
std::vector<Note> playTrack (const SeqData& seq, int index, const MidiExportSettings& settings, long cycleSamples)
{
    auto solo = std::make_unique<SeqData> (seq);
    for (int i = 0; i < kNumTracks; ++i)
        if (i != index)
            solo->tracks[i].on = 0;
    for (auto& step : solo->tracks[index].steps)
        step.chance = 100;

    SeqSettings play;
    play.on = true;
    play.play = true;
    play.swing = settings.swing;
    play.gate = settings.gate;

    HostClock clock;
    clock.bpm = settings.bpm;

    Sequencer sequencer;
    sequencer.prepare (settings.sampleRate);

    struct Timed
    {
        long at;
        SeqEvent event;
    };
    std::vector<Timed> events;
    SeqEvent out[Sequencer::kMaxEvents];

    const auto run = [&] (long from, int n) {
        const int count = sequencer.process (*solo, play, clock, n, out);
        for (int i = 0; i < count; ++i)
            if (out[i].note >= 0)
                events.push_back ({ from + out[i].offset, out[i] });
    };

    long t = 0;
    while (t < cycleSamples)
    {
        const int n = (int) std::min<long> (kBlock, cycleSamples - t);
        run (t, n);
        t += n;
    }

    // The cycle is over: the track stops firing but the hits and note-offs of its
    // last steps still come, as they do when the pattern plays on.
    solo->tracks[index].on = 0;
    const long limit = t + (long) (600.0 * settings.sampleRate);
    while (sequencer.pendingCount() > 0 && t < limit)
    {
        run (t, kBlock);
        t += kBlock;
    }

    std::stable_sort (events.begin(), events.end(), [] (const Timed& a, const Timed& b) { return a.at < b.at; });

    // Every note-off ends the oldest sounding note of its key, as it releases the
    // oldest voice. At one sample, offs end notes begun before it first; an off left
    // over ends a note that begins on that very sample (a note shorter than a sample).
    std::vector<Note> notes;
    std::map<int, std::deque<size_t>> sounding;
    const auto endOldest = [&] (int key, long at) {
        auto& q = sounding[key];
        if (q.empty())
            return false;
        notes[q.front()].off = at;
        q.pop_front();
        return true;
    };

    for (size_t i = 0; i < events.size();)
    {
        size_t j = i;
        while (j < events.size() && events[j].at == events[i].at)
            ++j;

        std::vector<int> leftOver;
        for (size_t k = i; k < j; ++k)
            if (! events[k].event.on && ! endOldest (events[k].event.note, events[k].at))
                leftOver.push_back (events[k].event.note);
        for (size_t k = i; k < j; ++k)
        {
            const auto& e = events[k].event;
            if (! e.on)
                continue;
            const auto& step = solo->tracks[index].steps[juce::jlimit (0, kNumSteps - 1, (int) e.step)];
            sounding[e.note].push_back (notes.size());
            notes.push_back ({ events[k].at, -1, e.note, e.velocity, step.slide != 0 });
        }
        for (const int key : leftOver)
            endOldest (key, events[i].at);
        i = j;
    }
    return notes;
}

long toTicks (long sample, const MidiExportSettings& settings) noexcept
{
    return std::lround ((double) sample * settings.bpm * kMidiTicksPerQuarter / (60.0 * settings.sampleRate));
}

juce::MidiMessageSequence noteTrack (const std::vector<Note>& notes, int channel, long cycleTicks, const MidiExportSettings& settings)
{
    struct Tick
    {
        long on, off;
        int key;
        int velocity;
    };
    std::vector<Tick> ticks;
    for (const auto& n : notes)
    {
        const long on = toTicks (n.on, settings);
        // A note the sequencer never ended (its last roll hit ran past the gate) sounds
        // until the pattern comes round.
        long off = n.off >= 0 ? toTicks (n.off, settings) : std::max (cycleTicks, on);
        off = std::max (off, on + 1);
        const int velocity = juce::jlimit (1, 127, (int) std::lround (n.velocity * 127.0f));
        ticks.push_back ({ on, off, n.key, velocity });
    }

    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (! notes[i].slide)
            continue;
        // The newest note begun before this one is where the glide comes from.
        long newest = -1;
        size_t from = 0;
        for (size_t k = 0; k < ticks.size(); ++k)
        {
            if (ticks[k].on < ticks[i].on && ticks[k].on > newest)
            {
                newest = ticks[k].on;
                from = k;
            }
        }
        if (newest >= 0 && ticks[from].key != ticks[i].key)
            ticks[from].off = std::max (ticks[from].off, ticks[i].on + kSlideOverlapTicks);
    }

    struct Message
    {
        long at;
        bool on;
        juce::MidiMessage message;
    };
    std::vector<Message> messages;
    for (const auto& t : ticks)
    {
        messages.push_back ({ t.on, true, juce::MidiMessage::noteOn (channel, t.key, (juce::uint8) t.velocity) });
        messages.push_back ({ t.off, false, juce::MidiMessage::noteOff (channel, t.key) });
    }
    // At one tick a note ends before the next of its key begins.
    std::stable_sort (messages.begin(), messages.end(), [] (const Message& a, const Message& b) {
        return a.at != b.at ? a.at < b.at : (! a.on && b.on);
    });

    juce::MidiMessageSequence track;
    auto name = juce::MidiMessage::textMetaEvent (3, "Track " + juce::String (channel));
    name.setTimeStamp (0.0);
    track.addEvent (name);
    long last = cycleTicks;
    for (auto& m : messages)
    {
        m.message.setTimeStamp ((double) m.at);
        track.addEvent (m.message);
        last = std::max (last, m.at);
    }
    track.addEvent (juce::MidiMessage::endOfTrack(), (double) last);
    return track;
}
} // namespace

bool hasExportableNotes (const SeqData& seq) noexcept
{
    return std::any_of (std::begin (seq.tracks), std::end (seq.tracks), trackHasTrigs);
}

juce::MidiFile patternToMidi (const SeqData& seq, const MidiExportSettings& settings)
{
    double beats = 0.0;
    for (const auto& track : seq.tracks)
        if (trackHasTrigs (track))
            beats = std::max (beats, trackBeats (track));
    if (beats <= 0.0)
        beats = 4.0; // an empty pattern still states its tempo over one bar

    const double bpm = std::isfinite (settings.bpm) && settings.bpm > 0.0 ? settings.bpm : 120.0;
    auto s = settings;
    s.bpm = bpm;
    s.sampleRate = settings.sampleRate > 0.0 ? settings.sampleRate : 48000.0;

    // Steps that fall within the last sample before the turn cannot happen (the
    // nearest, a 24th of a step early, is many samples away), so the cycle ends on
    // the sample of the turn, rounded down.
    const auto cycleSamples = (long) std::floor (beats * 60.0 / bpm * s.sampleRate + 1.0e-6);
    const auto cycleTicks = (long) std::lround (beats * kMidiTicksPerQuarter);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (kMidiTicksPerQuarter);

    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / bpm)), 0.0);
    tempo.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    tempo.addEvent (juce::MidiMessage::endOfTrack(), (double) cycleTicks);
    midi.addTrack (tempo);

    for (int i = 0; i < kNumTracks; ++i)
        if (trackHasTrigs (seq.tracks[i]))
            midi.addTrack (noteTrack (playTrack (seq, i, s, cycleSamples), i + 1, cycleTicks, s));

    return midi;
}

juce::Result writeMidiFile (const juce::MidiFile& midi, const juce::File& target)
{
    juce::MemoryOutputStream bytes;
    if (! midi.writeTo (bytes))
        return juce::Result::fail ("cannot write " + target.getFullPathName());
    return replaceFileSafely (target, bytes.getData(), bytes.getDataSize());
}

} // namespace tavi
