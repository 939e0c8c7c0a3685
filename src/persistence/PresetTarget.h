#pragma once

// What loading a preset or a sound needs of the instrument, beyond its parameters:
// the processor implements it, so the preset manager never reaches into the
// processor's members. Every call is made on the message thread; the
// implementation takes the sequence and kit locks (sequence first) itself.

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "sequencer/Pattern.h"

namespace tavi
{

class PresetTarget
{
public:
    virtual ~PresetTarget() = default;

    virtual juce::AudioProcessorValueTreeState& presetParameters() = 0;

    // The track whose sound the panel shows (the sound that keeps playing in lock mode).
    virtual int soundTrack() const = 0;
    virtual void leaveLockMode() = 0;

    // A whole saved instrument, as the host would restore it.
    virtual void restoreState (const void* data, int size) = 0;

    // No sample zones, no slices.
    virtual void clearSampler() = 0;

    // The live sequence or the kit, edited while its lock is held.
    virtual void editLiveSequence (const std::function<void (SeqData&)>& edit) = 0;
    virtual void editKit (const std::function<void (KitImage&)>& edit) = 0;

    // One stored pattern, the first, holding what is live now; every other slot empty.
    virtual void startFromOnePattern() = 0;

    // The panel's sound into the armed track's row, and the armed row into the panel.
    virtual void storePanelSoundInArmedRow() = 0;
    virtual void applyKitToParams() = 0;
};

} // namespace tavi
