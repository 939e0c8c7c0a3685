#pragma once

// For tests and benchmarks only: the members that belong to the audio thread, which
// no other code may touch. A test uses them between blocks, on the thread that
// renders, never while another thread runs the callback.

#include <vector>

#include "core/PluginProcessor.h"

namespace tavi
{

struct ProcessorTestAccess
{
    static Synth& synth (TaviProcessor& p) noexcept { return p.synth; }
    // The shared voice record that live notes read, rebuilt every block.
    static const VoiceParams& sharedVoiceParams (TaviProcessor& p) noexcept { return p.synth.sharedParams(); }
    static const HostClock& lastHostClock (const TaviProcessor& p) noexcept { return p.lastClock; }
    // The effect parameters of the last block: the panel's values, or a step's lock where one holds.
    static const float* effectParams (const TaviProcessor& p) noexcept { return p.effectParams; }
    static const SampleEngine& sampleEngine (const TaviProcessor& p) noexcept { return p.sampleEngine; }
    static std::vector<int> heldKeys (const TaviProcessor& p) { return { p.heldKeys, p.heldKeys + p.heldKeyCount }; }
    static void setRenderVoiceAudio (TaviProcessor& p, bool render) noexcept { p.renderVoiceAudio = render; }
    static PresetTarget& presetTarget (TaviProcessor& p) noexcept { return p; }
};

} // namespace tavi
