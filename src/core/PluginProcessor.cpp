#include "core/PluginProcessor.h"

#include <cmath>

#include "core/OutputStage.h"
#include "core/VectorOps.h"
#include "persistence/ParamState.h"
#include "voice/Wavetables.h"

using namespace tavi;

TaviProcessor::TaviProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("TAVI4000"), createParameterLayout())
{
    // The first call builds the shared wavetables (tens of milliseconds, allocates):
    // here, so that no later prepare on the audio thread pays for it.
    Wavetables::get();

    for (int i = 0; i < kNumParams; ++i)
    {
        paramValuePtrs[(size_t) i] = parameters.getRawParameterValue (paramId (i));
        jassert (paramValuePtrs[(size_t) i] != nullptr);
    }

    // Every track starts with the default sound.
    float defaults[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = paramValuePtrs[(size_t) i]->load();

    const juce::SpinLock::ScopedLockType lock (kitLock);
    for (auto& row : kit)
        std::copy (std::begin (defaults), std::end (defaults), std::begin (row));
}

TaviProcessor::~TaviProcessor() = default;

const juce::String TaviProcessor::getName() const
{
    return "Kolt VESSA";
}

bool TaviProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && ! layouts.getMainInputChannelSet().isDisabled())
        return false;

    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void TaviProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    snapshotParameters();
    buildVoiceParams (paramSnapshot, lastClock.bpm, synth.sharedParams());
    refreshArmedKitRow();

    renderingOffline = isNonRealtime();
    synth.prepare ((float) sampleRate, oversamplingFactor());

    currentSampleRate = sampleRate;
    samplesPerBlock = juce::jmax (1, samplesPerBlock);
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != samplesPerBlock)
        scratch.setSize (2, samplesPerBlock);
}

void TaviProcessor::readHostClock()
{
    HostClock clock;
    renderingOffline = isNonRealtime();

    if (auto* head = getPlayHead())
    {
        if (const auto pos = head->getPosition())
        {
            clock.playing = pos->getIsPlaying();
            if (const auto bpm = pos->getBpm(); bpm && std::isfinite (*bpm) && *bpm > 0.0)
                clock.bpm = *bpm;
            if (const auto ppq = pos->getPpqPosition(); ppq && std::isfinite (*ppq))
                clock.ppq = *ppq;
        }
    }

    lastClock = clock;
    hostPlaying.store (clock.playing, std::memory_order_relaxed);
    hostBpm.store (clock.bpm, std::memory_order_relaxed);
}

void TaviProcessor::snapshotParameters() noexcept
{
    if (lockMode.load (std::memory_order_relaxed))
    {
        std::copy (std::begin (lockBackup), std::end (lockBackup), std::begin (paramSnapshot));
        return;
    }

    for (int i = 0; i < kNumParams; ++i)
        paramSnapshot[i] = paramValuePtrs[(size_t) i]->load (std::memory_order_relaxed);
}

// Turning a knob changes the armed track's sound: the panel's values flow into its
// kit row every block. A busy lock means the message thread is rewriting the kit;
// skipping one block is inaudible, waiting could be.
void TaviProcessor::refreshArmedKitRow() noexcept
{
    const int track = armedTrack.load (std::memory_order_relaxed);
    if (track < 0 || track >= kNumTracks || kitPending.load (std::memory_order_acquire))
        return;

    const juce::SpinLock::ScopedTryLockType lock (kitLock);
    if (! lock.isLocked())
        return;

    auto* row = kit[track];
    for (int i = 0; i < kNumParams; ++i)
        if (isTrackParam (i))
            row[i] = paramSnapshot[i];
}

// Offline bounces always get the best quality; in real time the user trades
// quality for CPU.
int TaviProcessor::oversamplingFactor() const noexcept
{
    if (renderingOffline)
        return 4;

    static constexpr int factors[] = { 1, 2, 4 };
    return factors[juce::jlimit (0, 2, (int) paramSnapshot[pid::accuracy])];
}

// A synced LFO follows the song position, so it restarts in the same place on
// every playback of a bar.
void TaviProcessor::alignSyncedLfos() noexcept
{
    if (! lastClock.playing)
        return;

    static constexpr int syncs[] = { pid::lfo1Sync, pid::lfo2Sync };
    static constexpr int divisions[] = { pid::lfo1Div, pid::lfo2Div };
    for (int lfo = 0; lfo < 2; ++lfo)
    {
        if (paramSnapshot[syncs[lfo]] <= 0.5f)
            continue;

        const double cycles = lastClock.ppq / lfoDivisionBeats (juce::jlimit (0, 9, (int) paramSnapshot[divisions[lfo]]));
        synth.setGlobalLfoPhase (lfo, (float) (cycles - std::floor (cycles)));
    }
}

void TaviProcessor::pressKey (int note) noexcept
{
    if (heldKeyCount < kMaxHeldKeys)
        heldKeys[heldKeyCount++] = note;
    lastNote = note;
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
    const bool sequencerOn = paramSnapshot[pid::seqOn] > 0.5f;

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

// The voices are rendered in stretches between events, each event applied at its sample.
void TaviProcessor::renderVoices (BlockEventList& events, float* left, float* right, int n) noexcept
{
    events.sort();

    int rendered = 0;
    for (int i = 0; i < events.count; ++i)
    {
        const auto& e = events.events[i];
        if (e.offset > rendered)
        {
            synth.render (left + rendered, right + rendered, e.offset - rendered);
            rendered = e.offset;
        }

        if (e.kind == BlockEvent::liveNoteOn)
            synth.noteOn (e.note, e.velocity, Voice::live, nullptr);
        else if (e.kind == BlockEvent::liveNoteOff)
            synth.noteOff (e.note, Voice::live);
    }

    if (n > rendered)
        synth.render (left + rendered, right + rendered, n - rendered);
}

void TaviProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        vec::clear (buffer.getWritePointer (ch), n);

    // A host may deliver a larger block than it prepared for; growing here is the one
    // allocation the callback allows.
    if (n > scratch.getNumSamples())
        scratch.setSize (2, n, false, false, true);

    float* left = scratch.getWritePointer (0);
    float* right = scratch.getWritePointer (1);
    vec::clear (left, n);
    vec::clear (right, n);

    readHostClock();
    snapshotParameters();
    buildVoiceParams (paramSnapshot, lastClock.bpm, synth.sharedParams());
    refreshArmedKitRow();

    // A new factor changes every audio-side rate: the voices restart silent.
    if (const int factor = oversamplingFactor(); factor != synth.getOversampling())
        synth.prepare (synth.getSampleRate(), factor);

    alignSyncedLfos();

    BlockEventList events;
    gatherMidi (midi, n, events);
    renderVoices (events, left, right, n);

    writeOutput (buffer, n);

    activeVoices.store (synth.countActiveVoices(), std::memory_order_relaxed);
}

void TaviProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    float* left = scratch.getWritePointer (0);
    float* right = scratch.getWritePointer (1);

    const auto levels = applyMasterVolume (left, right, n, paramSnapshot[pid::volume]);
    peakLeft.store (levels.peakLeft, std::memory_order_relaxed);
    peakRight.store (levels.peakRight, std::memory_order_relaxed);
    rmsLeft.store (levels.rmsLeft, std::memory_order_relaxed);
    rmsRight.store (levels.rmsRight, std::memory_order_relaxed);

    writeToHost (buffer, left, right, n);

    meterLevel.store (nextMeterLevel (meterLevel.load (std::memory_order_relaxed), levels), std::memory_order_relaxed);
}

juce::AudioProcessorEditor* TaviProcessor::createEditor()
{
    // Until the hardware panel lands, every parameter is reachable through JUCE's
    // generic editor.
    return new juce::GenericAudioProcessorEditor (*this);
}

void TaviProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = createStateXml (parameters))
        copyXmlToBinary (*xml, destData);
}

void TaviProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // A block that does not parse, or is not ours, is ignored.
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        applyStateXml (*xml, parameters);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TaviProcessor();
}
