// A sound file (or any preset file) loaded onto one track's sound, then played.

#include "FuzzSupport.h"

#include "persistence/PresetManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& instrument = tavi::fuzz::instrument();
    const auto file = tavi::fuzz::scratchFile (data, size, ".tavi");
    static tavi::PresetManager presets (tavi::ProcessorTestAccess::presetTarget (instrument.processor), file.getParentDirectory());

    presets.rescan();
    const int track = size > 0 ? data[0] % tavi::kNumTracks : 0;
    presets.loadSoundToTrack ((int) presets.getEntries().size() - 1, track);
    instrument.processor.armTrack (track);
    instrument.play (data, size);
    return 0;
}
