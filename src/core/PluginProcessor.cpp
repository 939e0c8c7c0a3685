#include "core/PluginProcessor.h"

#include <cmath>

#include "core/EditorFactory.h"
#include "fx/OutputStage.h"
#include "dsp/VectorOps.h"
#include "persistence/PresetManager.h"
#include "voice/ModMatrix.h"
#include "sampler/AudioFormats.h"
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
        parameters.addParameterListener (paramId (i), this);
    }

    // Every track starts with the default sound.
    float defaults[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = paramValuePtrs[(size_t) i]->load();

    {
        const juce::SpinLock::ScopedLockType lock (kitLock);
        for (auto& row : kit)
            std::copy (std::begin (defaults), std::end (defaults), std::begin (row));
    }

    registerSampleFormats (formatManager);
    sampleEngine.setFormatManager (&formatManager);
    synth.setSampleEngine (&sampleEngine);

    for (auto& step : playSteps)
        step.store (-1);
    panelNotes.reserve (256);
    patternSlots[0] = std::make_unique<PatternSlot>();
    presetManager = std::make_unique<PresetManager> (static_cast<PresetTarget&> (*this));

    startTimer (20);
}

TaviProcessor::~TaviProcessor()
{
    stopTimer();
    presetManager.reset();
    for (int i = 0; i < kNumParams; ++i)
        parameters.removeParameterListener (paramId (i), this);
}

void TaviProcessor::refreshSampleZones()
{
    sampleEngine.setZones (sampleData.zones);
}

tavi::SampleRef TaviProcessor::loadSampleForPreview (const std::string& path)
{
    return sampleEngine.loadForPreview (path);
}

tavi::SampleRef TaviProcessor::decodeSample (const std::string& path, const std::atomic<bool>* cancel) const
{
    return sampleEngine.load (path, cancel);
}

tavi::SampleRef TaviProcessor::cachedSample (const std::string& path) const
{
    return sampleEngine.cached (path);
}

tavi::SampleRef TaviProcessor::keepDecodedSample (const std::string& path, tavi::SampleRef decoded)
{
    return sampleEngine.keep (path, std::move (decoded));
}

void TaviProcessor::clearSampler()
{
    sampleData = SampleData {};
    refreshSampleZones();
}

void TaviProcessor::timerCallback()
{
    midiMap.drain (parameters);
    sampleEngine.releaseUnused();
    if (kitPending.load())
        applyKitToParams();
}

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
    const int armed = armedTrack.load();
    snapshotParameters();
    buildVoiceParams (paramSnapshot, lastClock.bpm, synth.sharedParams());
    applySeqParams();
    refreshArmedKitRow (armed);

    renderingOffline = isNonRealtime();
    synth.prepare ((float) sampleRate, oversamplingFactor());
    sequencer.prepare (sampleRate);
    sequencerRunning.store (false);
    effects.prepare (sampleRate);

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
    if (lockMode.load())
    {
        // While the backup is being rewritten, last block's values stand.
        const juce::SpinLock::ScopedTryLockType lock (lockBackupLock);
        if (lock.isLocked())
            std::copy (std::begin (lockBackup), std::end (lockBackup), std::begin (paramSnapshot));
        return;
    }

    for (int i = 0; i < kNumParams; ++i)
        paramSnapshot[i] = paramValuePtrs[(size_t) i]->load (std::memory_order_relaxed);
}

// Turning a knob changes the armed track's sound: the panel's values flow into its
// kit row every block. A busy lock means the message thread is rewriting the kit;
// skipping one block is inaudible, waiting could be.
void TaviProcessor::refreshArmedKitRow (int armedAtSnapshot) noexcept
{
    const int track = armedTrack.load();
    if (track != armedAtSnapshot || track < 0 || track >= kNumTracks || kitPending.load())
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
    // The armed track before the snapshot: if it changes meanwhile, the snapshot may
    // hold a half-switched panel and must not be stored in any row.
    const int armed = armedTrack.load();
    snapshotParameters();
    buildVoiceParams (paramSnapshot, lastClock.bpm, synth.sharedParams());
    applySeqParams();
    refreshArmedKitRow (armed);

    // A new factor changes every audio-side rate: the voices restart silent.
    if (const int factor = oversamplingFactor(); factor != synth.getOversampling())
        synth.prepare (synth.getSampleRate(), factor);

    alignSyncedLfos();

    BlockEventList events;
    runSequencer (n, events);
    gatherMidi (midi, n, events);
    gatherPanelNotes (events, n);
    renderVoices (events, left, right, n);

    resolveEffectParams();
    runEffects (left, right, n);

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

// The newest sounding voice's matrix adds to the shared effects.
void TaviProcessor::runEffects (float* left, float* right, int n) noexcept
{
    static_assert (kNumEffectModDestinations == kNumEffectAmounts);
    float amounts[kNumEffectAmounts] {};
    if (const auto* newest = synth.newestVoice())
        std::copy_n (newest->getMatrix().effectAmounts(), kNumEffectAmounts, amounts);

    effects.process (left, right, n, effectParams, amounts, lastClock.bpm);
}

juce::AudioProcessorEditor* TaviProcessor::createEditor()
{
    return tavi::makeEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TaviProcessor();
}
