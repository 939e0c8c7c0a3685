/*
 * Routes each panel request to TaviProcessor, adding range checks, locks and host gestures on the
 * way. display gathers the processor's atomics into one Display value per call. Sequence access
 * holds seqLock while the caller's function runs, and kit rows are copied under kitLock. Parameter
 * calls map an index to an id through paramId, and an index outside 0..kNumParams-1 finds no
 * parameter. makeEditor builds the editor with a link of its own.
 */
#include "editor/ProcessorLink.h"

#include "core/EditorFactory.h"
#include "core/PluginProcessor.h"
#include "editor/TaviEditor.h"
#include "persistence/PresetManager.h"

namespace tavi
{

juce::AudioProcessorEditor* makeEditor (TaviProcessor& processor)
{
    // The link holds only a reference to the processor, so the editor's copy reaches the same
    // processor.
    return new TaviEditor (processor, ProcessorLink (processor));
}

ProcessorLink::ProcessorLink (TaviProcessor& p) noexcept : processor (p) {}

ProcessorLink::Display ProcessorLink::display() const noexcept
{
    // The meter and host values use relaxed loads; pattern, lock and transport state use the
    // default ordered loads. Each field is loaded on its own, so one Display can mix values from
    // different audio blocks.
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto& p = processor;
    Display d;
    d.meterLevel = p.meterLevel.load (relaxed);
    d.peakLeft = p.peakLeft.load (relaxed);
    d.peakRight = p.peakRight.load (relaxed);
    d.rmsLeft = p.rmsLeft.load (relaxed);
    d.rmsRight = p.rmsRight.load (relaxed);
    d.activeVoices = p.activeVoices.load (relaxed);
    d.hostPlaying = p.hostPlaying.load (relaxed);
    d.hostBpm = p.hostBpm.load (relaxed);
    for (int t = 0; t < kNumTracks; ++t)
        d.playSteps[(size_t) t] = p.playSteps[(size_t) t].load (relaxed);
    d.armedPlayStep = p.armedPlayStep.load (relaxed);
    d.currentPattern = p.currentPattern.load();
    d.queuedPattern = p.queuedPattern.load();
    d.armedTrack = p.armedTrack.load();
    d.lockStep = p.lockStep.load();
    d.internalPlay = p.internalPlay.load();
    d.sequencerRunning = p.sequencerRunning.load (relaxed);
    d.recordMode = p.recordMode.load();
    d.stepCursor = p.stepCursor.load();
    d.lastNote = p.lastNote.load (relaxed);
    // The learning parameter comes from the MIDI map's own call, not from an atomic load.
    d.learning = p.midiMap.learning();
    d.patternLoads = p.patternLoads.load();
    return d;
}

std::pair<float, float> ProcessorLink::outputPeaks() const noexcept
{
    return { processor.peakLeft.load (std::memory_order_relaxed), processor.peakRight.load (std::memory_order_relaxed) };
}

juce::AudioProcessorValueTreeState& ProcessorLink::parameterTree() noexcept
{
    return processor.parameters;
}

float ProcessorLink::paramValue (int index) const noexcept
{
    // An index out of range reads as 0 instead of reaching the parameter tree.
    if (index < 0 || index >= kNumParams)
        return 0.0f;
    // getRawParameterValue gives the atomic that holds the denormalised value, so this returns a
    // choice's item or a switch's 0 or 1.
    return processor.parameters.getRawParameterValue (paramId (index))->load();
}

juce::RangedAudioParameter* ProcessorLink::parameter (int index) const noexcept
{
    // Returns nullptr out of range; every gesture and set call below checks it and does nothing on
    // null.
    return index >= 0 && index < kNumParams ? processor.parameters.getParameter (paramId (index)) : nullptr;
}

void ProcessorLink::beginGesture (int index)
{
    if (auto* p = parameter (index))
        p->beginChangeGesture();
}

void ProcessorLink::setParam (int index, float rawValue)
{
    if (auto* p = parameter (index))
        p->setValueNotifyingHost (p->convertTo0to1 (rawValue));
}

void ProcessorLink::setNormalised (int index, float value0to1)
{
    // Values outside 0..1 are clamped before they reach the host.
    if (auto* p = parameter (index))
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value0to1));
}

void ProcessorLink::endGesture (int index)
{
    if (auto* p = parameter (index))
        p->endChangeGesture();
}

void ProcessorLink::setParamAsGesture (int index, float rawValue)
{
    // Begin, set and end in this order make the host record the change as one gesture.
    beginGesture (index);
    setParam (index, rawValue);
    endGesture (index);
}

void ProcessorLink::setNormalisedAsGesture (int index, float value0to1)
{
    beginGesture (index);
    setNormalised (index, value0to1);
    endGesture (index);
}

void ProcessorLink::readSequence (const std::function<void (const SeqData&)>& read) const
{
    // The SpinLock stays held until read returns, and the audio thread spins on the same lock
    // meanwhile.
    const juce::SpinLock::ScopedLockType lock (processor.seqLock);
    read (processor.liveSeq);
}

void ProcessorLink::editSequence (const std::function<void (SeqData&)>& edit)
{
    const juce::SpinLock::ScopedLockType lock (processor.seqLock);
    edit (processor.liveSeq);
}

bool ProcessorLink::tryReadSequence (const std::function<void (const SeqData&)>& read) const
{
    // A busy lock returns false at once without calling read.
    const juce::SpinLock::ScopedTryLockType lock (processor.seqLock);
    if (! lock.isLocked())
        return false;
    read (processor.liveSeq);
    return true;
}

Step ProcessorLink::step (int track, int index) const
{
    // Out-of-range indices are clamped, so track -1 reads track 0 and never fails.
    const int t = juce::jlimit (0, kNumTracks - 1, track);
    const int i = juce::jlimit (0, kNumSteps - 1, index);
    const juce::SpinLock::ScopedLockType lock (processor.seqLock);
    // The step is copied out while the lock is still held.
    return processor.liveSeq.tracks[t].steps[i];
}

void ProcessorLink::selectPattern (int index) { processor.selectPattern (index); }

bool ProcessorLink::hasPattern (int index) const noexcept
{
    // Slots are created and freed on this thread only; the audio thread swaps contents.
    return index >= 0 && index < kNumPatterns && processor.patternSlots[(size_t) index] != nullptr;
}

bool ProcessorLink::copyPattern (int index, SeqData& out) const
{
    if (! hasPattern (index))
        return false;
    const juce::SpinLock::ScopedLockType lock (processor.seqLock);
    // For the current pattern the live sequence is copied instead of its slot; both reads happen
    // under seqLock.
    out = index == processor.currentPattern.load() ? processor.liveSeq : processor.patternSlots[(size_t) index]->seq;
    return true;
}

double ProcessorLink::sampleRate() const noexcept { return processor.getSampleRate(); }
bool ProcessorLink::isStandalone() const noexcept { return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone; }

void ProcessorLink::stashLivePattern() { processor.stashLivePattern(); }
void ProcessorLink::toggleMute (int track) { processor.toggleMute (track); }
void ProcessorLink::armTrack (int track) { processor.armTrack (track); }

std::array<float, kNumParams> ProcessorLink::kitRow (int track) const
{
    // The row starts zeroed, and the track is clamped before kitLock is taken.
    std::array<float, kNumParams> row {};
    const int t = juce::jlimit (0, kNumTracks - 1, track);
    const juce::SpinLock::ScopedLockType lock (processor.kitLock);
    std::copy (std::begin (processor.kit[t]), std::end (processor.kit[t]), row.begin());
    return row;
}

void ProcessorLink::setKitRow (int track, const std::array<float, kNumParams>& values)
{
    processor.setKitRow (track, values.data());
}

bool ProcessorLink::pasteSound (int sourceTrack, int targetTrack) { return processor.pasteSound (sourceTrack, targetTrack); }

void ProcessorLink::enterLockMode (int step) { processor.enterLockMode (step); }
void ProcessorLink::leaveLockMode() { processor.leaveLockMode(); }
void ProcessorLink::removeLock (int step, int paramIndex) { processor.removeLock (step, paramIndex); }
void ProcessorLink::panelNoteOn (int note) { processor.panelNoteOn (note); }
void ProcessorLink::panelNoteOff (int note) { processor.panelNoteOff (note); }

void ProcessorLink::setInternalPlay (bool play) noexcept { processor.internalPlay.store (play); }
void ProcessorLink::setRecordMode (RecordMode mode) noexcept { processor.recordMode.store (mode); }
// The cursor is clamped to 0..kNumSteps-1 before it is stored.
void ProcessorLink::setStepCursor (int step) noexcept { processor.stepCursor.store (juce::jlimit (0, kNumSteps - 1, step)); }

const SampleData& ProcessorLink::sampleData() const noexcept { return processor.sampleData; }

void ProcessorLink::editSampleData (const std::function<void (SampleData&)>& edit)
{
    // No lock is taken here; the edit runs first, so refreshSampleZones builds the zones from the
    // changed data.
    edit (processor.sampleData);
    processor.refreshSampleZones();
}

juce::AudioFormatManager& ProcessorLink::audioFormats() noexcept { return processor.formatManager; }
SampleRef ProcessorLink::loadForPreview (const std::string& path) { return processor.loadSampleForPreview (path); }
SampleRef ProcessorLink::decodeSample (const std::string& path, const std::atomic<bool>* cancel) const
{
    return processor.decodeSample (path, cancel);
}
SampleRef ProcessorLink::cachedSample (const std::string& path) const { return processor.cachedSample (path); }
SampleRef ProcessorLink::keepDecoded (const std::string& path, SampleRef decoded)
{
    // The decoded sample is handed over by move, and the returned SampleRef is the cache's entry,
    // which may differ from the one passed in.
    return processor.keepDecodedSample (path, std::move (decoded));
}

PresetManager& ProcessorLink::presets() noexcept { return *processor.presetManager; }

void ProcessorLink::startLearning (int paramIndex) noexcept { processor.midiMap.startLearning (paramIndex); }
void ProcessorLink::stopLearning() noexcept { processor.midiMap.stopLearning(); }
// Unlike start and stop, clearing is not noexcept, and a clear that could not be saved shows up in
// failedMidiMapSaves.
void ProcessorLink::clearLearned (int paramIndex) { processor.midiMap.clearBinding (paramIndex); }
int ProcessorLink::controllerOf (int paramIndex) const noexcept { return processor.midiMap.controllerOf (paramIndex); }
int ProcessorLink::failedMidiMapSaves() const noexcept { return processor.midiMap.failedSaves(); }
juce::String ProcessorLink::midiMapSaveError() const { return processor.midiMap.lastSaveError(); }

} // namespace tavi
