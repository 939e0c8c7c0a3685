// The block's events and the voices: the sequencer's events (with the pattern
// switch at the turn), the host's MIDI and the panel's notes are merged into one
// list sorted by sample, and the voices render between them, each event applied at
// its sample. A sequencer note is built from its own track's sound with its step's
// locks on top and keeps that parameter set for its whole life.
//
// Audio thread only. It waits for seqLock to run the sequencer and to copy one
// step per note or lock trig, and for both locks to switch patterns at the turn;
// kitLock and panelNoteLock are only tried.

#include "core/PluginProcessor.h"

#include <cmath>

using namespace tavi;

void TaviProcessor::applySeqParams() noexcept
{
    SeqSettings s;
    s.on = paramSnapshot[pid::seqOn] > 0.5f;
    s.play = internalPlay.load (std::memory_order_relaxed);
    s.keysHeld = heldKeyCount > 0;
    // Divided in double, so 60 % is the float nearest 0.6 and whole-sample times stay whole.
    s.swing = (float) (paramSnapshot[pid::seqSwing] / 100.0);
    s.gate = (float) (paramSnapshot[pid::seqGate] / 100.0);
    s.track = juce::jlimit (0, kNumTracks - 1, (int) paramSnapshot[pid::seqTrack]);
    s.transpose = paramSnapshot[pid::seqKeyFollow] > 0.5f && heldKeyCount > 0 ? heldKeys[heldKeyCount - 1] - 60 : 0;

    // Switching the sequencer on ends the notes being played in by hand.
    if (s.on && ! seqSettings.on)
        for (int i = 0; i < Synth::kNumVoices; ++i)
            if (auto& v = synth.voice (i); v.isActive() && v.source == Voice::live)
                v.release();

    seqSettings = s;
}

// One or two sequencer runs: a queued pattern takes over exactly at the sample
// where track 1 comes round, the block being split there.
void TaviProcessor::runSequencer (int n, BlockEventList& events) noexcept
{
    SeqEvent first[Sequencer::kMaxEvents];
    int count = 0;

    const auto run = [this] (const HostClock& clock, int samples, SeqEvent* out) {
        const juce::SpinLock::ScopedLockType lock (seqLock);
        return sequencer.process (liveSeq, seqSettings, clock, samples, out);
    };

    if (queuedPattern.load() >= 0 && ! sequencer.isRunning())
        swapPattern (queuedPattern.load());

    const int queued = queuedPattern.load();
    const bool clocked = lastClock.playing || seqSettings.play || seqSettings.keysHeld;

    int split = -1; // sample of the turn inside this block
    bool swapFirst = false;
    if (queued >= 0 && seqSettings.on && clocked)
    {
        int length = 16, scale = 1;
        {
            const juce::SpinLock::ScopedLockType lock (seqLock);
            length = liveSeq.tracks[0].playedLength();
            scale = liveSeq.tracks[0].scale;
        }
        const int perBeat = stepsPerBeat (scale);
        const double r = lastClock.bpm * perBeat / 60.0 / sequencer.getSampleRate();
        if (r > 0.0)
        {
            double p = sequencer.position (0);
            if (lastClock.playing)
            {
                p = std::fmod (perBeat * lastClock.ppq, (double) length);
                p = p < 0.0 ? p + length : p;
            }

            if (p < 0.5 * r)
                swapFirst = true;
            else if (const double d = (length - p) / r; d >= 0.0 && d < n)
            {
                split = std::min ((int) d, n - 1);
                swapFirst = split == 0;
            }
        }
    }

    if (swapFirst)
    {
        swapPattern (queued);
        split = -1;
    }

    if (split <= 0)
    {
        count = run (lastClock, n, first);
    }
    else
    {
        count = run (lastClock, split, first);
        swapPattern (queued);

        auto later = lastClock;
        later.ppq += split * lastClock.bpm / 60.0 / currentSampleRate;
        SeqEvent second[Sequencer::kMaxEvents];
        const int secondCount = run (later, n - split, second);
        for (int i = 0; i < secondCount && count < Sequencer::kMaxEvents; ++i)
        {
            first[count] = second[i];
            first[count++].offset += split;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& e = first[i];
        events.add ({ e.offset, e.on ? BlockEvent::seqNoteOn : BlockEvent::seqNoteOff, e.note, e.velocity, e.track, e.step });
    }

    sequencerRunning.store (sequencer.isRunning(), std::memory_order_relaxed);
    for (int t = 0; t < kNumTracks; ++t)
        playSteps[(size_t) t].store (sequencer.currentStep (t), std::memory_order_relaxed);
    armedPlayStep.store (sequencer.currentStep (seqSettings.track), std::memory_order_relaxed);
    recordTrack.store (seqSettings.track, std::memory_order_relaxed);
    recordTranspose.store (seqSettings.transpose, std::memory_order_relaxed);
    recordPosition.store (sequencer.position (seqSettings.track), std::memory_order_relaxed);
}

void TaviProcessor::pressKey (int note) noexcept
{
    if (heldKeyCount < kMaxHeldKeys)
        heldKeys[heldKeyCount++] = note;
    lastNote.store (note, std::memory_order_relaxed);
}

void TaviProcessor::releaseKey (int note) noexcept
{
    for (int i = 0; i < heldKeyCount; ++i)
    {
        if (heldKeys[i] == note)
        {
            std::copy (heldKeys + i + 1, heldKeys + heldKeyCount, heldKeys + i);
            --heldKeyCount;
            return;
        }
    }
}

// MIDI input in buffer order. Notes become events at their sample; controllers,
// pressure and bend act on the synth at once, for the whole block. While the
// sequencer runs, keys do not sound: they only feed the held-key stack.
void TaviProcessor::gatherMidi (const juce::MidiBuffer& midi, int n, BlockEventList& events) noexcept
{
    const bool sequencerOn = seqSettings.on;

    for (const auto meta : midi)
    {
        if (events.full())
            break;

        const auto msg = meta.getMessage();
        const int offset = juce::jlimit (0, n, meta.samplePosition);

        if (msg.isNoteOn())
        {
            if (! sequencerOn)
                events.add ({ offset, BlockEvent::liveNoteOn, msg.getNoteNumber(), (float) msg.getVelocity() / 127.0f, -1, -1 });
            pressKey (msg.getNoteNumber());
            recordNoteAt (msg.getNoteNumber(), (float) msg.getVelocity() / 127.0f, n - offset);
        }
        else if (msg.isNoteOff())
        {
            if (! sequencerOn)
                events.add ({ offset, BlockEvent::liveNoteOff, msg.getNoteNumber(), 0.0f, -1, -1 });
            releaseKey (msg.getNoteNumber());
        }
        else if (msg.isController())
        {
            const int number = msg.getControllerNumber();
            if (number == 1)
                synth.setModWheel ((float) msg.getControllerValue() / 127.0f);
            midiMap.controllerArrived (number, msg.getControllerValue());
            if (number == 120)
            {
                synth.allSoundOff();
                heldKeyCount = 0;
            }
        }
        else if (msg.isChannelPressure())
        {
            synth.setAftertouch ((float) msg.getChannelPressureValue() / 127.0f);
        }
        else if (msg.isPitchWheel())
        {
            synth.setPitchBend ((float) (msg.getPitchWheelValue() - 8192) / 8192.0f);
        }
    }
}

// Panel notes wait for the next block when the editor holds the queue.
void TaviProcessor::gatherPanelNotes (BlockEventList& events) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (panelNoteLock);
    if (! lock.isLocked())
        return;

    for (const auto& [note, velocity] : panelNotes)
    {
        if (events.full())
            break;

        if (velocity >= 0.0f)
        {
            events.add ({ 0, BlockEvent::liveNoteOn, note, velocity, -1, -1 });
            lastNote.store (note, std::memory_order_relaxed);
        }
        else
        {
            events.add ({ 0, BlockEvent::liveNoteOff, note, 0.0f, -1, -1 });
        }
    }
    panelNotes.clear(); // keeps its capacity: nothing is freed here
}

// A track's next note or lock trig ends the effect locks its last step set.
void TaviProcessor::takeEffectLocks (const Step& step, int track) noexcept
{
    for (int p = kFirstInstrumentParam; p <= kLastLockableParam; ++p)
        if (fxOverrideActive[p] && fxOverrideTrack[p] == track)
            fxOverrideActive[p] = false;

    const int count = juce::jlimit (0, kMaxLocks, (int) step.lockCount);
    for (int i = 0; i < count; ++i)
    {
        const int p = step.lockParam[i];
        if (p >= kFirstInstrumentParam && p <= kLastLockableParam)
        {
            fxOverrideValue[p] = step.lockValue[i];
            fxOverrideActive[p] = true;
            fxOverrideTrack[p] = track;
        }
    }
}

namespace
{
void applyLocks (const Step& step, float* values) noexcept
{
    const int count = juce::jlimit (0, kMaxLocks, (int) step.lockCount);
    for (int i = 0; i < count; ++i)
        if (const int p = step.lockParam[i]; p >= 0 && p < kNumParams && std::isfinite (step.lockValue[i]))
            values[p] = step.lockValue[i];
}

int voiceIndex (const Synth& synth, const Voice* v) noexcept
{
    return (int) (v - &synth.voice (0));
}
} // namespace

// The event's step, copied under the lock; a track's note or lock trig also takes
// over the effect locks.
Step TaviProcessor::takeStep (const BlockEvent& e) noexcept
{
    const int track = juce::jlimit (0, kNumTracks - 1, e.track);
    Step step;
    {
        const juce::SpinLock::ScopedLockType lock (seqLock);
        step = liveSeq.tracks[track].steps[juce::jlimit (0, kNumSteps - 1, e.step)];
    }
    takeEffectLocks (step, track);
    return step;
}

void TaviProcessor::startSequencerNote (const BlockEvent& e) noexcept
{
    const int track = juce::jlimit (0, kNumTracks - 1, e.track);
    const Step step = takeStep (e);

    // The track's own sound with the step's locks on top; when the kit is being
    // rewritten right now, the panel's sound stands in rather than waiting.
    float values[kNumParams];
    std::copy (std::begin (paramSnapshot), std::end (paramSnapshot), values);
    {
        const juce::SpinLock::ScopedTryLockType lock (kitLock);
        if (lock.isLocked())
            for (int i = 0; i < kNumParams; ++i)
                if (isTrackParam (i))
                    values[i] = kit[track][i];
    }
    applyLocks (step, values);

    VoiceParams vp;
    buildVoiceParams (values, lastClock.bpm, vp);

    // A legato note glides from one of its track's sounding voices, newest first, one
    // voice per note of the step; a note beyond them starts a voice of its own.
    Voice* voice = step.slide != 0 ? synth.findSlideVoice (track, voicesTakenHere) : nullptr;
    if (voice != nullptr)
        voice->slide (e.note, e.velocity, vp, values[pid::glideTime] * 0.001f);
    else
        voice = synth.noteOn (e.note, e.velocity, Voice::sequencer, &vp);

    voice->track = track;
    voicesTakenHere |= 1u << voiceIndex (synth, voice);
    std::copy (std::begin (values), std::end (values), voiceParamArrays[voiceIndex (synth, voice)]);
}

// Locks without notes: the track's sounding notes take them at this sample.
void TaviProcessor::applyLockTrig (const BlockEvent& e) noexcept
{
    const int track = juce::jlimit (0, kNumTracks - 1, e.track);
    const Step step = takeStep (e);

    for (int i = 0; i < Synth::kNumVoices; ++i)
    {
        auto& v = synth.voice (i);
        if (! v.isActive() || v.source != Voice::sequencer || v.track != track)
            continue;

        applyLocks (step, voiceParamArrays[i]);
        buildVoiceParams (voiceParamArrays[i], lastClock.bpm, v.ownParams);
        v.hasOwnParams = true;
    }
}

// The voices are rendered in stretches between events, each event applied at its sample.
void TaviProcessor::renderVoices (BlockEventList& events, float* left, float* right, int n) noexcept
{
    events.sort();

    voicesTakenHere = 0;
    int rendered = 0;
    for (int i = 0; i < events.count; ++i)
    {
        const auto& e = events.events[i];
        if (e.offset > rendered)
        {
            if (renderVoiceAudio)
                synth.render (left + rendered, right + rendered, e.offset - rendered);
            rendered = e.offset;
            voicesTakenHere = 0;
        }

        switch (e.kind)
        {
            case BlockEvent::seqNoteOn:
                if (e.note >= 0)
                    startSequencerNote (e);
                else
                    applyLockTrig (e);
                break;
            case BlockEvent::seqNoteOff: synth.noteOff (e.note, Voice::sequencer); break;
            case BlockEvent::liveNoteOn: synth.noteOn (e.note, e.velocity, Voice::live, nullptr); break;
            case BlockEvent::liveNoteOff: synth.noteOff (e.note, Voice::live); break;
            default: break;
        }
    }

    if (n > rendered && renderVoiceAudio)
        synth.render (left + rendered, right + rendered, n - rendered);
}

// Effect locks hold only while the sequencer runs.
void TaviProcessor::resolveEffectParams() noexcept
{
    if (! sequencer.isRunning())
        std::fill (std::begin (fxOverrideActive), std::end (fxOverrideActive), false);

    std::copy (std::begin (paramSnapshot), std::end (paramSnapshot), effectParams);
    for (int p = pid::eqOn; p <= kLastLockableParam; ++p)
        if (fxOverrideActive[p])
            effectParams[p] = fxOverrideValue[p];
}
