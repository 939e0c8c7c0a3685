// A user preset file as the browser meets it: listed by a folder scan, then loaded
// onto the whole instrument (or, when it says it is a sound, onto the armed track).

#include "FuzzSupport.h"

#include "persistence/PresetManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& instrument = tavi::fuzz::instrument();
    const auto file = tavi::fuzz::scratchFile (data, size, ".tavi");
    static tavi::PresetManager presets (tavi::ProcessorTestAccess::presetTarget (instrument.processor), file.getParentDirectory());

    presets.rescan();
    presets.load ((int) presets.getEntries().size() - 1);
    instrument.play (data, size);

    juce::MemoryBlock saved;
    instrument.processor.getStateInformation (saved);
    return 0;
}
