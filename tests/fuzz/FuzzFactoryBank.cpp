// A factory bank: parsed, and its first presets loaded onto the whole instrument
// and read as single sounds, then played.

#include "FuzzSupport.h"

#include "persistence/PresetFormat.h"
#include "persistence/PresetManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& instrument = tavi::fuzz::instrument();
    static tavi::PresetManager presets (tavi::ProcessorTestAccess::presetTarget (instrument.processor), tavi::fuzz::scratchFile (nullptr, 0, ".none").getParentDirectory());

    const auto bank = tavi::parseFactoryBank (juce::String::createStringFromData (data, (int) size));
    for (size_t i = 0; i < std::min<size_t> (bank.size(), 4); ++i)
    {
        float values[tavi::kNumParams];
        tavi::readSoundFromFactory (bank[i].object, values);
        presets.loadFactory (bank[i].object);
    }
    instrument.play (data, size);
    return 0;
}
